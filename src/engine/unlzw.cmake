# The Unix compress (.Z) decoder, one of the compression methods.
if(NOT TARGET orvane_methods)
  add_library(orvane_methods STATIC)
  orvane_target(orvane_methods)
endif()
target_sources(orvane_methods PRIVATE unlzw.cpp)
