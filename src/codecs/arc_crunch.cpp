// ARC's LZW methods: the hashed 12-bit crunching of methods 5 to 7, and the
// compress-style crunching and squashing of methods 8 and 9.
//
// Methods 5 to 7 use fixed 12-bit codes, written most significant bit
// first (two codes in three bytes). A code is not a count of entries but
// the slot of a 4096-slot table where the string was placed by hashing its
// prefix code and last byte; the 256 single bytes are placed the same way
// at the start, as strings with no prefix. A slot already taken sends the
// string to the end of that slot's chain and on to the first free slot from
// 101 slots past it. The reader rebuilds the same table from the codes, so
// its placement has to be the writer's to the bit: method 5 and 6 hash by
// taking the middle 12 bits of the square of ((prefix + byte) | 0x800),
// summed in 16 bits; method 7 multiplies the sum by 15073 and keeps the low
// 12 bits. A code whose slot is still empty is the string that the previous
// code plus its own first byte makes (the writer used it as it made it).
// Once all 4096 slots hold strings the table stays as it is.
//
// Methods 8 and 9 are the layout of Unix compress with block mode: codes of
// 9 bits up to 12 (8) or 13 (9), code 256 clears the table. Method 8 starts
// with a byte that names the 12 bits. The compress decoder reads them, with
// a flags byte of its own put in front.
#include <array>
#include <memory>
#include <new>

#include "codecs/arc_internal.h"
#include "codecs/unlzw.h"

namespace orvane::codecs::arc {

namespace {

constexpr unsigned kSlots = 4096;
constexpr std::uint16_t kNoPrefix = 0xFFFF;
constexpr unsigned kProbeStep = 101;
constexpr std::uint8_t kBlockMode = 0x80;

struct Slot {
    bool used = false;
    std::uint16_t next = 0;        // the next slot of this hash chain; 0 ends it
    std::uint16_t prefix = kNoPrefix;
    std::uint8_t last = 0;
};

class HashedTable {
public:
    explicit HashedTable(bool newHash) : newHash_(newHash) {
        for (unsigned c = 0; c < 256; ++c) add(kNoPrefix, static_cast<std::uint8_t>(c));
    }
    const Slot& operator[](unsigned code) const { return slots_[code]; }

    void add(std::uint16_t prefix, std::uint8_t last) {
        if (count_ == kSlots) return;
        unsigned at = hash(prefix, last);
        if (slots_[at].used) {
            // Chains only ever link to slots that were free, so they end;
            // the count bounds the walk all the same.
            for (unsigned steps = 0; slots_[at].next != 0 && steps < kSlots; ++steps) at = slots_[at].next;
            unsigned free = (at + kProbeStep) % kSlots;
            while (slots_[free].used) free = (free + 1) % kSlots;   // a free slot exists: count_ < kSlots
            slots_[at].next = static_cast<std::uint16_t>(free);
            at = free;
        }
        Slot& s = slots_[at];
        s.used = true;
        s.next = 0;
        s.prefix = prefix;
        s.last = last;
        ++count_;
    }

private:
    unsigned hash(std::uint16_t prefix, std::uint8_t last) const {
        const std::uint32_t sum = (std::uint32_t{prefix} + last) & 0xFFFF;
        if (newHash_) return (sum * 15073u) & 0xFFF;
        const std::uint64_t key = sum | 0x0800;
        return static_cast<unsigned>((key * key) >> 6) & 0xFFF;
    }

    bool newHash_;
    std::array<Slot, kSlots> slots_{};
    unsigned count_ = 0;
};

// 12-bit codes, most significant bit first; a last partial code is padding.
class CodeInput {
public:
    explicit CodeInput(ByteSource& in) : in_(in) {}
    bool get(unsigned& code) {
        while (count_ < 12) {
            if (pos_ == len_) {
                len_ = in_.read(buf_.data(), buf_.size());
                pos_ = 0;
                consumed_ += len_;
                if (len_ == 0) return false;
            }
            bits_ = (bits_ << 8) | buf_[pos_++];
            count_ += 8;
        }
        count_ -= 12;
        code = (bits_ >> count_) & 0xFFF;
        return true;
    }
    std::uint64_t consumed() const { return consumed_; }

private:
    ByteSource& in_;
    std::array<std::uint8_t, 8192> buf_;
    std::size_t pos_ = 0, len_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint32_t bits_ = 0;
    unsigned count_ = 0;
};

// The flags byte of compress, then the member's data.
class PrefixedSource final : public ByteSource {
public:
    PrefixedSource(std::uint8_t first, ByteSource& rest) : first_(first), rest_(rest) {}
    std::size_t read(std::uint8_t* buf, std::size_t n) override {
        if (n == 0) return 0;
        if (!given_) {
            given_ = true;
            buf[0] = first_;
            return 1;
        }
        return rest_.read(buf, n);
    }

private:
    std::uint8_t first_;
    ByteSource& rest_;
    bool given_ = false;
};

}  // namespace

Status UncrunchHashed(ByteSource& source, ByteSink& stage, bool newHash, std::uint64_t& consumed) {
    std::unique_ptr<HashedTable> table(new (std::nothrow) HashedTable(newHash));
    // The longest string is one byte per slot, and one more for a code not yet in the table.
    std::unique_ptr<std::array<std::uint8_t, kSlots + 1>> strings(new (std::nothrow) std::array<std::uint8_t, kSlots + 1>);
    if (!table || !strings) return Status::NoMemory;
    CodeInput in(source);
    auto done = [&](Status st) {
        consumed = in.consumed();
        return st;
    };

    unsigned code = 0;
    if (!in.get(code)) return done(Status::Ok);   // no codes: an empty file
    const HashedTable& t = *table;
    if (!t[code].used || t[code].prefix != kNoPrefix) return done(Status::DataError);
    std::uint8_t first = t[code].last;   // the first byte of the last string
    if (!stage.write(&first, 1)) return done(Status::SinkError);
    unsigned previous = code;

    while (in.get(code)) {
        const unsigned received = code;
        bool unknown = false;
        const std::uint8_t previousFirst = first;
        if (!t[code].used) {
            unknown = true;
            code = previous;
        }
        // The string is found last byte first: it is laid down from the end
        // of the buffer towards its start, then written in one piece.
        std::array<std::uint8_t, kSlots + 1>& buf = *strings;
        std::size_t at = buf.size();
        if (unknown) buf[--at] = previousFirst;
        while (t[code].prefix != kNoPrefix) {
            if (at == 1 || t[code].prefix >= kSlots) return done(Status::DataError);
            buf[--at] = t[code].last;
            code = t[code].prefix;
        }
        first = t[code].last;
        buf[--at] = first;
        if (!stage.write(&buf[at], buf.size() - at)) return done(Status::SinkError);
        table->add(static_cast<std::uint16_t>(previous), first);
        previous = received;
    }
    return done(Status::Ok);
}

Status UncrunchCompress(ByteSource& source, ByteSink& stage, int bits, bool leadingBitsByte, std::uint64_t& consumed) {
    consumed = 0;
    if (leadingBitsByte) {
        std::uint8_t b = 0;
        if (source.read(&b, 1) != 1) return Status::Truncated;
        consumed = 1;
        if (b != bits) return Status::DataError;
    }
    PrefixedSource in(static_cast<std::uint8_t>(kBlockMode | bits), source);
    UnlzwResult r;
    Status st = Unlzw(in, stage, UINT64_MAX, &r);
    if (r.consumed > 0) consumed += r.consumed - 1;
    return st;
}

}  // namespace orvane::codecs::arc
