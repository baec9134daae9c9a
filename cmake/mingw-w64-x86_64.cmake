# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64).
# The -posix compilers are the ones whose libstdc++ has std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PLIVANTO_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PLIVANTO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLIVANTO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PLIVANTO_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PLIVANTO_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime and the threads library linked in, so that a program runs without its DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# The test suites run under Wine (Debian's wine64) where it is installed.
find_program(PLIVANTO_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(PLIVANTO_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PLIVANTO_WINE64})
endif()
