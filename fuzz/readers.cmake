# The ARJ, LZH, ARC, TAR and gzip/compress readers through the open path,
# the compress decoder and the Microsoft-compress layer.
foreach(name listarj listlzh listarc listtar listgz)
  orvane_fuzzer(${name} ${name}.cpp)
  target_link_libraries(fuzz_${name} PRIVATE orvane_catalogue)
endforeach()
# The TAR inside a gzip file is decompressed by the unzip engine.
target_link_libraries(fuzz_listgz PRIVATE orvane_operations)
orvane_fuzzer(unlzw unlzw.cpp)
target_link_libraries(fuzz_unlzw PRIVATE orvane_codecs)
orvane_fuzzer(lzexpand lzexpand.cpp)
target_link_libraries(fuzz_lzexpand PRIVATE orvane_codecs orvane_platform)
