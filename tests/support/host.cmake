# The recording engine host.
target_sources(orvane_testsupport PRIVATE ${CMAKE_CURRENT_LIST_DIR}/recording_host.cpp)
target_link_libraries(orvane_testsupport PUBLIC orvane_engine_api)
