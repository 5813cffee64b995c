# The directory readers of the ARJ, LZH, ARC, TAR, gzip/compress and
# Microsoft-compress kinds, the content tests of detect.cpp, and the
# decompression of a TAR kept inside a gzip or compress file.
if(NOT TARGET orvane_catalogue)
  # The catalogue core has not been added yet: the readers stand alone.
  add_library(orvane_catalogue STATIC)
  orvane_target(orvane_catalogue)
  target_link_libraries(orvane_catalogue PUBLIC orvane_platform)
endif()
target_sources(orvane_catalogue PRIVATE
  readutil.cpp
  detect.cpp
  listarj.cpp
  listlzh.cpp
  listarc.cpp
  listtar.cpp
  listgz.cpp
  listms.cpp
  unpack.cpp
  gztar.cpp
)
target_link_libraries(orvane_catalogue PRIVATE ZLIB::ZLIB orvane_methods)
