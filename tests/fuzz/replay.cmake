# The fuzz corpora, replayed as tests in the normal and sanitizer builds:
# every fuzz target of fuzz/ (declared there with orvane_fuzzer() in a
# <name>.cmake) is built once more with a plain driver instead of libFuzzer,
# and its test runs each saved input of fuzz/corpus/<name>/ through the
# entry point. The fuzz build (ORVANE_FUZZ) runs the real fuzzers instead.
if(ORVANE_FUZZ)
  return()
endif()

set(ORVANE_FUZZ_DIR ${CMAKE_SOURCE_DIR}/fuzz)
set(ORVANE_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/replay_main.cpp)

# orvane_fuzzer(<name> <sources>...) as the replay sees it: the target has the
# fuzz target's name, so the link lines of <name>.cmake apply to it as they are.
function(orvane_fuzzer name)
  set(sources)
  foreach(source ${ARGN})
    if(IS_ABSOLUTE ${source})
      list(APPEND sources ${source})
    else()
      list(APPEND sources ${ORVANE_FUZZ_DIR}/${source})
    endif()
  endforeach()
  add_executable(fuzz_${name} ${sources} ${ORVANE_REPLAY_MAIN})
  orvane_target(fuzz_${name})
  add_test(NAME FuzzReplay.${name} COMMAND fuzz_${name} ${ORVANE_FUZZ_DIR}/corpus/${name})
endfunction()

file(GLOB ORVANE_FUZZ_LISTS CONFIGURE_DEPENDS ${ORVANE_FUZZ_DIR}/*.cmake)
foreach(list ${ORVANE_FUZZ_LISTS})
  include(${list})
endforeach()
