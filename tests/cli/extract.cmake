# orvane-cli extract and test.
orvane_gtest(cli_extract_tests
  SOURCES cli_extract_test.cpp ${CMAKE_SOURCE_DIR}/tests/engine/zip_builder.cpp
  LIBS ZLIB::ZLIB GTest::gtest_main)
add_dependencies(cli_extract_tests orvane-cli)
