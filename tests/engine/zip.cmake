# Tests of the zip engine and the confidence test. ziptools (the archive
# reader and the peer tools) is shared with the command-line tests.
add_library(orvane_ziptools STATIC ${CMAKE_CURRENT_LIST_DIR}/ziptools.cpp)
orvane_target(orvane_ziptools)
target_include_directories(orvane_ziptools PUBLIC ${CMAKE_CURRENT_LIST_DIR})

orvane_gtest(zip_engine_test
  SOURCES
    zipsupport.cpp
    zip_create_test.cpp
    zip_update_test.cpp
    zip_read_test.cpp
    zip_replace_test.cpp
  LIBS orvane_zip_engine orvane_ziptools ZLIB::ZLIB GTest::gtest_main)

get_property(unzip_engine GLOBAL PROPERTY ORVANE_UNZIP_ENGINE)
orvane_gtest(zip_confidence_test
  SOURCES zip_confidence_test.cpp
  LIBS orvane_selftest orvane_ziptools GTest::gtest_main)
if(unzip_engine)
  target_compile_definitions(zip_confidence_test PRIVATE ORVANE_HAVE_UNZIP_ENGINE)
endif()

orvane_gtest(zip_entry_test
  SOURCES zip_entry_test.cpp
  LIBS orvane-engine orvane_engine_api orvane_ziptools GTest::gtest_main)
