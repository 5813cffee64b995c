// The channel between instances: each main window listens on a local socket
// in the user's private runtime directory, named after the window class
// ("OrvaneWClass-<pid>"). A second instance finds the running windows there,
// asks each whether it is busy or shows a dialog, and hands an idle one the
// file named on its command line as a dropped-files block.
//
// One request per frame: a verb byte, a 32-bit little-endian payload length,
// the payload. Every request is answered with a status byte, a length and a
// payload. Payloads are bounded; a frame that breaks the rules closes the
// connection.
//
// Any process of the user can connect, so the window guards itself: it
// serves a bounded number of connections (a new one ends the oldest), keeps a
// bounded number of unanswered bytes across all of them, gives each frame a
// few seconds to arrive, and goes on listening when it runs out of
// descriptors. A flood therefore costs a few megabytes and delays a genuine
// hand-over by no more than its own round trip.
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/qt/dropblock.h"

class QSocketNotifier;
class QTimer;

namespace orvane {

inline constexpr const char* kWindowClass = "OrvaneWClass";

enum class InstanceVerb : std::uint8_t {
    Query = 1,        // answer: busy (1 busy, 2 idle), active dialog (0/1)
    Foreground = 2,   // bring the window's last active pop-up forward
    Restore = 3,      // restore the window when it is minimised
    Drop = 4,         // payload: a dropped-files block, as files dropped on the window
    OpenDropped = 5,  // payload: a block; open the file as an archive
    AddDropped = 6,   // payload: a block; add the files
    CloseIfIdle = 7,  // close the window when it has no archive open
};

// The modes of a received drop, numbered as the window messages they stand for.
inline constexpr int kDropModeWindow = 0x233;
inline constexpr int kDropModeOpen = 0x564;
inline constexpr int kDropModeAdd = 0x565;
inline constexpr int kDropModeCommandLine = 0;

// What a main window answers.
class InstanceHandler {
public:
    virtual ~InstanceHandler() = default;
    virtual bool instanceBusy() const = 0;
    virtual bool instanceHasActiveDialog() const = 0;
    virtual void instanceForeground() = 0;
    virtual void instanceRestore() = 0;
    // Called after the request has been answered, from the event loop.
    virtual void instanceDrop(int mode, const DropBlock& block) = 0;
    virtual void instanceCloseIfIdle() = 0;
};

// The per-user directory of the sockets: $XDG_RUNTIME_DIR/orvane, or
// /tmp/orvane-<uid> without one. Made with mode 0700; refused (empty) when it
// exists but is a link, belongs to someone else or is open to others.
std::string InstanceDirectory();

// What one window spends on its socket at most.
struct InstanceLimits {
    // Connections served at once; one more ends the oldest, so that a
    // flood of held connections cannot lock the others out.
    std::size_t connections = 32;
    // Bytes of unanswered frames across all connections. A frame that would
    // go beyond ends the connection holding the most.
    std::size_t bufferedBytes = 4u << 20;
    // Each frame must arrive whole within this time after the connection
    // was made or its previous frame answered.
    int frameMilliseconds = 5000;
    // How long accepting rests when the process has no descriptor to spare.
    int acceptPauseMilliseconds = 100;
};

class InstanceServer final : public QObject {
public:
    explicit InstanceServer(InstanceHandler& handler, InstanceLimits limits = {});
    ~InstanceServer() override;
    // Starts listening; false when the socket cannot be made (the window
    // then runs without being reusable).
    bool listen();
    QString socketPath() const;

    // What the socket holds now.
    std::size_t connectionCount() const { return connections_.size(); }
    std::size_t bufferedBytes() const { return buffered_; }

private:
    // Deleted from the event loop: a notifier may be the one whose signal
    // is being delivered when its connection ends.
    struct LaterDeleter {
        void operator()(QObject* object) const;
    };
    struct Connection {
        std::uint64_t id = 0;
        int fd = -1;
        std::unique_ptr<QSocketNotifier, LaterDeleter> notifier;
        std::unique_ptr<QTimer, LaterDeleter> deadline;
        std::vector<std::uint8_t> frame;   // the unanswered frame so far
    };

    void acceptPending();
    enum class Shed { One, QueueEmpty, NoSpare };
    Shed shedOnePending();
    void pauseAccepting();
    void admit(int fd);
    void receive(std::uint64_t id);
    // Makes room for `bytes` more of connection `id`'s frame; false when
    // that connection itself had to go.
    bool makeRoom(std::uint64_t id, std::size_t bytes);
    // Serves the whole frame the connection holds; false when it was closed.
    bool answer(Connection& c);
    std::uint8_t handle(std::uint8_t verb, std::span<const std::uint8_t> payload,
                        std::vector<std::uint8_t>& reply);
    Connection* find(std::uint64_t id);
    void drop(std::uint64_t id);
    void dropAll();

    InstanceHandler& handler_;
    InstanceLimits limits_;
    std::string path_;
    int listenFd_ = -1;
    int spareFd_ = -1;   // given up to take a connection off the queue when descriptors run out
    std::unique_ptr<QSocketNotifier, LaterDeleter> listener_;
    std::vector<std::unique_ptr<Connection>> connections_;   // oldest first
    std::uint64_t nextId_ = 1;
    std::size_t buffered_ = 0;
    std::vector<std::uint8_t> scratch_;
};

// A running window as a second instance sees it.
struct RunningWindow {
    std::string socketPath;
    bool busy = false;
    bool activeDialog = false;
    bool idle() const { return !busy && !activeDialog; }
};

// The windows listening now, newest first (the window started last is the
// one the user saw last). Sockets nobody listens on any more are removed.
std::vector<RunningWindow> FindRunningWindows();

// Sends one request to a window; false when it did not answer in time.
// The wait processes events, so a window of the same process can answer.
bool SendInstanceRequest(const std::string& socketPath, InstanceVerb verb, const std::vector<std::uint8_t>& payload = {},
                         std::vector<std::uint8_t>* reply = nullptr);

}  // namespace orvane
