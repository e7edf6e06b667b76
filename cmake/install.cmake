# Installation as a Linux user expects it: the two programs in bin/, the
# sample objects that the start-up dialog opens in share/tessaline/objects,
# and a desktop entry. `cmake --install build/release --prefix DIR` (or
# `make install PREFIX=DIR`) installs; DESTDIR is honoured for staging.
# The Windows build packs a zip instead (windows.cmake); the web build is a
# folder to serve (web.cmake).
if(WIN32 OR EMSCRIPTEN)
  return()
endif()
include(GNUInstallDirs)

set(TESSALINE_INSTALL_TARGETS tessaline-bench)
if(TARGET tessaline)
  list(PREPEND TESSALINE_INSTALL_TARGETS tessaline)
endif()
install(TARGETS ${TESSALINE_INSTALL_TARGETS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The installed program finds its samples at <its directory>/../share/tessaline/objects.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/objects/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tessaline/objects)
install(FILES ${CMAKE_SOURCE_DIR}/assets/tessaline.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

# An installation into a scratch prefix has the layout above.
add_test(NAME install_layout
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install/check_install.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR}
                 ${CMAKE_SOURCE_DIR})
