# orvane_methods: the compression methods. No Qt; used by the engines, the
# tests, the fuzz targets and the benchmark.
add_library(orvane_methods STATIC
  status.cpp
  crc32.cpp
  inflate.cpp
  inflate_fast.cpp
  inflate_tables.cpp
  deflate.cpp
  deflate_trees.cpp
  zlib_backend.cpp
  backend.cpp
  unshrink.cpp
  unreduce.cpp
  explode.cpp
)
orvane_target(orvane_methods)
target_link_libraries(orvane_methods PUBLIC PkgConfig::LIBDEFLATE ZLIB::ZLIB)
if(NOT ORVANE_DEFLATE_BACKEND MATCHES "^(own|zlib)$")
  message(FATAL_ERROR "ORVANE_DEFLATE_BACKEND must be own or zlib, not '${ORVANE_DEFLATE_BACKEND}'")
endif()
if(ORVANE_DEFLATE_BACKEND STREQUAL "zlib")
  target_compile_definitions(orvane_methods PRIVATE ORVANE_BACKEND_ZLIB=1)
endif()
