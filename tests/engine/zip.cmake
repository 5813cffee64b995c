# Tests of the zip engine and the confidence test.
orvane_gtest(zip_engine_test
  SOURCES
    zipsupport.cpp
    zip_create_test.cpp
    zip_update_test.cpp
    zip_read_test.cpp
    zip_replace_test.cpp
  LIBS orvane_zip_engine ZLIB::ZLIB GTest::gtest_main)
