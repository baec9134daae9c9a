# Cross-compiling for 32-bit Windows with Debian's MinGW-w64 (package g++-mingw-w64-i686), the
# build where the ASPI layer is the drive scan's fallback.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PLIVANTO_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
