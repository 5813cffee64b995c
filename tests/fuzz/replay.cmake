# Replays of the fuzz corpora in the normal (and sanitizer) build. Each
# piece adds its targets with orvane_fuzz_replay(); a target's source is the
# same fuzz/<name>.cpp the fuzzer builds, its inputs fuzz/corpus/<name>/.
#   orvane_fuzz_replay(<name> LIBS <libraries>)
set(ORVANE_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)
function(orvane_fuzz_replay name)
  cmake_parse_arguments(R "" "" "LIBS" ${ARGN})
  add_executable(replay_${name} ${CMAKE_SOURCE_DIR}/fuzz/${name}.cpp ${ORVANE_REPLAY_MAIN})
  orvane_target(replay_${name})
  target_link_libraries(replay_${name} PRIVATE ${R_LIBS})
  add_test(NAME fuzz_replay_${name} COMMAND replay_${name} ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
endfunction()

# The compression methods.
foreach(name inflate explode unshrink unreduce unlzh)
  orvane_fuzz_replay(${name} LIBS orvane_codecs)
endforeach()
orvane_fuzz_replay(unarj LIBS orvane_codecs)
# The ZIP methods other archivers write.
foreach(name deflate64 bunzip2 unlzma unzstd unxz)
  orvane_fuzz_replay(${name} LIBS orvane_codecs)
endforeach()
# The framing of ZIP's two encryptions.
orvane_fuzz_replay(zipcrypt LIBS orvane_codecs)

# The ZIP directory reader, through the whole open path.
orvane_fuzz_replay(listzip LIBS orvane_catalogue)

# The ARJ, LZH, ARC, TAR and gzip/compress readers, the compress decoder and
# the Microsoft-compress layer.
foreach(name listarj listlzh listarc listtar)
  orvane_fuzz_replay(${name} LIBS orvane_catalogue)
endforeach()
# The TAR inside a gzip file is decompressed by the unzip engine.
orvane_fuzz_replay(listgz LIBS orvane_catalogue orvane_operations)
orvane_fuzz_replay(unlzw LIBS orvane_codecs)
orvane_fuzz_replay(arcmethods LIBS orvane_codecs)
orvane_fuzz_replay(lzexpand LIBS orvane_codecs orvane_platform)

# The unzip engine through UNZIP.
orvane_fuzz_replay(unzip LIBS orvane-engine orvane_engine_api)

# The zip engine given any old archive.
orvane_fuzz_replay(zipold LIBS orvane_zip_engine)

# Message texts with long and odd names.
orvane_fuzz_replay(messages LIBS orvane_platform)

# The program-file header read.
orvane_fuzz_replay(program_header LIBS orvane_formats)
