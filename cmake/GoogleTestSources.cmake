# GoogleTest built from source with the project's compiler, for targets that
# have no installed GoogleTest (a MinGW-w64 cross build: Debian ships the
# sources in /usr/src/googletest, DOSUKOI_GTEST_SOURCE_DIR of
# cmake/TestPackages.cmake). Provides GTest::gtest, GTest::gmock and
# GTest::gtest_main like find_package(GTest) does.
if(NOT EXISTS ${DOSUKOI_GTEST_SOURCE_DIR}/CMakeLists.txt)
  find_package(GTest REQUIRED)
  return()
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
# The same C runtime as the rest of the program under MSVC.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${DOSUKOI_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
