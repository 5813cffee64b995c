# orvane-engine and orvane_adapters.
#
#   orvane_engine_api    name lists and the host bridge: what every caller of
#                        the engines (and the test host) links
#   orvane_engine_frame  the run frame the engines share, hidden inside the
#                        shared library; tests link it to drive the frame
#   orvane-engine        liborvane-engine.so: UNZIP and ZIP and nothing else
#                        exported; the engines add their sources to it
#   orvane_adapters      RunUnzipEngine, RunZipEngine and the standard host

add_library(orvane_engine_api STATIC namelist.cpp ihost.cpp)
orvane_target(orvane_engine_api)

add_library(orvane_engine_frame STATIC frame.cpp)
orvane_target(orvane_engine_frame)
set_target_properties(orvane_engine_frame PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(orvane-engine SHARED entry.cpp)
orvane_target(orvane-engine)
set_target_properties(orvane-engine PROPERTIES
  C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/engine.map)
target_compile_definitions(orvane-engine PRIVATE ORVANE_ENGINE_BUILD)
target_link_libraries(orvane-engine PRIVATE orvane_engine_frame)
if(TARGET orvane_methods)
  target_link_libraries(orvane-engine PRIVATE orvane_methods)
endif()
# Only the two entry points leave the library, whatever static libraries
# the engines link.
target_link_options(orvane-engine PRIVATE
  -Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/engine.map -Wl,--exclude-libs,ALL)
if(NOT ORVANE_SANITIZE AND NOT ORVANE_FUZZ)
  target_link_options(orvane-engine PRIVATE -Wl,--no-undefined)
endif()

# A build without one of the engines gets a body that refuses every request
# with a message, never a pretended success. The engines name their sources
# unzip*.cpp and zip*.cpp; the check runs once the whole directory is read.
function(orvane_engine_placeholders)
  get_target_property(sources orvane-engine SOURCES)
  set(unzip_found OFF)
  set(zip_found OFF)
  foreach(source IN LISTS sources)
    get_filename_component(name "${source}" NAME)
    if(name MATCHES "^unzip.*\\.cpp$")
      set(unzip_found ON)
    elseif(name MATCHES "^zip.*\\.cpp$")
      set(zip_found ON)
    endif()
  endforeach()
  if(NOT unzip_found)
    target_sources(orvane-engine PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/nounzip.cpp)
  endif()
  if(NOT zip_found)
    target_sources(orvane-engine PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/nozip.cpp)
  endif()
  set_property(GLOBAL PROPERTY ORVANE_UNZIP_ENGINE ${unzip_found})
  set_property(GLOBAL PROPERTY ORVANE_ZIP_ENGINE ${zip_found})
endfunction()
cmake_language(DEFER CALL orvane_engine_placeholders)

add_library(orvane_adapters STATIC iengine.cpp istdhost.cpp iunzip.cpp izip.cpp)
orvane_target(orvane_adapters)
target_link_libraries(orvane_adapters PUBLIC orvane_engine_api orvane-engine orvane_platform)
foreach(dependency orvane_catalogue orvane_settings)
  if(TARGET ${dependency})
    target_link_libraries(orvane_adapters PUBLIC ${dependency})
  endif()
endforeach()
