# Packages of what `cmake --install` installs, made by cpack in a Release build (the version
# is the project's): `cmake --workflow --preset deb` makes build-deb/plivanto_VERSION_ARCH.deb.
# Each generator keeps its settings in a block of its own.
set(CPACK_PACKAGE_NAME plivanto)
set(CPACK_PACKAGE_VENDOR "The Plivanto developers")
set(CPACK_PACKAGE_CONTACT "The Plivanto developers <plivanto@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write ISO images to CD, DVD and Blu-ray recorders")
set(CPACK_PACKAGE_DESCRIPTION "Plivanto writes ISO images sector for sector to CD, DVD and \
Blu-ray recorders, and makes data discs straight from files and folders, by speaking SCSI \
Multimedia Commands to the drive directly. It comes as a window (plivanto) and a command-line \
tool (plivanto-cli), with a built-in virtual recorder that keeps its disc in a file.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

# Debian: plivanto_VERSION_ARCH.deb, its dependencies computed from the programs.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# Windows: `cpack -G ZIP` in build-mingw64 makes plivanto-VERSION-windows-x86_64.zip, one folder
# with plivanto.exe and plivanto-cli.exe (static: no DLLs to carry), the READMEs, the licence,
# and in licences/ those of the runtime linked into the programs (GCC's libstdc++ and libgcc,
# MinGW-w64's CRT and winpthreads) and of CLI11 and JSON for Modern C++, as Debian's packages
# of them state them.
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME
      plivanto-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/window-win32.png DESTINATION docs)
  foreach(licence
      "gcc-mingw-w64-base=gcc-runtime"
      "mingw-w64-common=mingw-w64"
      "libcli11-dev=CLI11"
      "nlohmann-json3-dev=nlohmann-json")
    string(REPLACE "=" ";" licence ${licence})
    list(GET licence 0 package)
    list(GET licence 1 name)
    set(copyright /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${copyright})
      message(FATAL_ERROR "${copyright} is missing: the zip must carry its licence")
    endif()
    install(FILES ${copyright} DESTINATION licences RENAME ${name}.txt)
  endforeach()
endif()

include(CPack)
