# methods_bench: our deflate and inflate beside zlib and libdeflate.
add_executable(methods_bench methods_bench.cpp)
orvane_target(methods_bench)
target_link_libraries(methods_bench PRIVATE orvane_codecs ZLIB::ZLIB PkgConfig::LIBDEFLATE)
