# Tests of the unzip engine.
orvane_gtest(unzip_tests
  SOURCES
    unzip_main.cpp
    unzip_harness.cpp
    unzip_path_test.cpp
    unzip_fixtures_test.cpp
    unzip_hostile_test.cpp
    unzip_walk_test.cpp
    untar_test.cpp
    ungz_test.cpp
    unms_test.cpp
    unzip_damage_test.cpp
    zip_builder.cpp
    ${CMAKE_SOURCE_DIR}/src/engine/unzip_entry.cpp
  LIBS orvane_unzip orvane_engine_frame orvane_engine_api orvane_platform ZLIB::ZLIB)

