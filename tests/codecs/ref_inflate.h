// A plain inflater for the tests: one bit at a time, canonical codes decoded
// by counting, no tables and no speed. It is the yardstick the real decoder
// is compared with on any input, valid or not.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvane::testing {

struct RefInflateResult {
    bool ok = false;
    std::string error;                 // why not, when !ok
    std::vector<std::uint8_t> out;
    std::size_t consumed = 0;          // bytes up to the end of the last block
    std::vector<int> blockTypes;       // 0 stored, 1 fixed, 2 dynamic, in order
    unsigned maxDistance = 0;          // the farthest match back
    std::size_t longestMatches = 0;    // matches of the largest length, 258
};

RefInflateResult RefInflate(std::span<const std::uint8_t> in, std::size_t maxOut = SIZE_MAX);

}  // namespace orvane::testing
