# Toolchain: g++ against musl (Debian's musl-tools), linked fully static and
# stripped, so that the binary runs on any x86-64 Linux and starts without a
# dynamic loader. musl-tools ships a GCC profile that swaps the C library and
# its headers; it lets in C headers only, which is all that the sources use.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER g++)

execute_process(COMMAND dpkg -L musl-dev OUTPUT_VARIABLE musl_files ERROR_QUIET)
string(REGEX MATCH "[^\n]*/musl-gcc\\.specs" MUSL_GCC_PROFILE "${musl_files}")
if(NOT MUSL_GCC_PROFILE OR NOT EXISTS "${MUSL_GCC_PROFILE}")
  message(FATAL_ERROR "musl's GCC profile is missing: apt-get install musl-tools")
endif()

set(CMAKE_CXX_FLAGS_INIT "-specs=${MUSL_GCC_PROFILE}")
# CMake passes the compile flags, the profile among them, to the link as well.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")
