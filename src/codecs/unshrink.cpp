// Unshrink (ZIP method 1): LZW with codes of 9 to 13 bits, least significant
// bit first. Code 256 announces a control code: 1 widens the codes by one
// bit, 2 is a partial clear, which frees every code that is not the prefix
// of another code. Free codes are handed out lowest first.
//
// The compressor inserts the entry "previous string + first byte of this
// one" even right after a partial clear that freed the previous code, so an
// entry may point at a free code, or at itself. The compressor never emits
// such codes; the decoder keeps them (they count as prefixes at the next
// clear, as they do for the compressor) and refuses to expand one. Every
// chain walk is bounded by the table size, so a hostile stream cannot loop.
#include "codecs/unshrink.h"

#include "codecs/legacy_io.h"

#include <array>
#include <memory>

namespace orvane::codecs {

namespace {

constexpr unsigned kFirstCode = 257;
constexpr unsigned kCodes = 8192;       // 13 bits
constexpr unsigned kMaxCodeSize = 13;
constexpr std::uint16_t kFree = 0xFFFF;

struct Table {
    std::array<std::uint16_t, kCodes> prefix;  // kFree for a free code
    std::array<std::uint8_t, kCodes> suffix;
    std::array<std::uint16_t, kCodes> queue;   // free codes, ascending
    unsigned queueNext = 0;
    unsigned queueSize = 0;

    void init() {
        prefix.fill(kFree);
        queueSize = 0;
        for (unsigned c = kFirstCode; c < kCodes; ++c) queue[queueSize++] = static_cast<std::uint16_t>(c);
        queueNext = 0;
    }
    unsigned nextFree() const { return queueNext < queueSize ? queue[queueNext] : kCodes; }

    // Pushes the string of `code` onto `stack` after its `len` bytes, last
    // byte first, and returns its first byte; -1 when the chain meets a free
    // code or would outgrow the stack, which only damage can make it do.
    int expand(unsigned code, std::array<std::uint8_t, kCodes>& stack, unsigned& len) const {
        while (code >= kFirstCode) {
            if (prefix[code] == kFree || len == kCodes) return -1;
            stack[len++] = suffix[code];
            code = prefix[code];
        }
        if (len == kCodes) return -1;
        stack[len++] = static_cast<std::uint8_t>(code);
        return static_cast<int>(code);
    }

    void partialClear() {
        std::array<bool, kCodes> isPrefix{};
        for (unsigned c = kFirstCode; c < kCodes; ++c)
            if (prefix[c] != kFree) isPrefix[prefix[c]] = true;
        queueSize = 0;
        for (unsigned c = kFirstCode; c < kCodes; ++c) {
            if (isPrefix[c]) continue;
            prefix[c] = kFree;
            queue[queueSize++] = static_cast<std::uint16_t>(c);
        }
        queueNext = 0;
    }
};

}  // namespace

Status Unshrink(ByteSource& source, ByteSink& sink, std::uint64_t outputLimit, DecodeResult* result) {
    legacy::BitInput in(source);
    legacy::HistoryOutput out(sink, outputLimit);
    auto table = std::make_unique<Table>();
    table->init();
    std::array<std::uint8_t, kCodes> stack;

    unsigned codeSize = 9;
    int prev = -1;              // previous code, -1 before the first
    std::uint8_t prevFirst = 0; // first byte of the previous string
    Status st = Status::Ok;
    while (in.has(codeSize)) {
        const unsigned code = in.take(codeSize);
        if (code == 256) {
            if (!in.has(codeSize)) {
                st = Status::Truncated;
                break;
            }
            const unsigned control = in.take(codeSize);
            if (control == 1 && codeSize < kMaxCodeSize) {
                ++codeSize;
            } else if (control == 2) {
                table->partialClear();
            } else {
                st = Status::DataError;
                break;
            }
            continue;
        }
        if (prev < 0) {
            // The first code is a literal byte.
            if (code > 255) {
                st = Status::DataError;
                break;
            }
            if (out.room() < 1) {
                st = Status::OutputLimit;
                break;
            }
            out.put(static_cast<std::uint8_t>(code));
            prev = static_cast<int>(code);
            prevFirst = static_cast<std::uint8_t>(code);
            continue;
        }

        // The code about to be defined stands for the previous string plus
        // its own first byte; any other free code is damage.
        const unsigned newCode = table->nextFree();
        const bool pending = code >= kFirstCode && table->prefix[code] == kFree;
        if (pending && code != newCode) {
            st = Status::DataError;
            break;
        }
        std::uint8_t first = prevFirst;
        unsigned len = 0;
        if (!pending) {
            // Expand now (the new entry cannot be in this chain: it is free).
            const int root = table->expand(code, stack, len);
            if (root < 0) {
                st = Status::DataError;
                break;
            }
            first = static_cast<std::uint8_t>(root);
        }
        if (newCode < kCodes) {
            table->prefix[newCode] = static_cast<std::uint16_t>(prev);
            table->suffix[newCode] = first;
            ++table->queueNext;
        }
        if (pending && table->expand(code, stack, len) < 0) {
            st = Status::DataError;
            break;
        }
        if (out.room() < len) {
            st = Status::OutputLimit;
            break;
        }
        while (len) out.put(stack[--len]);
        prev = static_cast<int>(code);
        prevFirst = first;
    }
    return legacy::Finish(st, in, out, result);
}

}  // namespace orvane::codecs
