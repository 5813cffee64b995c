#include "support/zip_builder.h"

#include <zlib.h>

#include <stdexcept>
#include <string>
#include <vector>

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

// The fields a bomb's headers need: one deflated member without flags.
struct Header {
    std::string name;
    std::uint32_t crc = 0;
    std::uint32_t packedSize = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;   // of the local header, for the central one
};

constexpr std::uint32_t kDosDateTime = 0x52A37A4Du;

std::string LocalHeader(const Header& h) {
    std::string out;
    Put32(out, 0x04034b50);
    Put16(out, 20);
    Put16(out, 0);
    Put16(out, 8);
    Put32(out, kDosDateTime);
    Put32(out, h.crc);
    Put32(out, h.packedSize);
    Put32(out, h.size);
    Put16(out, static_cast<std::uint32_t>(h.name.size()));
    Put16(out, 0);
    return out + h.name;
}

void PutCentral(std::string& out, const Header& h) {
    Put32(out, 0x02014b50);
    Put16(out, 0x031E);
    Put16(out, 20);
    Put16(out, 0);
    Put16(out, 8);
    Put32(out, kDosDateTime);
    Put32(out, h.crc);
    Put32(out, h.packedSize);
    Put32(out, h.size);
    Put16(out, static_cast<std::uint32_t>(h.name.size()));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, h.offset);
    out += h.name;
}

// The end record after a central directory of `count` headers and `size`
// bytes at `offset`.
void PutEnd(std::string& out, std::size_t count, std::size_t size, std::size_t offset) {
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint32_t>(count));
    Put16(out, static_cast<std::uint32_t>(count));
    Put32(out, static_cast<std::uint32_t>(size));
    Put32(out, static_cast<std::uint32_t>(offset));
    Put16(out, 0);
}

std::uint32_t Crc(const std::string& s) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

}  // namespace

std::string BuildOverlappedBomb(int members, std::size_t kernelSize) {
    const std::string kernel(kernelSize, 'a');
    const std::string packed = Deflate(kernel);
    Header h{"kernel.txt", Crc(kernel), static_cast<std::uint32_t>(packed.size()),
             static_cast<std::uint32_t>(kernel.size()), 0};
    std::string out = LocalHeader(h) + packed;
    const std::size_t cdOffset = out.size();
    std::string central;
    for (int i = 0; i < members; ++i) PutCentral(central, h);
    out += central;
    PutEnd(out, static_cast<std::size_t>(members), central.size(), cdOffset);
    return out;
}

std::string BuildQuotedBomb(int members, std::size_t kernelSize) {
    const std::string kernel(kernelSize, 'a');
    const std::string kernelPacked = Deflate(kernel);
    const auto n = static_cast<std::size_t>(members);
    std::vector<Header> h(n);
    for (std::size_t k = 0; k < n; ++k) h[k].name = "m" + std::to_string(k);

    // From the last member back: each one's output is the next member's
    // local header, quoted by a stored block, and then the next one's output.
    std::vector<std::string> local(n);
    h[n - 1].crc = Crc(kernel);
    h[n - 1].size = static_cast<std::uint32_t>(kernel.size());
    h[n - 1].packedSize = static_cast<std::uint32_t>(kernelPacked.size());
    local[n - 1] = LocalHeader(h[n - 1]);
    constexpr std::uint32_t kStoredBlockHeader = 5;
    for (std::size_t k = n - 1; k-- > 0;) {
        const std::string& quoted = local[k + 1];
        h[k].crc = static_cast<std::uint32_t>(
            crc32_combine(Crc(quoted), h[k + 1].crc, static_cast<z_off_t>(h[k + 1].size)));
        h[k].size = static_cast<std::uint32_t>(quoted.size()) + h[k + 1].size;
        h[k].packedSize = kStoredBlockHeader + static_cast<std::uint32_t>(quoted.size()) + h[k + 1].packedSize;
        local[k] = LocalHeader(h[k]);
    }

    std::string out;
    for (std::size_t k = 0; k < n; ++k) {
        h[k].offset = static_cast<std::uint32_t>(out.size());
        out += local[k];
        if (k + 1 == n) break;
        // A stored block that is not the last, holding the next local header.
        const auto length = static_cast<std::uint32_t>(local[k + 1].size());
        out += '\0';
        Put16(out, length);
        Put16(out, ~length & 0xFFFF);
    }
    out += kernelPacked;
    const std::size_t cdOffset = out.size();
    std::string central;
    for (const Header& m : h) PutCentral(central, m);
    out += central;
    PutEnd(out, n, central.size(), cdOffset);
    return out;
}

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
    const std::size_t cdOffset = out.size() - prefix.size();
    out += central;
    PutEnd(out, members.size(), central.size(), cdOffset);
    return out;
}

namespace {

void Patch32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

std::uint32_t Read32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

}  // namespace

std::string BuildIntoTheDirectory() {
    std::string zip = BuildZip({{.name = "a.txt", .data = std::string(100, 'a')}});
    const std::size_t cd = zip.find("PK\x01\x02");
    Patch32(zip, 18, 110);        // the local compressed size
    Patch32(zip, cd + 20, 110);   // the central one
    return zip;
}

std::string BuildLongerLocalHeader() {
    const std::string extra = "\x99\x99\x24" + std::string(37, '\0');   // tag 0x9999, 36 bytes
    std::string zip = BuildZip({{.name = "a", .data = std::string(100, 'a'), .extra = extra},
                                {.name = "b", .data = std::string(100, 'b')}});
    const std::size_t cd = zip.find("PK\x01\x02");
    // Both headers claim 140 bytes of data, in both sizes.
    Patch32(zip, 18, 140);
    Patch32(zip, 22, 140);
    Patch32(zip, cd + 20, 140);
    Patch32(zip, cd + 24, 140);
    // The first central header loses its extra field; the end record's
    // directory size follows.
    zip[cd + 30] = zip[cd + 31] = '\0';
    zip.erase(cd + 46 + 1, extra.size());
    const std::size_t end = zip.find("PK\x05\x06");
    Patch32(zip, end + 12, Read32(zip, end + 12) - static_cast<std::uint32_t>(extra.size()));
    return zip;
}

}  // namespace orvane::testing
