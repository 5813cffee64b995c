# The ZIP directory reader, through the open path.
orvane_fuzzer(listzip listzip.cpp)
target_link_libraries(fuzz_listzip PRIVATE orvane_catalogue)
