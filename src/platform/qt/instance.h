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
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/dropblock.h"

class QLocalServer;
class QLocalSocket;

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

class InstanceServer final : public QObject {
public:
    explicit InstanceServer(InstanceHandler& handler);
    ~InstanceServer() override;
    // Starts listening; false when the socket cannot be made (the window
    // then runs without being reusable).
    bool listen();
    QString socketPath() const;

private:
    void accept();
    void serve(QLocalSocket* socket);

    InstanceHandler& handler_;
    std::unique_ptr<QLocalServer> server_;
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
