# The unzip engine through UNZIP, in test and extract mode, on every kind.
orvane_fuzzer(unzip unzip.cpp)
target_link_libraries(fuzz_unzip PRIVATE orvane-engine orvane_engine_api)
