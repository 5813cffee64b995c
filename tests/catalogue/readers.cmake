# Tests of the ARJ, LZH, ARC, TAR, gzip/compress and Microsoft-compress readers.
orvane_gtest(readers_tests
  SOURCES
    readers_arj_test.cpp
    readers_lzh_test.cpp
    readers_arc_test.cpp
    readers_tar_test.cpp
    readers_gz_test.cpp
    readers_ms_test.cpp
    readers_frame_test.cpp
  LIBS orvane_catalogue orvane_methods ZLIB::ZLIB GTest::gtest_main)
