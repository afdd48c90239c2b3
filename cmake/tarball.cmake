# Run by cpack on the staged static tree: packs it in a fixed form, so that any
# clone builds the same bytes. Names sorted, owner root, modes normalised, and
# every time the one that cpack-time.cmake chose; gzip without a name or time.
set(top ${CPACK_PACKAGE_FILE_NAME})
get_filename_component(parent ${CPACK_TEMPORARY_DIRECTORY} DIRECTORY)
set(tarball ${parent}/${top}.tar.gz)
set(options --sort=name --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  list(APPEND options --mtime=@$ENV{SOURCE_DATE_EPOCH})
endif()
execute_process(COMMAND tar ${options} -cf - -C ${parent} ${top}
                COMMAND gzip -9n
                OUTPUT_FILE ${tarball}
                RESULTS_VARIABLE results)
if(NOT results STREQUAL "0;0")
  message(FATAL_ERROR "packing ${tarball} failed: ${results}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${tarball})
