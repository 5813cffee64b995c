# The output log of the last archive operation.
target_sources(orvane_platform PRIVATE outlog.cpp)
