# Toolchain: g++ against musl (Debian's musl-tools), linked fully static and
# stripped, so that the binary runs on any x86-64 Linux and starts without a
# dynamic loader. The sources include C headers only, which is all that the
# specs file lets in.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER g++)

execute_process(COMMAND dpkg -L musl-dev OUTPUT_VARIABLE musl_files ERROR_QUIET)
string(REGEX MATCH "[^\n]*/musl-gcc\\.specs" MUSL_SPECS "${musl_files}")
if(NOT MUSL_SPECS OR NOT EXISTS "${MUSL_SPECS}")
  message(FATAL_ERROR "musl-gcc.specs not found: apt-get install musl-tools")
endif()

set(CMAKE_CXX_FLAGS_INIT "-specs=${MUSL_SPECS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s") # the compile flags, specs included, come too
