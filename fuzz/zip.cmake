# The zip engine, given any old archive.
orvane_fuzzer(zipold zipold.cpp)
target_link_libraries(fuzz_zipold PRIVATE orvane_zip_engine)
