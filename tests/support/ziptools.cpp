#include "support/ziptools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace orvane::testing {

namespace {

std::uint16_t G16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                      (static_cast<unsigned char>(s[at + 1]) << 8));
}
std::uint32_t G32(const std::string& s, std::size_t at) {
    return G16(s, at) | (static_cast<std::uint32_t>(G16(s, at + 2)) << 16);
}

}  // namespace

const RawMember* RawZip::find(std::string_view name) const {
    for (const auto& m : members)
        if (m.name == name) return &m;
    return nullptr;
}

RawZip ReadRawZip(const std::filesystem::path& path) {
    RawZip z;
    std::string s = ReadFile(path);
    z.fileSize = s.size();
    if (s.size() < 22) {
        z.error = "too short";
        return z;
    }
    std::size_t end = std::string::npos;
    for (std::size_t i = s.size() - 22 + 1; i-- > 0;) {
        if (G32(s, i) == 0x06054b50 && i + 22 + G16(s, i + 20) == s.size()) {
            end = i;
            break;
        }
        if (s.size() - i > 22 + 65535) break;
    }
    if (end == std::string::npos) {
        z.error = "no end record";
        return z;
    }
    std::size_t count = G16(s, end + 10);
    std::size_t cdSize = G32(s, end + 12);
    std::size_t cdOff = G32(s, end + 16);
    z.comment = s.substr(end + 22, G16(s, end + 20));
    if (cdOff + cdSize != end) {
        z.error = "central directory does not end at the end record";
        return z;
    }
    std::size_t p = cdOff;
    z.prefix = count ? std::string::npos : cdOff;
    for (std::size_t i = 0; i < count; ++i) {
        if (p + 46 > end || G32(s, p) != 0x02014b50) {
            z.error = "bad central header";
            return z;
        }
        RawMember m;
        m.madeBy = G16(s, p + 4);
        m.needed = G16(s, p + 6);
        m.flags = G16(s, p + 8);
        m.method = G16(s, p + 10);
        m.dosTime = G16(s, p + 12) | (static_cast<std::uint32_t>(G16(s, p + 14)) << 16);
        m.crc = G32(s, p + 16);
        m.csize = G32(s, p + 20);
        m.usize = G32(s, p + 24);
        std::size_t n = G16(s, p + 28), x = G16(s, p + 30), k = G16(s, p + 32);
        m.internalAttr = G16(s, p + 36);
        m.externalAttr = G32(s, p + 38);
        m.offset = G32(s, p + 42);
        m.name = s.substr(p + 46, n);
        m.centralExtra = s.substr(p + 46 + n, x);
        m.comment = s.substr(p + 46 + n + x, k);
        p += 46 + n + x + k;
        if (m.offset + 30 > s.size() || G32(s, m.offset) != 0x04034b50) {
            z.error = "bad local header for " + m.name;
            return z;
        }
        std::size_t ln = G16(s, m.offset + 26), lx = G16(s, m.offset + 28);
        std::size_t len = 30 + ln + lx + m.csize;
        if (G16(s, m.offset + 6) & 8) len += 16;
        m.localBytes = s.substr(m.offset, len);
        z.prefix = std::min<std::uint64_t>(z.prefix, m.offset);
        z.members.push_back(std::move(m));
    }
    z.ok = true;
    return z;
}

ToolResult RunTool(const std::vector<std::string>& argv, const std::filesystem::path& cwd) {
    ToolResult r;
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 1);
    posix_spawn_file_actions_adddup2(&fa, pipefd[1], 2);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&fa, cwd.c_str());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "LC_ALL=", 7) != 0 && std::strncmp(*e, "LANG=", 5) != 0) env.emplace_back(*e);
    env.emplace_back("LC_ALL=C.UTF-8");
    std::vector<char*> envp, args;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> copy = argv;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(pipefd[1]);
    if (rc != 0) {
        ::close(pipefd[0]);
        r.output = "cannot start " + argv[0];
        return r;
    }
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipefd[0], buf, sizeof buf)) > 0) r.output.append(buf, static_cast<std::size_t>(n));
    ::close(pipefd[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

void WriteFile(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!f) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void SetMtime(const std::filesystem::path& path, std::int64_t seconds) {
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = static_cast<time_t>(seconds);
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    if (::utimensat(AT_FDCWD, path.c_str(), ts, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("utimensat " + path.string());
}

std::string TextOfSize(std::size_t n, unsigned seed) {
    static const char* words[] = {"archive", "member", "deflate", "window", "orvane", "header",
                                  "central", "record", "the", "a", "of", "and", "zip", "file"};
    std::mt19937 rng(seed);
    std::string out;
    while (out.size() < n) {
        out += words[rng() % 14];
        out += (rng() % 11 == 0) ? "\n" : " ";
    }
    out.resize(n);
    return out;
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (auto& c : out) c = static_cast<char>(rng());
    return out;
}

std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

ChangeDir::ChangeDir(const std::filesystem::path& to) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(to);
}

ChangeDir::~ChangeDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
}

std::uint32_t DosTime(int year, int month, int day, int hour, int minute, int second) {
    std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
    std::uint32_t time = static_cast<std::uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return date << 16 | time;
}

std::vector<std::string> TempLeftovers(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("_Z", 0) == 0) out.push_back(e.path().string());
    return out;
}

}  // namespace orvane::testing
