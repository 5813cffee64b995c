# The unzip engine: the ZIP walk and the TAR, gzip, compress and
# Microsoft-compress branches, with the output path and file code they share.
#
#   orvane_unzip   the engine's code, a static library hidden inside
#                  liborvane-engine; the tests link it to drive the engine
#                  in-process through the real frame
#   unzip_entry    the engine's body as the frame calls it (UnzipRun),
#                  compiled into liborvane-engine itself
add_library(orvane_unzip STATIC
  unzip.cpp          # the ZIP walk
  unzip_records.cpp  # ZIP end record, central directory, local headers
  unzip_run.cpp      # a run and the steps every kind shares
  unzip_decode.cpp   # the ZIP methods, called with the announced size as limit
  unzip_path.cpp     # member names to safe output paths, 8.3 names, selection
  unzip_out.cpp      # target tree by descriptor, temporary output files
  untar.cpp
  ungz.cpp
  unz.cpp
  unms.cpp
)
orvane_target(orvane_unzip)
set_target_properties(orvane_unzip PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(orvane_unzip PUBLIC orvane_methods orvane_platform)
if(ORVANE_DEFLATE_BACKEND STREQUAL "zlib")
  target_compile_definitions(orvane_unzip PRIVATE ORVANE_BACKEND_ZLIB=1)
endif()

target_sources(orvane-engine PRIVATE unzip_entry.cpp)
target_link_libraries(orvane-engine PRIVATE orvane_unzip)
