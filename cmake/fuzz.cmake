# libFuzzer targets for the object-file readers, the scene-to-Mesh
# conversion of imported files, the raw-texture conversion and the rasterizers, built only with -DTESSALINE_FUZZ=ON (the "fuzz"
# preset) and clang.
if(TESSALINE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TESSALINE_FUZZ needs clang (libFuzzer); configure with -DCMAKE_CXX_COMPILER=clang++ or the fuzz preset")
  endif()

  set(TESSALINE_FUZZ_SANITIZERS address,undefined)
  # The code under test lives in the core library, so the core is instrumented too:
  # coverage feedback for the fuzzer and sanitizer checks on every access.
  # PUBLIC so every program linking the core gets the matching runtimes.
  target_compile_options(tessaline_core PUBLIC
    -fsanitize=fuzzer-no-link,${TESSALINE_FUZZ_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tessaline_core PUBLIC -fsanitize=${TESSALINE_FUZZ_SANITIZERS})

  # One executable per fuzz/fuzz_NAME.cpp; scripts/fuzz-smoke runs each.
  set(TESSALINE_FUZZ_TARGETS fuzz_3ds_reader fuzz_asc_reader fuzz_raw_texture fuzz_rasterizers)
  if(TESSALINE_IMPORT)
    list(APPEND TESSALINE_FUZZ_TARGETS fuzz_scene_conversion)
  endif()
  foreach(target ${TESSALINE_FUZZ_TARGETS})
    add_executable(${target} ${CMAKE_SOURCE_DIR}/fuzz/${target}.cpp)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer,${TESSALINE_FUZZ_SANITIZERS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer,${TESSALINE_FUZZ_SANITIZERS})
    target_link_libraries(${target} PRIVATE tessaline_core tessaline_platform_headless)
  endforeach()
endif()
