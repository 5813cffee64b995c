// Deflate64: the codes where it differs from deflate, and its entry points.
// Everything else is inflate's (inflate.cpp instantiates its decoder for
// this format).
#include "codecs/deflate64.h"

#include "codecs/inflate_internal.h"

namespace orvane::codecs {

namespace inflate_detail {

bool Deflate64Symbol(TableKind kind, unsigned sym, unsigned len, std::uint32_t& entry) {
    // Length symbol 285: 3 plus 16 extra bits (deflate's is 258, no extra).
    if (kind == TableKind::LitLen64 && sym == 285) {
        entry = TableEntry(3, len, 16, 0);
        return true;
    }
    // Distance symbols 30 and 31: 32,769 and 49,153 plus 14 extra bits.
    if (kind == TableKind::Dist64 && (sym == 30 || sym == 31)) {
        entry = TableEntry(sym == 30 ? 32769 : 49153, len, 14, 0);
        return true;
    }
    return false;
}

}  // namespace inflate_detail

Status Inflate64(Inflater& inflater, ByteSource& in, ByteSink& out, std::uint64_t outputLimit,
                 DecodeResult* result) {
    return inflater.runDeflate64(in, out, outputLimit, result);
}

Status Inflate64(ByteSource& in, ByteSink& out, std::uint64_t outputLimit, DecodeResult* result) {
    Inflater inflater;
    return inflater.runDeflate64(in, out, outputLimit, result);
}

}  // namespace orvane::codecs
