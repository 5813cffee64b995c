#include "platform/texts.h"

#include <algorithm>

#include "platform/msgbox.h"

namespace orvane {
namespace {

const TextEntry* Find(std::span<const TextEntry> table, int number) {
    auto it = std::lower_bound(table.begin(), table.end(), number,
                               [](const TextEntry& e, int n) { return e.number < n; });
    return it != table.end() && it->number == number ? &*it : nullptr;
}

}  // namespace

std::string LoadTextFrom(std::span<const TextEntry> table, int number, bool* found) {
    std::string out;
    *found = false;
    // A chain of pieces is bounded by the table itself: each step moves to a
    // higher number, so a malformed chain ends at the table's end.
    for (;;) {
        const TextEntry* e = Find(table, number);
        if (!e) return out;
        std::string_view t = e->text;
        if (t.empty() || t.front() != '!') {
            out += t;
            *found = true;
            return out;
        }
        out += t.substr(1);
        ++number;
    }
}

std::string LoadText(int number) {
    bool found = false;
    std::string text = LoadTextFrom(TextTable(), number, &found);
    if (!found) InternalError("texts", __LINE__);
    return text;
}

std::string LoadTextOr(int number, std::string_view fallback) {
    bool found = false;
    std::string text = LoadTextFrom(TextTable(), number, &found);
    return found ? text : std::string(fallback);
}

bool HasText(int number) {
    bool found = false;
    LoadTextFrom(TextTable(), number, &found);
    return found;
}

}  // namespace orvane
