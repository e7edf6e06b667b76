# The SDL binding prints text with the panel's bitmap font, which lives in
# tessaline_core; this dependency puts the core again after the binding on the
# link line, so the font is found whatever else the program uses.
if(TARGET tessaline_platform_sdl)
  target_link_libraries(tessaline_platform_sdl PRIVATE tessaline_core)
endif()

# Without any display the program says so in one line and ends with 1; it
# never runs on an invisible off-screen driver.
if(TARGET tessaline)
  add_test(NAME no_display_message
           COMMAND sh -c "out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER $<TARGET_FILE:tessaline> 2>&1 </dev/null); rc=$?; test $rc -eq 1 && test \"$out\" = 'cannot open a window: no display (set DISPLAY or run under a desktop)'")
  # A display that is named but does not answer is named in the message. (SDL
  # keeps its session-bus connection after the failed start; the sanitizer
  # build is told so, as in the end-to-end runs.)
  add_test(NAME unopened_display_message
           COMMAND sh -c "out=$(env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:9876 LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/e2e/lsan.supp:print_suppressions=0:fast_unwind_on_malloc=0 $<TARGET_FILE:tessaline> 2>&1 </dev/null); rc=$?; test $rc -eq 1 && test \"$out\" = 'cannot open a window: the X display \":9876\" could not be opened'")
endif()
