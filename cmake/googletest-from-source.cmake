# GoogleTest built from Debian's sources (package googletest) with the cross toolchain, for
# the test suites of a cross build; the host's libgtest cannot link into them.
set(PLIVANTO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree")
if(NOT EXISTS ${PLIVANTO_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${PLIVANTO_GOOGLETEST_SOURCE} "
                      "(apt-get install googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${PLIVANTO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its own code, not ours: built without the project's warnings (it names its targets
# GTest::gtest and GTest::gtest_main itself).
set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "")
