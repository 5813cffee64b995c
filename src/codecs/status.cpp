/*
 * Maps each Status the switch lists to a fixed English phrase, a string literal the caller must
 * not free.
 */
#include "codecs/codecs.h"

namespace orvane::codecs {

const char* StatusName(Status status) {
    switch (status) {
        case Status::Ok: return "ok";
        case Status::DataError: return "invalid compressed data";
        case Status::Truncated: return "compressed data ends early";
        case Status::OutputLimit: return "output larger than announced";
        case Status::SinkError: return "output refused";
        case Status::NoMemory: return "out of memory";
        case Status::BadLevel: return "bad pack level";
    }
    // Reached only by a value that no case above lists.
    return "unknown status";
}

}  // namespace orvane::codecs
