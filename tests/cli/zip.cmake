# The zip commands of orvane-cli, run as a user runs them.
orvane_gtest(zip_cli_tests
  SOURCES zip_cli_test.cpp
  LIBS orvane_ziptools GTest::gtest_main)
add_dependencies(zip_cli_tests orvane-cli)
