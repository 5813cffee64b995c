# The unzip engine: the ZIP walk and the TAR, gzip, compress and
# Microsoft-compress branches, with the output path and file code they share.
if(NOT TARGET orvane-engine)
  add_library(orvane-engine SHARED)
  orvane_target(orvane-engine)
endif()
target_sources(orvane-engine PRIVATE
  unzip.cpp          # the ZIP walk
  unzip_records.cpp  # ZIP end record, central directory, local headers
  unzip_run.cpp      # the run and the steps every kind shares
  unzip_decode.cpp   # the ZIP methods, called with the announced size as limit
  unzip_path.cpp     # member names to safe output paths, 8.3 names, selection
  unzip_out.cpp      # target tree by descriptor, temporary output files
  untar.cpp
  ungz.cpp
  unz.cpp
  unms.cpp
)
target_link_libraries(orvane-engine PRIVATE orvane_platform ZLIB::ZLIB)
if(TARGET orvane_methods)
  target_link_libraries(orvane-engine PRIVATE orvane_methods)
endif()
