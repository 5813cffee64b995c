// The rows of tests/data/MANIFEST.tsv: what other tools found in each
// fixture archive.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/testdata.h"

namespace orvane::testing {

struct ManifestRow {
    std::string archive;   // relative to tests/data
    std::string kind;
    std::string member;
    std::string size;      // decimal, or "-"
    std::string packed;
    std::string mtime;     // "YYYY-MM-DD HH:MM:SS", or "-"
    bool encrypted = false;
    std::string method;    // as the manifest names it: "deflate(8)", "-lh5-", ...
};

inline std::vector<ManifestRow> ReadManifest() {
    std::vector<ManifestRow> rows;
    std::ifstream in(DataPath("MANIFEST.tsv"));
    std::string line;
    std::getline(in, line);   // column names
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) f.push_back(field);
        if (f.size() < 9) continue;
        rows.push_back({f[0], f[1], f[2], f[3], f[4], f[7], f[8] == "yes", f[5]});
    }
    return rows;
}

// The files (not directories) of each archive, in the manifest's order.
inline std::map<std::string, std::vector<ManifestRow>> ManifestFilesByArchive(const std::string& kind) {
    std::map<std::string, std::vector<ManifestRow>> out;
    for (ManifestRow& r : ReadManifest()) {
        if (r.kind != kind) continue;
        auto& list = out[r.archive];
        if (r.size == "-") continue;   // an archive with nothing to list
        if (!r.member.empty() && r.member.back() == '/') continue;
        list.push_back(std::move(r));
    }
    return out;
}

// The ZIP fixtures of the manifest that are refused with a message rather
// than listed (which message, the reader's tests say): ZIP64, and the damaged
// ones without a usable directory.
inline const std::set<std::string>& RefusedZipFixtures() {
    static const std::set<std::string> refused = {"bad/zip-bad-cd-offset.zip",
                                                  "bad/zip-spanmarker-no-eocd.zip", "bad/zip-tiny-17.zip",
                                                  "bad/zip-truncated.zip"};
    return refused;
}

// DOS date and time as the manifest writes them.
inline std::string DosDateTimeText(std::uint32_t dt) {
    const unsigned d = dt >> 16, t = dt & 0xFFFF;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + (d >> 9), (d >> 5) & 15, d & 31, t >> 11,
                  (t >> 5) & 63, (t & 31) * 2);
    return buf;
}

}  // namespace orvane::testing
