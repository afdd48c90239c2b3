# Install rules and the two packages: the Debian package from the release tree
# and the portable tarball from the static one. Either must come out the same
# to the byte from any clone, in any folder, at any time.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Compressed as Debian wants it, with no name or time in the header.
function(add_gzipped source output)
  add_custom_command(OUTPUT ${output}
                     COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" sh ${source} ${output}
                     DEPENDS ${source} VERBATIM)
endfunction()
add_gzipped(${PROJECT_SOURCE_DIR}/man/bodycat.1 ${PROJECT_BINARY_DIR}/bodycat.1.gz)
set(docs ${PROJECT_BINARY_DIR}/bodycat.1.gz)

if(BODYCAT_STATIC)
  install(PROGRAMS ${BODYCAT_PROGRAM} DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES LICENSE README.md DESTINATION .)
else()
  install(TARGETS bodycat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  add_gzipped(${PROJECT_SOURCE_DIR}/CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
  list(APPEND docs ${PROJECT_BINARY_DIR}/changelog.gz)

  # Debian's machine-readable copyright file, with the terms from LICENSE.
  file(READ LICENSE license)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${license}")
  set(holder "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^.*\n(Permission is hereby granted)" "\\1" terms "${license}")
  string(STRIP "${terms}" terms)
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  file(WRITE ${PROJECT_BINARY_DIR}/copyright
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: bodycat\n\n"
       "Files: *\nCopyright: ${holder}\nLicense: Expat\n ${terms}\n")
  install(FILES ${PROJECT_BINARY_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
add_custom_target(docs ALL DEPENDS ${docs})
install(FILES ${PROJECT_BINARY_DIR}/bodycat.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME bodycat)
set(CPACK_PACKAGE_VENDOR "The bodycat authors")
set(CPACK_PACKAGE_CONTACT "bodycat developers <bodycat@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print the body of a file after its header")
set(CPACK_PACKAGE_DESCRIPTION
    "bodycat reads a text file whose first lines are a header of metadata, closed by\n"
    "a line of exactly four hyphens (----), and writes the body, every line after\n"
    "that first separator, to standard output: byte for byte, each line ended by\n"
    "one line feed, CR LF files included.\n"
    "\n"
    "It streams files of any size through a 64 KiB buffer, writes each line as\n"
    "soon as it is read, and says on standard error, with a non-zero status, when\n"
    "opening, reading or writing failed.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# Run by cpack itself, so that the time of the last commit is read when packing.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-time.cmake)
set(CPACK_BODYCAT_SOURCE_DIR ${PROJECT_SOURCE_DIR})
if(BODYCAT_STATIC)
  # CPack's own tarball takes the files in the order the file system lists them.
  set(CPACK_GENERATOR External)
  set(CPACK_EXTERNAL_ENABLE_STAGING ON)
  set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/tarball.cmake)
  set(CPACK_PACKAGE_FILE_NAME bodycat-${PROJECT_VERSION}-x86_64-linux-musl)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
