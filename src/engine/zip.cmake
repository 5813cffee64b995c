# The zip engine. Its sources go into the engine library; the same sources
# also make orvane_zip_engine, a static library for the tests, which reach
# the engine's test seams there (the shared library hides everything but
# UNZIP and ZIP).
set(ORVANE_ZIP_SOURCES
  zip.cpp
  zipread.cpp
  zipcollect.cpp
  zipmatch.cpp
  zipname.cpp
  zipfile.cpp
  zipcompress.cpp
  zipwrite.cpp
  ziprecords.cpp
  zipreplace.cpp
  zipmove.cpp
)
list(TRANSFORM ORVANE_ZIP_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
target_sources(orvane-engine PRIVATE ${ORVANE_ZIP_SOURCES})
target_link_libraries(orvane-engine PRIVATE orvane_methods orvane_catalogue)

add_library(orvane_zip_engine STATIC ${ORVANE_ZIP_SOURCES})
orvane_target(orvane_zip_engine)
target_link_libraries(orvane_zip_engine PUBLIC orvane_engine_frame orvane_engine_api orvane_methods orvane_catalogue)

# The confidence test ("/TEST", orvane-cli selftest): both engines through
# their adapters.
add_library(orvane_selftest STATIC ${CMAKE_CURRENT_LIST_DIR}/test.cpp)
orvane_target(orvane_selftest)
target_link_libraries(orvane_selftest PUBLIC orvane_adapters orvane_catalogue orvane_platform)
