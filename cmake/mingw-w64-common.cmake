# What both MinGW-w64 toolchain files share; they set CMAKE_SYSTEM_PROCESSOR and
# PLIVANTO_MINGW_TRIPLE first. The -posix compilers are the ones whose libstdc++ has
# std::thread and std::mutex.
set(CMAKE_SYSTEM_NAME Windows)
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
