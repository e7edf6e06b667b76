# The Windows programs (cross-built with the "windows" preset): the program
# on the Win32 binding, and a zip of both programs with the sample objects,
# their licences and a short README, which runs without installing anything.
if(WIN32)
  add_library(tessaline_platform_win32 STATIC ${CMAKE_SOURCE_DIR}/src/shell/platform/win32/platform_win32.cpp)
  target_include_directories(tessaline_platform_win32 PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(tessaline_platform_win32 PRIVATE gdi32 comdlg32 shell32 winmm)
  # A GUI program: no console window opens with it.
  add_executable(tessaline WIN32 ${CMAKE_SOURCE_DIR}/src/shell/main.cpp)
  target_link_libraries(tessaline PRIVATE tessaline_core tessaline_platform_win32)

  install(TARGETS tessaline tessaline-bench RUNTIME DESTINATION .)
  # The program finds them in "objects" beside it; their README holds the
  # licences. Without the importer only the 3DS and ASC samples open.
  if(TESSALINE_IMPORT)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/objects/ DESTINATION objects)
  else()
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/objects/ DESTINATION objects
            FILES_MATCHING PATTERN "*.3[dD][sS]" PATTERN "*.[aA][sS][cC]" PATTERN "README.md")
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/assets/windows/README.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME tessaline)
  set(CPACK_PACKAGE_VERSION 1.0)
  set(CPACK_SYSTEM_NAME windows-x86_64)
  set(CPACK_PACKAGE_FILE_NAME tessaline-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
  set(CPACK_STRIP_FILES TRUE)
  include(CPack)
endif()

# The Windows bench's frames against the Linux build's (make build makes it;
# make test-windows builds both).
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(TESSALINE_NATIVE_BENCH ${CMAKE_SOURCE_DIR}/build/release/tessaline-bench CACHE FILEPATH
      "The Linux build's tessaline-bench, whose frames the Windows one must equal")
  add_test(NAME windows_bench_frames
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/bench_frames.sh ${TESSALINE_NATIVE_BENCH}
                   ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:tessaline-bench> ${CMAKE_SOURCE_DIR})
  set_tests_properties(windows_bench_frames PROPERTIES TIMEOUT 900)
endif()

# The real tessaline.exe under wine and Xvfb, checked against the Linux
# build's headless shell (its helper, made by make build).
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(TESSALINE_NATIVE_EXPECTED_WINDOW ${CMAKE_SOURCE_DIR}/build/release/tessaline_e2e_expected_window CACHE FILEPATH
      "The Linux build's helper that tells what the window must show")
  set(TESSALINE_NATIVE_SEND_WM_DELETE ${CMAKE_SOURCE_DIR}/build/release/tessaline_e2e_send_wm_delete CACHE FILEPATH
      "The Linux build's helper that closes a window as a window manager does")
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
  add_test(NAME e2e_wine
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/e2e_wine.sh $<TARGET_FILE:tessaline>
                   ${TESSALINE_NATIVE_EXPECTED_WINDOW} ${CMAKE_SOURCE_DIR} ${TESSALINE_NATIVE_SEND_WM_DELETE}
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/e2e)
  set_tests_properties(e2e_wine PROPERTIES TIMEOUT 600 LABELS e2e)
endif()

# The zip as a user gets it.
if(WIN32 AND CMAKE_CROSSCOMPILING)
  find_program(TESSALINE_OBJDUMP NAMES ${TESSALINE_MINGW_PREFIX}-objdump objdump)
  add_test(NAME windows_zip
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/zip_contents.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_CROSSCOMPILING_EMULATOR} ${TESSALINE_OBJDUMP})
  # cpack packs the programs already built (make test-windows builds first).
  set_tests_properties(windows_zip PROPERTIES TIMEOUT 600)
endif()
