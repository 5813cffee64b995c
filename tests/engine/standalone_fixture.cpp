// A library that does what the engine library must not: it links glib and
// carries a private copy of the program's services. The standalone check
// must refuse it, or it would refuse nothing.
#include <glib.h>

#include <string_view>

#include "platform/misc.h"

extern "C" __attribute__((visibility("default"))) int UNZIP(const char* text) {
    orvane::TraceLine(std::string_view(text));
    return g_utf8_validate(text, -1, nullptr) && orvane::Services().busy ? 1 : 0;
}
