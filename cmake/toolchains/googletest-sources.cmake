# GoogleTest built from Debian's sources (package googletest) for a cross build,
# which has no installed GoogleTest; its targets are GTest::gtest and GTest::gtest_main as well.
set(TESSALINE_GOOGLETEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's source tree")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${TESSALINE_GOOGLETEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
