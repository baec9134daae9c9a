# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PLIVANTO_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# The test suites run under Wine (Debian's wine64) where it is installed.
find_program(PLIVANTO_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(PLIVANTO_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PLIVANTO_WINE64})
endif()
