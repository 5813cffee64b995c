# The compress (.Z) decoder.
orvane_gtest(unlzw_tests
  SOURCES unlzw_test.cpp
  LIBS orvane_methods ZLIB::ZLIB GTest::gtest_main)
