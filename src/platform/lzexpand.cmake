# Microsoft-compress expansion (SZDD, KWAJ) through libmspack.
target_sources(orvane_platform PRIVATE lzexpand.cpp)
target_link_libraries(orvane_platform PRIVATE PkgConfig::MSPACK)
