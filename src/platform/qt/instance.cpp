#include "platform/qt/instance.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orvane {
namespace {

constexpr std::size_t kFrameHeader = 5;
constexpr std::uint32_t kMaxPayload = static_cast<std::uint32_t>(kDropMaxBytes);
constexpr int kReplyTimeoutMs = 3000;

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

// One whole frame from the front of `buffer`, when it is there.
enum class Take { Incomplete, Bad, Frame };
Take TakeFrame(QByteArray& buffer, std::uint8_t& head, std::vector<std::uint8_t>& payload) {
    if (buffer.size() < static_cast<qsizetype>(kFrameHeader)) return Take::Incomplete;
    const auto* p = reinterpret_cast<const std::uint8_t*>(buffer.constData());
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(p[1 + i]) << (8 * i);
    if (n > kMaxPayload) return Take::Bad;
    if (buffer.size() < static_cast<qsizetype>(kFrameHeader + n)) return Take::Incomplete;
    head = p[0];
    payload.assign(p + kFrameHeader, p + kFrameHeader + n);
    buffer.remove(0, static_cast<qsizetype>(kFrameHeader + n));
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

InstanceServer::InstanceServer(InstanceHandler& handler) : handler_(handler) {}

InstanceServer::~InstanceServer() {
    if (server_) {
        const QString path = server_->fullServerName();
        server_->close();
        // close() removes the socket file; make sure of it.
        ::unlink(path.toStdString().c_str());
    }
}

QString InstanceServer::socketPath() const { return server_ ? server_->fullServerName() : QString(); }

bool InstanceServer::listen() {
    const std::string dir = InstanceDirectory();
    if (dir.empty()) return false;
    const std::string path = dir + "/" + SocketName();
    ::unlink(path.c_str());   // a socket of an earlier process with our pid
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(QString::fromStdString(path))) {
        server_.reset();
        return false;
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, this, [this] { accept(); });
    return true;
}

void InstanceServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] { serve(socket); });
        if (socket->bytesAvailable() > 0) serve(socket);
    }
}

void InstanceServer::serve(QLocalSocket* socket) {
    // Each connection keeps what it has received so far in a property.
    QByteArray pending = socket->property("orvaneBuffer").toByteArray();
    pending += socket->readAll();
    while (true) {
        std::uint8_t verb = 0;
        std::vector<std::uint8_t> payload;
        const Take t = TakeFrame(pending, verb, payload);
        if (t == Take::Incomplete) break;
        if (t == Take::Bad) {
            socket->abort();
            return;
        }
        std::vector<std::uint8_t> answer;
        std::uint8_t status = 1;
        switch (static_cast<InstanceVerb>(verb)) {
        case InstanceVerb::Query:
            answer = {static_cast<std::uint8_t>(handler_.instanceBusy() ? 1 : 2),
                      static_cast<std::uint8_t>(handler_.instanceHasActiveDialog() ? 1 : 0)};
            break;
        case InstanceVerb::Foreground:
            handler_.instanceForeground();
            break;
        case InstanceVerb::Restore:
            handler_.instanceRestore();
            break;
        case InstanceVerb::Drop:
        case InstanceVerb::OpenDropped:
        case InstanceVerb::AddDropped: {
            std::optional<DropBlock> block = ParseDropBlock(payload);
            if (!block) {
                status = 0;   // refused: nothing is taken from a malformed block
                break;
            }
            const int mode = verb == static_cast<std::uint8_t>(InstanceVerb::Drop)          ? kDropModeWindow
                             : verb == static_cast<std::uint8_t>(InstanceVerb::OpenDropped) ? kDropModeOpen
                                                                                             : kDropModeAdd;
            // Answered first, handled afterwards: the sender does not wait
            // for what the drop does.
            QPointer<InstanceServer> self(this);
            QTimer::singleShot(0, this, [self, mode, b = std::move(*block)] {
                if (self) self->handler_.instanceDrop(mode, b);
            });
            break;
        }
        case InstanceVerb::CloseIfIdle:
            QTimer::singleShot(0, this, [this] { handler_.instanceCloseIfIdle(); });
            break;
        default:
            status = 0;
            break;
        }
        const std::vector<std::uint8_t> out = Frame(status, answer);
        socket->write(reinterpret_cast<const char*>(out.data()), static_cast<qint64>(out.size()));
        socket->flush();
    }
    socket->setProperty("orvaneBuffer", pending);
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
