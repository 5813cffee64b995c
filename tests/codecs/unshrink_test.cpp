// Unshrink's partial clear and its odd corners. A small shrinker below
// follows the same rules as PKZIP's (clear when the table is full, then
// insert "previous + byte" at the lowest freed code), so long inputs
// exercise many clears; hand-built streams pin the exact code reuse.
#include "codecs/memio.h"
#include "codecs/unshrink.h"

#include "methods_support.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace orvane::codecs {
namespace {

using testing::Bytes;

class CodeWriter {
public:
    void put(unsigned code, unsigned size) {
        for (unsigned i = 0; i < size; ++i) {
            if (count_ % 8 == 0) bytes.push_back(0);
            if ((code >> i) & 1) bytes.back() |= static_cast<std::uint8_t>(1u << (count_ % 8));
            ++count_;
        }
    }
    Bytes bytes;

private:
    std::size_t count_ = 0;
};

struct Shrunk {
    Bytes data;
    int clears = 0;
};

Shrunk Shrink(const Bytes& in) {
    constexpr unsigned kCodes = 8192, kFree = 0xFFFF;
    std::vector<unsigned> prefix(kCodes, kFree);
    std::vector<std::uint8_t> suffix(kCodes, 0);
    std::map<std::pair<unsigned, unsigned>, unsigned> dict;
    std::vector<unsigned> queue;
    std::size_t qnext = 0;
    for (unsigned c = 257; c < kCodes; ++c) queue.push_back(c);
    CodeWriter w;
    unsigned size = 9;
    Shrunk out;
    auto emit = [&](unsigned code) {
        while (code >= (1u << size)) {
            w.put(256, size);
            w.put(1, size);
            ++size;
        }
        w.put(code, size);
    };
    if (in.empty()) return out;
    unsigned cur = in[0];
    for (std::size_t i = 1; i < in.size(); ++i) {
        const auto key = std::make_pair(cur, unsigned{in[i]});
        if (auto it = dict.find(key); it != dict.end()) {
            cur = it->second;
            continue;
        }
        emit(cur);
        if (qnext == queue.size()) {
            w.put(256, size);
            w.put(2, size);
            ++out.clears;
            std::vector<bool> isPrefix(kCodes, false);
            for (unsigned c = 257; c < kCodes; ++c)
                if (prefix[c] != kFree) isPrefix[prefix[c]] = true;
            queue.clear();
            qnext = 0;
            for (unsigned c = 257; c < kCodes; ++c) {
                if (isPrefix[c]) continue;
                if (prefix[c] != kFree) dict.erase({prefix[c], suffix[c]});
                prefix[c] = kFree;
                queue.push_back(c);
            }
        }
        if (qnext < queue.size()) {
            const unsigned code = queue[qnext++];
            prefix[code] = cur;
            suffix[code] = in[i];
            dict[key] = code;
        }
        cur = in[i];
    }
    emit(cur);
    out.data = std::move(w.bytes);
    return out;
}

Bytes Unshrunk(const Bytes& data, Status expected = Status::Ok, std::uint64_t limit = 1u << 26) {
    SpanSource src(data);
    VectorSink out;
    EXPECT_EQ(Unshrink(src, out, limit, nullptr), expected);
    return out.bytes;
}

TEST(Unshrink, RoundTripsThroughManyPartialClears) {
    std::mt19937 rng(5);
    const Bytes inputs[] = {
        testing::RandomInput(300000, 2),                        // the table fills every few KB
        testing::TextInput(400000, 3),
        Bytes(200000, 'x'),                                     // a run ties up codes, PKZIP-style
        testing::BinaryInput(300000, 4),
    };
    for (const auto& input : inputs) {
        const Shrunk s = Shrink(input);
        EXPECT_TRUE(Unshrunk(s.data) == input);
        if (&input != &inputs[2]) {
            EXPECT_GT(s.clears, 0);
        }
    }
    // Small alphabets make long chains and many KwKwK codes.
    Bytes ab(500000);
    for (auto& b : ab) b = static_cast<std::uint8_t>('a' + rng() % 3);
    const Shrunk s = Shrink(ab);
    EXPECT_GT(s.clears, 0);
    EXPECT_TRUE(Unshrunk(s.data) == ab);
}

TEST(Unshrink, PartialClearReusesTheLowestFreedCodeAndRefusesACycle) {
    CodeWriter w;
    for (unsigned c : {97u, 98u, 99u, 257u}) w.put(c, 9);   // a b c "ab": defines 257 ab, 258 bc, 259 ca
    w.put(256, 9);
    w.put(2, 9);                                           // none is a prefix: all three are freed
    w.put(100, 9);   // d: defines the lowest free code, 257, as (257, 'd'): itself
    w.put(258, 9);   // the code being defined next: "d" + "d"
    EXPECT_EQ(Unshrunk(w.bytes), (Bytes{'a', 'b', 'c', 'a', 'b', 'd', 'd', 'd'}));
    w.put(257, 9);   // the self-referencing code is never valid to expand
    EXPECT_EQ(Unshrunk(w.bytes, Status::DataError), (Bytes{'a', 'b', 'c', 'a', 'b', 'd', 'd', 'd'}));
}

TEST(Unshrink, PartialClearKeepsPrefixes) {
    CodeWriter w;
    // a b "ab" "aba": 257 ab, 258 ba, 259 (257,'a') = aba -> 257 is a prefix.
    for (unsigned c : {97u, 98u, 257u, 259u}) w.put(c, 9);
    w.put(256, 9);
    w.put(2, 9);      // frees 258 and 259 (leaves); 257 stays
    w.put(257, 9);    // still "ab"; defines 258 = (259, 'a'), an orphan
    w.put(99, 9);     // c; defines 259 = (257, 'c') = "abc"
    w.put(259, 9);    // "abc"
    EXPECT_EQ(Unshrunk(w.bytes), (Bytes{'a', 'b', 'a', 'b', 'a', 'b', 'a', 'a', 'b', 'c', 'a', 'b', 'c'}));
}

TEST(Unshrink, DamagedStreams) {
    auto stream = [](std::initializer_list<unsigned> codes) {
        CodeWriter w;
        for (unsigned c : codes) w.put(c, 9);
        return w.bytes;
    };
    Unshrunk(stream({300}), Status::DataError);              // first code not a literal
    Unshrunk(stream({97, 300}), Status::DataError);          // a free code that is not next
    Unshrunk(stream({97, 256, 3}), Status::DataError);       // unknown control code
    // Widening past 13 bits.
    CodeWriter w;
    w.put(97, 9);
    for (unsigned size = 9; size < 13; ++size) {
        w.put(256, size);
        w.put(1, size);
    }
    w.put(256, 13);
    w.put(1, 13);
    Unshrunk(w.bytes, Status::DataError);
    // Output limit: a run of codes that expands past it.
    const Shrunk s = Shrink(Bytes(100000, 'q'));
    const Bytes part = Unshrunk(s.data, Status::OutputLimit, 5000);
    EXPECT_LE(part.size(), 5000u);
    // Empty input decodes to nothing.
    EXPECT_TRUE(Unshrunk({}).empty());
}

TEST(Unshrink, RandomDataNeverCrashes) {
    std::mt19937 rng(77);
    for (int trial = 0; trial < 2000; ++trial) {
        Bytes junk(rng() % 3000);
        for (auto& b : junk) b = static_cast<std::uint8_t>(rng());
        SpanSource src(junk);
        CountingSink out;
        Unshrink(src, out, 1u << 20, nullptr);
        EXPECT_LE(out.count, 1u << 20);
    }
}

}  // namespace
}  // namespace orvane::codecs
