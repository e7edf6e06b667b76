# The end-to-end test: the real program on a private Xvfb server, driven by
# xdotool and checked on screenshots with ImageMagick (tests/e2e/run_e2e.sh).
if(TARGET tessaline)
  set(E2E_ARGS $<TARGET_FILE:tessaline>)
  # The helper that closes the window as a window manager would. Its source
  # is .cc so that the unit-test glob over tests/*.cpp leaves it out.
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(E2E_X11 QUIET IMPORTED_TARGET x11)
  endif()
  if(E2E_X11_FOUND)
    add_executable(tessaline_e2e_send_wm_delete ${CMAKE_SOURCE_DIR}/tests/e2e/send_wm_delete.cc)
    target_link_libraries(tessaline_e2e_send_wm_delete PRIVATE PkgConfig::E2E_X11)
    list(APPEND E2E_ARGS $<TARGET_FILE:tessaline_e2e_send_wm_delete>)
  endif()
  # The helper that tells what the window must show for a state, from the
  # headless shell run with the same screen, object and events.
  add_executable(tessaline_e2e_expected_window ${CMAKE_SOURCE_DIR}/tests/e2e/expected_window.cc)
  target_link_libraries(tessaline_e2e_expected_window PRIVATE tessaline_core tessaline_platform_headless
                                                              tessaline_png_image)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
  add_test(NAME e2e_window
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/run_e2e.sh ${E2E_ARGS}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
  # The script bounds every step itself; the timeout is the last resort. The
  # label lets `ctest -LE e2e` run everything else on a machine without X.
  set_tests_properties(e2e_window PROPERTIES TIMEOUT 180 LABELS e2e)
endif()
