# Fuzz targets of the compression methods.
foreach(name inflate explode unshrink unreduce unlzh)
  orvane_fuzzer(${name} ${name}.cpp)
  target_link_libraries(fuzz_${name} PRIVATE orvane_codecs)
endforeach()
orvane_fuzzer(unarj unarj.cpp)
target_link_libraries(fuzz_unarj PRIVATE orvane_codecs)
# ARC's nine methods, the first byte choosing one.
orvane_fuzzer(arcmethods arcmethods.cpp)
target_link_libraries(fuzz_arcmethods PRIVATE orvane_codecs)
# The ZIP methods other archivers write.
foreach(name deflate64 bunzip2 unlzma unzstd unxz)
  orvane_fuzzer(${name} ${name}.cpp)
  target_link_libraries(fuzz_${name} PRIVATE orvane_codecs)
endforeach()
