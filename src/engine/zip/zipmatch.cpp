// DOS wildcard matching, as the zip engine matches member names and the
// files of a directory listing: name and extension are matched apart, so
// "*.*" matches every name and "*" only names without an extension. Case is
// kept: names on this platform are case-sensitive. A literal name (the
// request's exact mode) is compared as it is.
#include <string_view>

#include "engine/zip/zipentry.h"

namespace orvane::zip {

namespace {

// "*" any run, "?" any one character, "\" makes the next one literal.
bool MatchPart(std::string_view p, std::string_view s) {
    std::size_t pi = 0, si = 0;
    std::size_t starP = std::string_view::npos, starS = 0;
    while (si < s.size()) {
        if (pi < p.size()) {
            char c = p[pi];
            if (c == '*') {
                starP = ++pi;
                starS = si;
                continue;
            }
            if (c == '?') {
                ++pi;
                ++si;
                continue;
            }
            if (c == '\\' && pi + 1 < p.size()) c = p[++pi];
            if (c == s[si]) {
                ++pi;
                ++si;
                continue;
            }
        }
        if (starP == std::string_view::npos) return false;
        pi = starP;
        si = ++starS;
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

void SplitAtLastDot(std::string_view s, std::string_view& name, std::string_view& ext) {
    std::size_t dot = s.rfind('.');
    if (dot == std::string_view::npos) {
        name = s;
        ext = {};
    } else {
        name = s.substr(0, dot);
        ext = s.substr(dot + 1);
    }
}

}  // namespace

bool HasWildcards(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

bool DosMatch(std::string_view pattern, std::string_view name) {
    bool patternDot = !pattern.empty() && pattern.back() == '.';
    bool nameDot = !name.empty() && name.back() == '.';
    if (!HasWildcards(pattern) && !patternDot && !nameDot) return pattern == name;
    std::string_view pn, pe, sn, se;
    SplitAtLastDot(pattern, pn, pe);
    SplitAtLastDot(name, sn, se);
    return MatchPart(pn, sn) && MatchPart(pe, se);
}

bool NamesMember(std::string_view name, const Entry& member) {
    // The stored bytes count as well: a member stored with "\" between its
    // directories, or in a code page, can be named by exactly those bytes.
    return name == member.name || name == member.rawName;
}

}  // namespace orvane::zip
