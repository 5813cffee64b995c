# Message texts with long and odd names: the shortening rule, the escaping,
# the formatter and the message-box normalisation.
orvane_fuzzer(messages messages.cpp)
target_link_libraries(fuzz_messages PRIVATE orvane_platform)
