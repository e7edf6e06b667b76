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

