# The SDL binding prints text with the panel's bitmap font, which lives in
# tessaline_core; this dependency puts the core again after the binding on the
# link line, so the font is found whatever else the program uses.
if(TARGET tessaline_platform_sdl)
  target_link_libraries(tessaline_platform_sdl PRIVATE tessaline_core)
endif()
