# The directory readers of the ARJ, LZH, ARC, TAR, gzip/compress and
# Microsoft-compress kinds, the content tests of detect.cpp, and the
# decompression of a TAR kept inside a gzip or compress file.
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
target_link_libraries(orvane_catalogue PRIVATE orvane_methods)
