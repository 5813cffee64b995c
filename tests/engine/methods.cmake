# Tests of the compression methods, one file per property.
orvane_gtest(methods_test
  SOURCES
    methods_support.cpp
    ref_inflate.cpp
    crc32_test.cpp
    inflate_fixtures_test.cpp
    inflate_zlib_streams_test.cpp
    inflate_damage_test.cpp
    inflate_limits_test.cpp
    deflate_roundtrip_test.cpp
    deflate_decisions_test.cpp
    legacy_fixtures_test.cpp
    unshrink_test.cpp
    backend_test.cpp
    legacy_damage_test.cpp
  LIBS orvane_methods ZLIB::ZLIB GTest::gtest_main
)
if(ORVANE_DEFLATE_BACKEND STREQUAL "zlib")
  target_compile_definitions(methods_test PRIVATE ORVANE_BACKEND_ZLIB=1)
endif()
