# The framing of ZIP's traditional and AES encryption.
orvane_fuzzer(zipcrypt zipcrypt.cpp)
target_link_libraries(fuzz_zipcrypt PRIVATE orvane_codecs)
