# The zip engine's sources, added to the engine library.
if(NOT TARGET orvane-engine)
  # Until the run frame provides the library, the engine builds one of its own.
  add_library(orvane-engine SHARED)
  orvane_target(orvane-engine)
endif()
target_sources(orvane-engine PRIVATE
  zip.cpp
  zipctx.cpp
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
  zipmethod_standin.cpp
)
target_link_libraries(orvane-engine PRIVATE orvane_catalogue ZLIB::ZLIB)
