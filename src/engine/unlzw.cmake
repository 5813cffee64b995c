# The Unix compress (.Z) decoder, one of the compression methods.
target_sources(orvane_methods PRIVATE unlzw.cpp)
