# opcost_bench: the engines without the operations, for bench/zip_ops.sh.
add_executable(opcost_bench opcost_bench.cpp)
orvane_target(opcost_bench)
target_link_libraries(opcost_bench PRIVATE orvane-engine orvane_engine_api)   # the name lists are not exported
