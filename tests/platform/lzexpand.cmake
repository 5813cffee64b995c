# Microsoft-compress expansion through libmspack.
orvane_gtest(lzexpand_tests
  SOURCES lzexpand_test.cpp
  LIBS orvane_platform ZLIB::ZLIB GTest::gtest_main)
