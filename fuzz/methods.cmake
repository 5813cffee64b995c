# Fuzz targets of the compression methods.
foreach(name inflate explode unshrink unreduce unlzh)
  orvane_fuzzer(${name} ${name}.cpp)
  target_link_libraries(fuzz_${name} PRIVATE orvane_codecs)
endforeach()
