// The main window: the toolbar of six buttons, the column header, the
// archive list and the status bar; the menus and accelerators; the command
// dispatch with its gates; the title; closing. It answers the engines as
// their host and other instances through the instance channel.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "operations/adapters/standard_host.h"
#include "platform/qt/instance.h"
#include "operations/commands.h"
#include "window/font.h"
#include "window/stat.h"

class QAction;
class QMenu;
class QToolButton;
class QToolBar;
class QTimer;
class QSessionManager;

namespace orvane {

class ArchiveListView;
class ColumnHeader;
class StatusBar;

inline constexpr int kControlNewButton = 3;
inline constexpr int kControlOpenButton = 4;
inline constexpr int kControlAddButton = 7;
inline constexpr int kControlExtractButton = 9;
inline constexpr int kControlViewButton = 34;

class MainWindow final : public QMainWindow, public StandardEngineHost, public InstanceHandler {
public:
    MainWindow();
    ~MainWindow() override;

    // ---- Commands ----
    // Runs a command as the window procedure does: refused while busy, the
    // gates applied, then the owner of the command called.
    void dispatch(int command, CommandSource source = CommandSource::Menu, std::intptr_t parameter = 0);
    // Queues a command for the event loop (a posted message).
    void post(int command, std::intptr_t parameter = 0);
    bool checkArchiveStillExists();
    bool checkExternalProgram(int command);

    // ---- States ----
    void updateMenuStates();
    void updateToolbarStates();
    void updateTitle();
    // The default status texts (selection and totals), unless a status
    // message is being held.
    void showCounts();
    // The status line: while busy only a repaint, otherwise the counts.
    void refreshStatusBar();
    // Shows a text in the status line for a while (the held message).
    void holdStatusMessage(const std::string& text, int milliseconds);

    // ---- Parts, for the operations and tests ----
    ArchiveListView* list() const { return list_; }
    ColumnHeader* header() const { return header_; }
    StatusBar* statusBar() const { return status_; }
    QToolButton* toolButton(int control) const;
    QAction* action(int command) const;
    QMenu* menu(const char* objectName) const;
    ListFont& listFont() { return font_; }
    QString titleText() const { return windowTitle(); }

    // Applies the list font from the settings and lays out the columns.
    void applyListFont();
    // Lays the columns out again (after a read, font or option change).
    void layoutColumns();
    void setSortOrder(int command);
    void applyAlwaysOnTop();
    void applyToolbarStyle();
    // The window's state for the settings store.
    MainWindowState windowState() const;

    // Start-up is complete: destroying the window now ends the program.
    void setStartupComplete(bool on) { startupComplete_ = on; }
    bool closing() const { return closing_; }

    // Instance channel.
    bool startInstanceServer();
    QString instanceSocket() const;

    // A drop received from the shell, the command line or another instance.
    void receiveDrop(int mode, const std::vector<std::string>& names);

    // ---- EngineHost (the window's part of the engine messages) ----
    bool pump() override;
    void meterRange(std::uint64_t units) override;
    void meterPosition(std::uint64_t units) override;
    void hideMeter() override;
    void viewLastOutput() override;

    // ---- InstanceHandler ----
    bool instanceBusy() const override;
    bool instanceHasActiveDialog() const override;
    void instanceForeground() override;
    void instanceRestore() override;
    void instanceDrop(int mode, const DropBlock& block) override;
    void instanceCloseIfIdle() override;

    // The benchmark's switch: report the time of the first painted list.
    void reportFirstPaint(std::chrono::steady_clock::time_point start) {
        reportFirstPaint_ = true;
        benchStart_ = start;
    }

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void showMeter() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    void buildMenus();
    void buildAccelerators();
    QAction* addCommand(QMenu* menu, int command, const QString& text, const QString& tip = {});
    void rebuildRecentMenu();
    void runCommand(const CommandContext& context);
    void onBusyChanged(bool busy);
    void suspendAlwaysOnTop();
    void accelerator(int command);
    void commitData(QSessionManager& manager);
    void popupActions(const QPoint& globalPos);
    void selectionChanged();
    SelectionSummary selectionSummary() const;

    // Commands of the window itself (wincmd.cpp).
    void newArchive();
    void openArchive();
    void openRecent(int command);
    void archiveInformation();
    void closeArchiveCommand();
    void aboutBox();
    void chooseListFont();
    void restoreDefaults();
    void toggleReuseWindows();
    void mailArchive();
    void afterOpen(bool opened);
    void openDroppedArchive(const std::string& path);

    ListFont font_;
    ArchiveListView* list_ = nullptr;
    ColumnHeader* header_ = nullptr;
    StatusBar* status_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    std::map<int, QToolButton*> buttons_;
    std::map<int, QAction*> actions_;
    QMenu* fileMenu_ = nullptr;
    QMenu* actionsMenu_ = nullptr;
    QMenu* optionsMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QMenu* sortMenu_ = nullptr;
    QAction* recentSeparator_ = nullptr;
    std::vector<QAction*> recentActions_;
    std::vector<std::string> recentPaths_;
    int checkOutCommand_ = CMD_CHECKOUT;
    QTimer* heldStatus_ = nullptr;
    std::unique_ptr<InstanceServer> instance_;
    bool startupComplete_ = false;
    bool closing_ = false;
    bool dropActive_ = false;
    bool reapplyOnTop_ = false;
    bool reportFirstPaint_ = false;
    bool firstPaintReported_ = false;
    std::chrono::steady_clock::time_point benchStart_{};
    int lastMenuCommand_ = 0;
};

// The one main window of the run (null before it exists and after it is gone).
MainWindow* TheMainWindow();

}  // namespace orvane
