// A hostile client of a window's hand-over socket, for the flood test: it
// opens many connections, and on each announces a frame of the largest
// allowed size and sends only part of it, then holds them all until its
// standard input closes (or it is killed).
//   instance_flood SOCKET CONNECTIONS BYTES_PER_CONNECTION
// Prints "held N" once the connections are open (N counts those the kernel
// took; the window may close some of them at once). Exit 0, or 2 on bad use.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint32_t kAnnounced = 1u << 20;   // the largest payload a window accepts
constexpr std::uint8_t kDropVerb = 4;

// One connection more than the default soft limit allows needs a higher one.
void RaiseDescriptorLimit(std::size_t wanted) {
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return;
    const rlim_t need = static_cast<rlim_t>(wanted + 64);
    if (lim.rlim_cur >= need) return;
    lim.rlim_cur = lim.rlim_max == RLIM_INFINITY || lim.rlim_max > need ? need : lim.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &lim);
}

// A non-blocking connection; -1 when the window's queue is full or it is gone.
int Connect(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends as much of `data` as the socket takes now.
void SendSome(int fd, const std::vector<std::uint8_t>& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: instance_flood SOCKET CONNECTIONS BYTES_PER_CONNECTION\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::size_t count = std::strtoul(argv[2], nullptr, 10);
    const std::size_t bytes = std::strtoul(argv[3], nullptr, 10);
    RaiseDescriptorLimit(count);

    std::vector<std::uint8_t> frame(5 + bytes, 'x');
    frame[0] = kDropVerb;
    for (std::size_t i = 0; i < 4; ++i) frame[1 + i] = static_cast<std::uint8_t>(kAnnounced >> (8 * i));

    std::vector<int> held;
    held.reserve(count);
    // A full queue refuses for a moment; a few rounds give the window time
    // to take connections off it.
    for (int round = 0; round < 50 && held.size() < count; ++round) {
        while (held.size() < count) {
            const int fd = Connect(path);
            if (fd < 0) break;
            SendSome(fd, frame);
            held.push_back(fd);
        }
        if (held.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("held %zu\n", held.size());
    std::fflush(stdout);

    // Hold them until told to stop.
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    for (int fd : held) ::close(fd);
    return 0;
}
