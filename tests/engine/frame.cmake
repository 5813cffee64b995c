# Tests of the engine interface, the run frame, the host side and the adapters.

# The public header compiled as C, with C's own warnings.
add_library(engine_header_c OBJECT frame_header_c.c)
target_include_directories(engine_header_c PRIVATE ${CMAKE_SOURCE_DIR}/src)
set_target_properties(engine_header_c PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(engine_header_c PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${ORVANE_WERROR}>:-Werror>)

orvane_gtest(engine_frame_tests
  SOURCES frame_test.cpp frame_namelist_test.cpp frame_layout_test.cpp frame_host_test.cpp
          $<TARGET_OBJECTS:engine_header_c>
  LIBS orvane_engine_frame orvane_adapters GTest::gtest_main)

get_property(unzip_engine GLOBAL PROPERTY ORVANE_UNZIP_ENGINE)
get_property(zip_engine GLOBAL PROPERTY ORVANE_ZIP_ENGINE)
orvane_gtest(engine_entry_tests
  SOURCES frame_entry_test.cpp
  LIBS orvane-engine orvane_engine_api ${CMAKE_DL_LIBS} GTest::gtest_main)
target_compile_definitions(engine_entry_tests PRIVATE
  ORVANE_ENGINE_LIBRARY="$<TARGET_FILE:orvane-engine>"
  $<$<NOT:$<BOOL:${unzip_engine}>>:ORVANE_UNZIP_PLACEHOLDER>
  $<$<NOT:$<BOOL:${zip_engine}>>:ORVANE_ZIP_PLACEHOLDER>)

orvane_gtest(engine_adapter_tests
  SOURCES adapters_test.cpp
  LIBS orvane_adapters GTest::gtest_main)
