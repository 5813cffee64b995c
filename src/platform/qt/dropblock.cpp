#include "platform/qt/dropblock.h"

#include "catalogue/fileid.h"
#include "formats/littleendian.h"

namespace orvane {

std::optional<std::vector<std::uint8_t>> BuildDropBlock(const DropBlock& block) {
    std::vector<std::uint8_t> out(kDropHeaderSize, 0);
    StoreLe32(out.data(), static_cast<std::uint32_t>(kDropHeaderSize));
    StoreLe32(out.data() + 4, static_cast<std::uint32_t>(block.x));
    StoreLe32(out.data() + 8, static_cast<std::uint32_t>(block.y));
    StoreLe32(out.data() + 12, block.nonClient ? 1u : 0u);
    StoreLe32(out.data() + 16, 0);
    for (const std::string& name : block.names) {
        if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    out.push_back(0);
    return out;
}

std::optional<std::vector<std::uint8_t>> BuildFileDrop(std::string_view path) {
    if (!path.empty() && path.front() == '"' && !(path.size() > 1 && path.back() == '"')) path.remove_prefix(1);
    DropBlock block;
    block.names.emplace_back(path);
    return BuildDropBlock(block);
}

std::optional<DropBlock> ParseDropBlock(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kDropHeaderSize + 1 || bytes.size() > kDropMaxBytes) return std::nullopt;
    const std::uint32_t first = Le32(bytes.data());
    if (first != kDropHeaderSize) return std::nullopt;
    if (Le32(bytes.data() + 16) != 0) return std::nullopt;   // wide-character names are not ours
    DropBlock block;
    block.x = static_cast<std::int32_t>(Le32(bytes.data() + 4));
    block.y = static_cast<std::int32_t>(Le32(bytes.data() + 8));
    block.nonClient = Le32(bytes.data() + 12) != 0;

    std::size_t at = first;
    while (true) {
        if (at >= bytes.size()) return std::nullopt;   // the list never ended
        std::size_t end = at;
        while (end < bytes.size() && bytes[end] != 0) ++end;
        if (end == bytes.size()) return std::nullopt;  // a name without its NUL
        if (end == at) break;                           // the empty name ends the list
        if (block.names.size() == kDropMaxNames) return std::nullopt;
        std::string name(reinterpret_cast<const char*>(bytes.data() + at), end - at);
        if (!IsValidUtf8(name)) return std::nullopt;
        block.names.push_back(std::move(name));
        at = end + 1;
    }
    return block;
}

}  // namespace orvane
