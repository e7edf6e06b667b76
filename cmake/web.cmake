# The WebAssembly build (the "web" preset, emscripten): the same core with the
# four-lane spans only, the unit tests under node, the bench tool for node,
# and the page with the canvas binding. Everything it links is compiled here:
# no emscripten port can be fetched, so nothing of emscripten's SDL.
if(NOT EMSCRIPTEN)
  return()
endif()

# The eight-lane spans need AVX2, which WebAssembly does not have; their
# translation units are left out, and the processor check answers no.
file(GLOB EIGHT_LANE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/raster/*_eight_wide.cpp)
set_source_files_properties(${EIGHT_LANE_SOURCES} TARGET_DIRECTORY tessaline_core PROPERTIES HEADER_FILE_ONLY ON)

# Where the page and the bench tool go: build/web, to be served as it is.
set(TESSALINE_WEB_DIR ${CMAKE_SOURCE_DIR}/build/web)

# Programs for node read and write the host's files directly (test data,
# golden frames, the bench tool's images) and grow their heap as they need.
set(TESSALINE_NODE_LINK_OPTIONS -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=node)
# The preset's emulator, cmake/web/node, runs them (ctest, the bench's tests).
target_link_options(tessaline_tests PRIVATE ${TESSALINE_NODE_LINK_OPTIONS})

# The bench tool as a script node runs, so that the bench's own tests and a
# user call it as the native one: build/web/tessaline-bench.js --model 2.
target_link_options(tessaline-bench PRIVATE ${TESSALINE_NODE_LINK_OPTIONS}
                    "SHELL:--extern-pre-js ${CMAKE_SOURCE_DIR}/src/shell/platform/web/node_shebang.js")
set_target_properties(tessaline-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TESSALINE_WEB_DIR})
add_custom_command(TARGET tessaline-bench POST_BUILD COMMAND chmod +x $<TARGET_FILE:tessaline-bench>)

# The page: index.html with tessaline.js and .wasm, the sample objects inside
# the program's own file system (nothing is fetched but the three files), in
# the folder where the build tree's programs find them, so the start-up
# dialog opens there as on the desktop; and beside the page as files to
# download.
add_library(tessaline_platform_web STATIC ${CMAKE_SOURCE_DIR}/src/shell/platform/web/platform_web.cpp)
target_include_directories(tessaline_platform_web PUBLIC ${CMAKE_SOURCE_DIR}/src)
# The binding prints with the panel font, which lives in the core.
target_link_libraries(tessaline_platform_web PRIVATE tessaline_core)
add_executable(tessaline_page ${CMAKE_SOURCE_DIR}/src/shell/main.cpp)
target_link_libraries(tessaline_page PRIVATE tessaline_core tessaline_platform_web)
set_target_properties(tessaline_page PROPERTIES OUTPUT_NAME tessaline RUNTIME_OUTPUT_DIRECTORY ${TESSALINE_WEB_DIR})
# Asyncify lets the shell's blocking waits give the browser its turn; only
# functions that can reach emscripten_sleep are rewritten. The frame's
# pipeline and the rasterizers never wait, and their indirect calls (the
# draw-model table's face functions) are declared not to, so none of them is
# rewritten (TESSALINE_ASYNCIFY_ADVISE=ON lists what is).
option(TESSALINE_ASYNCIFY_ADVISE "List the functions Asyncify rewrites when linking the page" OFF)
target_link_options(tessaline_page PRIVATE
  -sASYNCIFY=1 "-sASYNCIFY_REMOVE=['render_frame()']" -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  "-sEXPORTED_RUNTIME_METHODS=['FS','ccall']" "SHELL:--embed-file ${CMAKE_SOURCE_DIR}/assets/objects@${CMAKE_SOURCE_DIR}/assets/objects"
  $<$<BOOL:${TESSALINE_ASYNCIFY_ADVISE}>:-sASYNCIFY_ADVISE=1 --profiling-funcs>)
# The page itself is ours, not emcc's generated one (whose minifier the
# Debian package cannot run): it loads tessaline.js.
add_custom_command(TARGET tessaline_page POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/src/shell/platform/web/page.html
                           ${TESSALINE_WEB_DIR}/index.html
                   COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/assets/objects ${TESSALINE_WEB_DIR}/objects)

# The page in headless Chromium (Debian's chromium, chromium-driver and
# python3-selenium, with Debian's own python3), checked against the native
# build's headless shell: `make test-web` builds both first.
set(TESSALINE_NATIVE_DIR ${CMAKE_SOURCE_DIR}/build/release)
add_test(NAME web_browser
         COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/web/browser_case.py ${TESSALINE_WEB_DIR}
                 ${TESSALINE_NATIVE_DIR}/tessaline_e2e_expected_window ${TESSALINE_NATIVE_DIR}/tessaline-bench
                 ${CMAKE_SOURCE_DIR})
# The script bounds every wait itself (60 s each); the timeout is the last resort.
set_tests_properties(web_browser PROPERTIES LABELS web TIMEOUT 600)
