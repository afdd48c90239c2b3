# Read by cpack before it packs. Every time stamp in a package is
# SOURCE_DATE_EPOCH, and that is the last commit's time unless the caller set it.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_BODYCAT_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR epoch STREQUAL "")
    message(WARNING "no git history and no SOURCE_DATE_EPOCH: the package will hold today's time")
  else()
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  endif()
endif()

# CPack's Debian package takes the modes of its folders and of its own members
# from the files it makes, so another umask would give other bytes, or folders
# that only root may enter. The tarball sets its modes itself.
if(CPACK_GENERATOR STREQUAL "DEB")
  execute_process(COMMAND sh -c umask OUTPUT_VARIABLE umask OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT umask STREQUAL "0022")
    message(FATAL_ERROR "the Debian package is built with umask 022, not ${umask}")
  endif()
endif()
