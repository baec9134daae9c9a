# The project's version for the programs' --version, from project() alone.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/plivanto_version.h
               @ONLY)
add_library(plivanto_version INTERFACE)
target_include_directories(plivanto_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
