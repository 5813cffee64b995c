# Fuzz targets of the state-free format readers.
orvane_fuzzer(program_header program_header.cpp)
target_link_libraries(fuzz_program_header PRIVATE orvane_formats)
