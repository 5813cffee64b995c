#include "platform/qt/instance.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QEventLoop>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orvane {
namespace {

constexpr std::size_t kFrameHeader = 5;
constexpr std::uint32_t kMaxPayload = static_cast<std::uint32_t>(kDropMaxBytes);
constexpr int kReplyTimeoutMs = 3000;
constexpr int kAcceptBatch = 64;
constexpr std::size_t kReadChunk = 64 * 1024;
constexpr std::size_t kReadPerWake = 256 * 1024;

bool PrivateDirectory(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

std::vector<std::uint8_t> Frame(std::uint8_t head, const std::vector<std::uint8_t>& payload) {
    const auto n = static_cast<std::uint32_t>(payload.size());
    std::vector<std::uint8_t> out;
    out.reserve(kFrameHeader + payload.size());
    out.push_back(head);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    for (std::uint8_t b : payload) out.push_back(b);
    return out;
}

std::uint32_t PayloadLength(std::span<const std::uint8_t> frame) {
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(frame[1 + i]) << (8 * i);
    return n;
}

// Bytes still missing from the frame that `frame` begins (0: it is whole);
// nullopt when it announces more than a frame may carry.
std::optional<std::size_t> Missing(std::span<const std::uint8_t> frame) {
    if (frame.size() < kFrameHeader) return kFrameHeader - frame.size();
    const std::uint32_t n = PayloadLength(frame);
    if (n > kMaxPayload) return std::nullopt;
    return kFrameHeader + n - std::min<std::size_t>(frame.size(), kFrameHeader + n);
}

// One whole frame from the front of `buffer`, when it is there.
enum class Take { Incomplete, Bad, Frame };
Take TakeFrame(QByteArray& buffer, std::uint8_t& head, std::vector<std::uint8_t>& payload) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(buffer.constData()),
                                              static_cast<std::size_t>(buffer.size()));
    const std::optional<std::size_t> missing = Missing(bytes);
    if (!missing) return Take::Bad;
    if (*missing > 0) return Take::Incomplete;
    const std::size_t size = kFrameHeader + PayloadLength(bytes);
    head = bytes[0];
    payload.assign(bytes.begin() + kFrameHeader, bytes.begin() + static_cast<std::ptrdiff_t>(size));
    buffer.remove(0, static_cast<qsizetype>(size));
    return Take::Frame;
}

std::string SocketName() { return std::string(kWindowClass) + "-" + std::to_string(::getpid()); }

}  // namespace

std::string InstanceDirectory() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        const std::string dir = std::string(runtime) + "/orvane";
        if (PrivateDirectory(dir)) return dir;
    }
    const std::string fallback = "/tmp/orvane-" + std::to_string(::getuid());
    return PrivateDirectory(fallback) ? fallback : std::string();
}

InstanceServer::InstanceServer(InstanceHandler& handler, InstanceLimits limits)
    : handler_(handler), limits_(limits), scratch_(kReadChunk) {}

InstanceServer::~InstanceServer() {
    dropAll();
    if (listener_) listener_->setEnabled(false);
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(path_.c_str());
    }
    if (spareFd_ >= 0) ::close(spareFd_);
}

void InstanceServer::LaterDeleter::operator()(QObject* object) const {
    if (object) object->deleteLater();
}

QString InstanceServer::socketPath() const {
    return listenFd_ >= 0 ? QString::fromStdString(path_) : QString();
}

bool InstanceServer::listen() {
    const std::string dir = InstanceDirectory();
    if (dir.empty()) return false;
    const std::string path = dir + "/" + SocketName();
    sockaddr_un addr{};
    if (path.size() >= sizeof addr.sun_path) return false;
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);

    // The socket is ours rather than a QLocalServer's: that one stops
    // listening and removes its file the first time accepting fails, and a
    // window out of descriptors for a moment would be unreachable for good.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ::unlink(path.c_str());   // a socket of an earlier process with our pid
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    listenFd_ = fd;
    path_ = path;
    spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    listener_.reset(new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this));
    QObject::connect(listener_.get(), &QSocketNotifier::activated, this, [this] { acceptPending(); });
    return true;
}

void InstanceServer::acceptPending() {
    // A bounded batch per wake-up: the notifier fires again while more
    // wait, and the window's own events get their turn in between.
    for (int i = 0; i < kAcceptBatch; ++i) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            admit(fd);
            continue;
        }
        switch (errno) {
        case EINTR:
        case ECONNABORTED:   // the client gave up while queued
        case EPROTO:
            continue;
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        case EWOULDBLOCK:
#endif
            return;
        case EMFILE:
        case ENFILE:
            // No descriptor for the one waiting: end it with the spare, or
            // it would wake the notifier again at once. Listening goes on.
            // (The kernel says so before it looks at the queue, so the
            // queue may turn out empty.)
            switch (shedOnePending()) {
            case Shed::One:
                continue;
            case Shed::QueueEmpty:
                return;
            case Shed::NoSpare:
                pauseAccepting();
                return;
            }
            return;
        default:   // ENOBUFS, ENOMEM: short of memory for a moment
            pauseAccepting();
            return;
        }
    }
}

InstanceServer::Shed InstanceServer::shedOnePending() {
    if (spareFd_ < 0) return Shed::NoSpare;
    ::close(spareFd_);
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    const int error = errno;
    if (fd >= 0) ::close(fd);
    spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) return Shed::One;
    return error == EAGAIN || error == EWOULDBLOCK ? Shed::QueueEmpty : Shed::NoSpare;
}

void InstanceServer::pauseAccepting() {
    // The queued connections wait in the kernel meanwhile.
    listener_->setEnabled(false);
    QTimer::singleShot(limits_.acceptPauseMilliseconds, this, [this] {
        if (spareFd_ < 0) spareFd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        listener_->setEnabled(true);
    });
}

void InstanceServer::admit(int fd) {
    // The oldest connection has had the longest to say what it wants.
    while (!connections_.empty() && connections_.size() >= std::max<std::size_t>(limits_.connections, 1))
        drop(connections_.front()->id);
    auto c = std::make_unique<Connection>();
    c->id = nextId_++;
    c->fd = fd;
    const std::uint64_t id = c->id;
    c->notifier.reset(new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this));
    QObject::connect(c->notifier.get(), &QSocketNotifier::activated, this, [this, id] { receive(id); });
    c->deadline.reset(new QTimer(this));
    c->deadline->setSingleShot(true);
    QObject::connect(c->deadline.get(), &QTimer::timeout, this, [this, id] { drop(id); });
    c->deadline->start(limits_.frameMilliseconds);
    connections_.push_back(std::move(c));
}

InstanceServer::Connection* InstanceServer::find(std::uint64_t id) {
    for (const auto& c : connections_)
        if (c->id == id) return c.get();
    return nullptr;
}

void InstanceServer::drop(std::uint64_t id) {
    const auto it =
        std::find_if(connections_.begin(), connections_.end(), [id](const auto& c) { return c->id == id; });
    if (it == connections_.end()) return;
    Connection& c = **it;
    c.notifier->setEnabled(false);
    c.deadline->stop();
    ::close(c.fd);
    buffered_ -= c.frame.size();
    connections_.erase(it);
}

void InstanceServer::dropAll() {
    while (!connections_.empty()) drop(connections_.front()->id);
}

void InstanceServer::receive(std::uint64_t id) {
    std::size_t taken = 0;
    while (taken < kReadPerWake) {
        Connection* c = find(id);
        if (!c) return;
        const std::optional<std::size_t> missing = Missing(c->frame);
        if (!missing) {   // refused before a byte of the payload is kept
            drop(id);
            return;
        }
        if (*missing == 0) {
            if (!answer(*c)) return;
            continue;
        }
        // Read no further than the end of this frame: what follows waits in
        // the kernel until this one is answered.
        const ssize_t got = ::recv(c->fd, scratch_.data(), std::min(*missing, scratch_.size()), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (got <= 0) {   // the client is gone, or its socket failed
            drop(id);
            return;
        }
        const auto n = static_cast<std::size_t>(got);
        if (!makeRoom(id, n)) return;
        c->frame.insert(c->frame.end(), scratch_.begin(), scratch_.begin() + got);
        buffered_ += n;
        taken += n;
    }
}

bool InstanceServer::makeRoom(std::uint64_t id, std::size_t bytes) {
    // The room comes from the connection holding the most, which may be
    // the one asking: a genuine request is a few hundred bytes, so it gets
    // through while someone sits on megabytes.
    while (buffered_ + bytes > limits_.bufferedBytes) {
        const auto largest = std::max_element(
            connections_.begin(), connections_.end(),
            [](const auto& a, const auto& b) { return a->frame.size() < b->frame.size(); });
        const Connection* asking = find(id);
        if ((*largest)->frame.size() <= asking->frame.size()) {
            drop(id);
            return false;
        }
        drop((*largest)->id);
    }
    return true;
}

bool InstanceServer::answer(Connection& c) {
    const std::uint8_t verb = c.frame[0];
    const std::vector<std::uint8_t> payload(c.frame.begin() + kFrameHeader, c.frame.end());
    buffered_ -= c.frame.size();
    c.frame.clear();
    c.frame.shrink_to_fit();
    const std::uint64_t id = c.id;

    std::vector<std::uint8_t> body;
    const std::uint8_t status = handle(verb, payload, body);
    Connection* now = find(id);   // the handler may have let events run
    if (!now) return false;
    const std::vector<std::uint8_t> out = Frame(status, body);
    // A few bytes into an empty socket buffer; a client that leaves its
    // answers unread until even these do not fit is dropped.
    const ssize_t sent = ::send(now->fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent != static_cast<ssize_t>(out.size())) {
        drop(id);
        return false;
    }
    now->deadline->start(limits_.frameMilliseconds);
    return true;
}

std::uint8_t InstanceServer::handle(std::uint8_t verb, std::span<const std::uint8_t> payload,
                                    std::vector<std::uint8_t>& reply) {
    switch (static_cast<InstanceVerb>(verb)) {
    case InstanceVerb::Query:
        reply = {static_cast<std::uint8_t>(handler_.instanceBusy() ? 1 : 2),
                 static_cast<std::uint8_t>(handler_.instanceHasActiveDialog() ? 1 : 0)};
        return 1;
    case InstanceVerb::Foreground:
        handler_.instanceForeground();
        return 1;
    case InstanceVerb::Restore:
        handler_.instanceRestore();
        return 1;
    case InstanceVerb::Drop:
    case InstanceVerb::OpenDropped:
    case InstanceVerb::AddDropped: {
        std::optional<DropBlock> block = ParseDropBlock(payload);
        if (!block) return 0;   // refused: nothing is taken from a malformed block
        const int mode = verb == static_cast<std::uint8_t>(InstanceVerb::Drop)          ? kDropModeWindow
                         : verb == static_cast<std::uint8_t>(InstanceVerb::OpenDropped) ? kDropModeOpen
                                                                                         : kDropModeAdd;
        // Answered first, handled afterwards: the sender does not wait for
        // what the drop does.
        QPointer<InstanceServer> self(this);
        QTimer::singleShot(0, this, [self, mode, b = std::move(*block)] {
            if (self) self->handler_.instanceDrop(mode, b);
        });
        return 1;
    }
    case InstanceVerb::CloseIfIdle: {
        QPointer<InstanceServer> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->handler_.instanceCloseIfIdle();
        });
        return 1;
    }
    }
    return 0;
}

bool SendInstanceRequest(const std::string& socketPath, InstanceVerb verb, const std::vector<std::uint8_t>& payload,
                         std::vector<std::uint8_t>* reply) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath));
    if (!socket.waitForConnected(kReplyTimeoutMs)) return false;
    const std::vector<std::uint8_t> out = Frame(static_cast<std::uint8_t>(verb), payload);
    socket.write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size()));
    socket.flush();

    // Wait with an event loop rather than blocking: a window in this very
    // process (tests) must be able to answer.
    QByteArray received;
    std::uint8_t status = 0;
    std::vector<std::uint8_t> answer;
    bool done = false, failed = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        failed = true;
        loop.quit();
    });
    auto take = [&] {
        received += socket.readAll();
        const Take t = TakeFrame(received, status, answer);
        if (t == Take::Frame) done = true;
        if (t == Take::Bad) failed = true;
        if (done || failed) loop.quit();
    };
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, take);
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, [&] {
        take();
        if (!done) failed = true;
        loop.quit();
    });
    timer.start(kReplyTimeoutMs);
    if (socket.bytesAvailable() > 0) take();
    if (!done && !failed) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!done) return false;
    if (reply) *reply = std::move(answer);
    return status == 1;
}

std::vector<RunningWindow> FindRunningWindows() {
    std::vector<RunningWindow> found;
    const std::string dir = InstanceDirectory();
    if (dir.empty()) return found;
    struct Candidate {
        std::string path;
        std::int64_t mtime;
    };
    std::vector<Candidate> candidates;
    const std::string prefix = std::string(kWindowClass) + "-";
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string path = dir + "/" + name;
            struct stat st;
            if (::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) continue;
            candidates.push_back({path, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
        }
        ::closedir(d);
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.mtime > b.mtime; });
    for (const Candidate& c : candidates) {
        std::vector<std::uint8_t> answer;
        QLocalSocket probe;
        probe.connectToServer(QString::fromStdString(c.path));
        if (!probe.waitForConnected(500)) {
            // Nobody listens: the window of a process that is gone.
            if (probe.error() == QLocalSocket::ConnectionRefusedError ||
                probe.error() == QLocalSocket::ServerNotFoundError)
                ::unlink(c.path.c_str());
            continue;
        }
        probe.disconnectFromServer();
        if (!SendInstanceRequest(c.path, InstanceVerb::Query, {}, &answer) || answer.size() != 2) continue;
        RunningWindow w;
        w.socketPath = c.path;
        w.busy = answer[0] == 1;
        w.activeDialog = answer[1] != 0;
        found.push_back(std::move(w));
    }
    return found;
}

}  // namespace orvane
