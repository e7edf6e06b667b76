# The end-to-end tests: the real program on a private Xvfb server, driven by
# xdotool as a user would and checked on screenshots with ImageMagick (and
# tesseract where a message box's text is read); tests/e2e/*.sh.
if(TARGET tessaline)
  set(E2E_ARGS $<TARGET_FILE:tessaline> $<TARGET_FILE:tessaline_e2e_expected_window> ${CMAKE_SOURCE_DIR})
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
  target_link_libraries(tessaline_e2e_expected_window PRIVATE tessaline_core tessaline_platform_headless)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
  add_test(NAME e2e_window
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/run_e2e.sh ${E2E_ARGS}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
  # A user's session: dialog, sample object, draw models, stop, a panel
  # click, saving, the object cycle and Escape, each step checked on
  # screenshots against the headless shell.
  add_test(NAME e2e_session
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/session.sh $<TARGET_FILE:tessaline>
                   $<TARGET_FILE:tessaline_e2e_expected_window> $<TARGET_FILE:tessaline-bench> ${CMAKE_SOURCE_DIR}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
  # The instruments: P, G and M under the real window, the files and the status line checked.
  add_test(NAME e2e_instruments
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/instruments.sh $<TARGET_FILE:tessaline>
                   $<TARGET_FILE:tessaline_e2e_expected_window> $<TARGET_FILE:tessaline-bench> ${CMAKE_SOURCE_DIR}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
  # A file that is not an object: the message box, OK, exit code 1.
  add_test(NAME e2e_bad_file COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/bad_file.sh $<TARGET_FILE:tessaline>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
  # An OBJ file from the dialog and from the command line, its view matched
  # against the headless shell's frames.
  if(TESSALINE_IMPORT)
    add_test(NAME e2e_open_obj
             COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/open_obj.sh $<TARGET_FILE:tessaline>
                     $<TARGET_FILE:tessaline_e2e_expected_window> ${CMAKE_SOURCE_DIR}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
    set_tests_properties(e2e_open_obj PROPERTIES TIMEOUT 600 LABELS e2e)
  endif()
  # Escape in the start-up dialog: exit code 0, no message.
  add_test(NAME e2e_cancel_dialog COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/cancel_dialog.sh $<TARGET_FILE:tessaline>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
  # GTK cannot start, the window can: exit code 1 after one line, no box.
  add_test(NAME e2e_no_dialog COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/no_dialog.sh $<TARGET_FILE:tessaline>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
  # A right button released over the raw-texture dialog ends the scrolling.
  add_test(NAME e2e_release_in_dialog
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/release_in_dialog.sh $<TARGET_FILE:tessaline>
                   $<TARGET_FILE:tessaline_e2e_expected_window> ${CMAKE_SOURCE_DIR}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
  # The installed program finds its samples beside it.
  add_test(NAME e2e_installed COMMAND bash ${CMAKE_SOURCE_DIR}/tests/e2e/installed.sh ${CMAKE_COMMAND} ${CMAKE_BINARY_DIR}
                                         $<TARGET_FILE:tessaline_e2e_expected_window>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
  # The scripts bound every step themselves (60 s a wait); the timeout is the
  # last resort. The label lets `ctest -LE e2e` run everything else on a
  # machine without X.
  set_tests_properties(e2e_window e2e_session e2e_instruments e2e_bad_file e2e_cancel_dialog e2e_no_dialog
                       e2e_release_in_dialog e2e_installed
                       PROPERTIES TIMEOUT 600
                       LABELS e2e)
endif()
