#include "support/zip_builder.h"

#include <zlib.h>

#include <stdexcept>

namespace orvane::testing {

namespace {

void Put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
void Put64(std::string& s, std::uint64_t v) {
    Put32(s, static_cast<std::uint32_t>(v));
    Put32(s, static_cast<std::uint32_t>(v >> 32));
}

}  // namespace

std::string Deflate(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
    std::string out(deflateBound(&z, data.size()) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string BuildZip(const std::vector<BuildMember>& members, const std::string& prefix) {
    std::string out = prefix, central;
    for (const BuildMember& m : members) {
        std::string packed = m.packed ? *m.packed : m.method == 8 ? Deflate(m.data) : m.data;
        std::uint32_t crc = m.crc ? *m.crc
                                  : static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(m.data.data()),
                                                                     static_cast<uInt>(m.data.size())));
        std::uint64_t size = m.size ? *m.size : m.data.size();
        bool desc = m.descriptor != BuildMember::Descriptor::None;
        std::uint16_t flags = static_cast<std::uint16_t>(m.flags | (desc ? 0x0008 : 0));
        std::string local = m.localName ? *m.localName : m.name;
        std::uint32_t offset = static_cast<std::uint32_t>(out.size() - prefix.size());

        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, flags);
        Put16(out, m.method);
        Put32(out, m.dosDateTime);
        Put32(out, desc ? 0 : crc);
        Put32(out, desc ? 0 : static_cast<std::uint32_t>(packed.size()));
        Put32(out, desc ? 0 : static_cast<std::uint32_t>(size));
        Put16(out, static_cast<std::uint32_t>(local.size()));
        Put16(out, static_cast<std::uint32_t>(m.extra.size()));
        out += local;
        out += m.extra;
        out += packed;
        switch (m.descriptor) {
        case BuildMember::Descriptor::None:
            break;
        case BuildMember::Descriptor::Signed:
            Put32(out, 0x08074b50);
            [[fallthrough]];
        case BuildMember::Descriptor::Unsigned:
            Put32(out, crc);
            Put32(out, static_cast<std::uint32_t>(packed.size()));
            Put32(out, static_cast<std::uint32_t>(size));
            break;
        case BuildMember::Descriptor::Signed64:
            Put32(out, 0x08074b50);
            Put32(out, crc);
            Put64(out, packed.size());
            Put64(out, size);
            break;
        }

        Put32(central, 0x02014b50);
        Put16(central, m.madeBy);
        Put16(central, 20);
        Put16(central, flags);
        Put16(central, m.method);
        Put32(central, m.dosDateTime);
        Put32(central, crc);
        Put32(central, static_cast<std::uint32_t>(packed.size()));
        Put32(central, static_cast<std::uint32_t>(size));
        Put16(central, static_cast<std::uint32_t>(m.name.size()));
        Put16(central, static_cast<std::uint32_t>(m.extra.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, m.externalAttributes);
        Put32(central, offset);
        central += m.name;
        central += m.extra;
    }
    std::uint32_t cdOffset = static_cast<std::uint32_t>(out.size() - prefix.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(members.size()));
    Put16(out, static_cast<std::uint32_t>(members.size()));
    Put32(out, static_cast<std::uint32_t>(central.size()));
    Put32(out, cdOffset);
    Put16(out, 0);
    return out;
}

}  // namespace orvane::testing
