# Tests of the zip engine and the confidence test.
orvane_gtest(zip_engine_test
  SOURCES
    zipsupport.cpp
    zip_create_test.cpp
  LIBS orvane-engine ZLIB::ZLIB GTest::gtest_main)
