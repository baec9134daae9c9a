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

include(CPack)
