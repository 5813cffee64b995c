// Builds small ZIP files byte by byte for tests that need a field set to
// something no archiver writes on purpose (disk numbers, attributes,
// methods, markers). Member data is stored as given; CRCs are not needed by
// the directory reader and are left 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::testing {

struct ZipMember {
    std::string name;
    std::string data;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint8_t host = 0;               // high byte of "version made by"
    std::uint32_t external_attributes = 0;
    std::uint16_t start_disk = 0;
    std::uint16_t dos_time = 0x3C00;     // 07:32:00
    std::uint16_t dos_date = 0x2A43;     // 2001-02-03
    std::string extra;                   // central header extra field
    std::uint32_t size_override = 0;     // nonzero: stored as both sizes
    bool override_sizes = false;
    std::uint32_t offset_override = 0;
    bool override_offset = false;
};

struct ZipLayout {
    std::string prefix;                  // bytes in front (a self-extractor stub)
    std::string first_bytes;             // replaces the start of the file (after the prefix)
    std::uint16_t this_disk = 0;
    std::uint16_t start_disk = 0;
    bool override_total = false;
    std::uint16_t total_entries = 0;
    std::string comment;
    bool zip64_locator = false;          // a ZIP64 end locator before the end record
    bool offsets_include_prefix = false; // as "zip -A" adjusts them
};

inline void Put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

inline std::string BuildZip(const std::vector<ZipMember>& members, const ZipLayout& layout = {}) {
    std::string body = layout.first_bytes;
    std::vector<std::uint32_t> offsets;
    for (const ZipMember& m : members) {
        std::uint32_t offset = static_cast<std::uint32_t>(body.size());
        if (layout.offsets_include_prefix) offset += static_cast<std::uint32_t>(layout.prefix.size());
        offsets.push_back(m.override_offset ? m.offset_override : offset);
        Put32(body, 0x04034B50);
        Put16(body, 20);
        Put16(body, m.flags);
        Put16(body, m.method);
        Put16(body, m.dos_time);
        Put16(body, m.dos_date);
        Put32(body, 0);
        Put32(body, static_cast<std::uint32_t>(m.data.size()));
        Put32(body, static_cast<std::uint32_t>(m.data.size()));
        Put16(body, static_cast<std::uint32_t>(m.name.size()));
        Put16(body, 0);
        body += m.name;
        body += m.data;
    }
    std::uint32_t directoryOffset = static_cast<std::uint32_t>(body.size());
    if (layout.offsets_include_prefix) directoryOffset += static_cast<std::uint32_t>(layout.prefix.size());
    std::string directory;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const ZipMember& m = members[i];
        const std::uint32_t size = m.override_sizes ? m.size_override : static_cast<std::uint32_t>(m.data.size());
        Put32(directory, 0x02014B50);
        Put16(directory, (static_cast<std::uint32_t>(m.host) << 8) | 20);
        Put16(directory, 20);
        Put16(directory, m.flags);
        Put16(directory, m.method);
        Put16(directory, m.dos_time);
        Put16(directory, m.dos_date);
        Put32(directory, 0);
        Put32(directory, size);
        Put32(directory, size);
        Put16(directory, static_cast<std::uint32_t>(m.name.size()));
        Put16(directory, static_cast<std::uint32_t>(m.extra.size()));
        Put16(directory, 0);
        Put16(directory, m.start_disk);
        Put16(directory, 0);
        Put32(directory, m.external_attributes);
        Put32(directory, offsets[i]);
        directory += m.name;
        directory += m.extra;
    }
    body += directory;
    if (layout.zip64_locator) {
        Put32(body, 0x07064B50);
        Put32(body, 0);
        Put32(body, 0);
        Put32(body, 0);
        Put32(body, 1);
    }
    const auto count = static_cast<std::uint16_t>(members.size());
    Put32(body, 0x06054B50);
    Put16(body, layout.this_disk);
    Put16(body, layout.start_disk);
    Put16(body, count);
    Put16(body, layout.override_total ? layout.total_entries : count);
    Put32(body, static_cast<std::uint32_t>(directory.size()));
    Put32(body, directoryOffset);
    Put16(body, static_cast<std::uint32_t>(layout.comment.size()));
    body += layout.comment;
    return layout.prefix + body;
}

}  // namespace orvane::testing
