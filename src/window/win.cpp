// The main window: its children, menus, accelerators, states, title, the
// command dispatch with the gates, and closing.
#include "window/win.h"

#include <sys/stat.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QSessionManager>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "catalogue/kinds.h"
#include "catalogue/list.h"
#include "operations/adapters/adapters.h"
#include "operations/archivers/archiver.h"
#include "settings/settings.h"
#include "platform/ascii.h"
#include "platform/intl.h"
#include "platform/misc.h"
#include "platform/msgbox.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/helpwin.h"
#include "platform/qt/qtui.h"
#include "platform/texts.h"
#include "window/header.h"
#include "window/hooks.h"
#include "window/listview.h"
#include "window/stat.h"
#include "window/winmisc.h"

namespace orvane {
namespace {

MainWindow* g_main = nullptr;

constexpr int kTextCaption = 311;
constexpr int kTextNoLongerExists = 550;
constexpr int kTextNeedsProgram = 452;
constexpr int kTextAlwaysOnTop = 468;
constexpr int kTextSelectAllGerman = 606;
constexpr int kTextDeselectAllGerman = 607;
constexpr int kTextMail = 537;
constexpr int kHelpGeneral = 1;
constexpr int kHelpNeedsProgram = 70;
constexpr int kHelpMenus = 117;

bool ShiftHeld() {
    return (QGuiApplication::keyboardModifiers() | QGuiApplication::queryKeyboardModifiers()) & Qt::ShiftModifier;
}

// The gate of commands that work on the archive file.
bool NeedsExistingArchive(int command) {
    switch (command) {
    case CMD_EXTRACT: case CMD_VIEW: case CMD_INSTALL: case CMD_CHECKOUT: case CMD_MAKE_EXE:
    case CMD_VIRUS_SCAN: case CMD_INFORMATION: case CMD_MOVE_ARCHIVE: case CMD_TEST:
    case CMD_COPY_ARCHIVE: case CMD_RENAME_ARCHIVE:
        return true;
    default:
        return false;
    }
}

// The operation's name in message 452, for the commands that may need an
// external program.
const char* ProgramGateName(int command) {
    switch (command) {
    case CMD_ADD: return "Add";
    case CMD_DELETE: return "Delete";
    case CMD_EXTRACT: return "Extract";
    case CMD_VIEW: return "View";
    case CMD_INSTALL: return "Install";
    case CMD_CHECKOUT: return "CheckOut";
    case CMD_MAKE_EXE: return "Make EXE File";
    case CMD_TEST: return "Test";
    default: return nullptr;
    }
}

// The gated commands our own decoders carry out for LZH, ARJ and ARC.
struct ToolbarButton {
    int control;
    const char* windowText;   // names the picture
    const char* label;
    const char* tip;
};
constexpr ToolbarButton kButtons[] = {
    {kControlNewButton, "new", "New", "Create a new archive"},
    {kControlOpenButton, "open", "Open", "Open an archive"},
    {kControlAddButton, "add", "Add", "Add files to the archive"},
    {kControlExtractButton, "extract", "Extract", "Extract members from the archive"},
    {kControlViewButton, "View", "View", "View a member"},
    {CMD_CHECKOUT, "check_out", "CheckOut", "Check out the archive into a menu group"},
};

}  // namespace

MainWindow* TheMainWindow() { return g_main; }

MainWindow::MainWindow() {
    g_main = this;
    setObjectName("OrvaneWClass");
    setWindowIcon(QIcon(":/orvane/orvane.svg"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new ColumnHeader(central);
    list_ = new ArchiveListView(central, font_);
    status_ = new StatusBar(central);
    layout->addWidget(header_);
    layout->addWidget(list_, 1);
    layout->addWidget(status_);
    setCentralWidget(central);
    setFocusProxy(list_);

    heldStatus_ = new QTimer(this);
    heldStatus_->setSingleShot(true);
    connect(heldStatus_, &QTimer::timeout, this, [this] { refreshStatusBar(); });

    buildToolbar();
    buildMenus();
    buildAccelerators();

    header_->setLines(SettingInt(kMainSection, "lines", 0) != 0);
    header_->onSort = [this](int command) { post(command); };
    list_->onSelectionChanged = [this] { selectionChanged(); };
    list_->onPopupMenu = [this](const QPoint& at) { popupActions(at); };
    list_->onOpenMember = [](std::size_t position) {
        if (WindowHooksOfMain().openMember) WindowHooksOfMain().openMember(position);
    };
    list_->onDragMembers = [] { return WindowHooksOfMain().dragMembers ? WindowHooksOfMain().dragMembers() : false; };
    list_->onRefreshToolbar = [this] { updateToolbarStates(); };
    list_->onLayoutHeader = [this] { layoutColumns(); };
    list_->onSetTitle = [this] { updateTitle(); };
    list_->onCheckOutButton = [this](int command) {
        checkOutCommand_ = command;
        if (QToolButton* b = buttons_[CMD_CHECKOUT]) {
            const bool install = command == CMD_INSTALL;
            b->setText(install ? "Install" : "CheckOut");
            b->setToolTip(install ? "Run the archive's install program" : "Check out the archive into a menu group");
            b->setIcon(QIcon(Options().largeButtons ? (install ? ":/orvane/tb-install.svg" : ":/orvane/tb-checkout.svg")
                                                    : (install ? ":/orvane/tb-install-small.svg"
                                                               : ":/orvane/tb-checkout-small.svg")));
            b->setProperty("orvaneCommand", command);
            b->update();
        }
    };
    list_->firstButtonWidthOf = [this] {
        QToolButton* b = buttons_[kControlNewButton];
        return b ? b->sizeHint().width() : 0;
    };
    list_->onPainted = [this] {
        if (!reportFirstPaint_ || firstPaintReported_ || list_->count() == 0) return;
        firstPaintReported_ = true;
        const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - benchStart_)
                            .count();
        std::printf("first paint %.1f ms, %zu entries\n", ms, list_->count());
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, [] { QApplication::exit(0); });
    };
    status_->onLights = [this] {
        if (!Open().list.display.empty() && WindowHooksOfMain().dragArchive && WindowHooksOfMain().dragArchive()) return;
        ShowMessage(kHelpGeneral, AsOwner(this), 442, MsgIcon::Information, MsgButtons::Ok);
    };
    status_->onPanels = [this] {
        if (Open().list.display.empty()) return;
        if (WindowHooksOfMain().dragArchive && WindowHooksOfMain().dragArchive()) return;
        dispatch(CMD_INFORMATION, CommandSource::Posted);
    };

    // What the services, the catalogue and the adapters reach through us.
    WindowHooks& hooks = Services().window;
    hooks.busyChanged = [this](bool busy) { onBusyChanged(busy); };
    hooks.dropPendingStatusRefresh = [this] { heldStatus_->stop(); };
    hooks.refreshStatusBar = [this] { refreshStatusBar(); };
    hooks.statusText = [this](std::string_view text) { status_->setStatusText(std::string(text), std::string()); };
    hooks.suspendAlwaysOnTop = [this] { suspendAlwaysOnTop(); };
    SetListHost(list_);
    Adapters().host = this;
    OpenHooks& open = Hooks();
    open.addRecent = [this](std::string_view path) {
        RecentList& recent = CurrentSettings().fileMenuRecent;
        LoadRecentList(kRecentFileMenu, recent);
        recent.add(path);
        SaveRecentList(kRecentFileMenu, recent);
        rebuildRecentMenu();
    };
    open.removeRecent = [this](std::string_view path) {
        RecentList& recent = CurrentSettings().fileMenuRecent;
        LoadRecentList(kRecentFileMenu, recent);
        std::vector<std::string> keep;
        for (const std::string& e : recent.entries())
            if (e != path) keep.push_back(e);
        recent.clear();
        for (auto it = keep.rbegin(); it != keep.rend(); ++it) recent.add(*it);
        SaveRecentList(kRecentFileMenu, recent);
        rebuildRecentMenu();
    };
    open.archiveDirectory = [](std::string_view directory) {
        DirectoryChoice& start = CurrentSettings().startDir;
        if (start.mode == DIR_MODE_LAST) start.path = std::string(directory);
    };
    if (QtUi* qt = TheQtUi()) qt->setMainWindow(this);
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& m) { commitData(m); });

    const WindowGeometry& g = CurrentSettings().mainWindow;
    resize(g.width > 0 ? g.width : 720, g.height > 0 ? g.height : 460);
    if (g.positionSet) move(g.left, g.top);

    applyListFont();
    LoadRecentList(kRecentFileMenu, CurrentSettings().fileMenuRecent);
    rebuildRecentMenu();
    updateTitle();
    updateToolbarStates();
    updateMenuStates();
    showCounts();
}

MainWindow::~MainWindow() {
    WindowHooks& hooks = Services().window;
    hooks = WindowHooks{};
    SetListHost(nullptr);
    if (Adapters().host == this) Adapters().host = nullptr;
    Hooks() = OpenHooks{};
    if (QtUi* qt = TheQtUi()) qt->setMainWindow(nullptr);
    if (QGuiApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    CloseHelpWindow();
    instance_.reset();
    if (g_main == this) g_main = nullptr;
}

// ---- Children -------------------------------------------------------------

void MainWindow::buildToolbar() {
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName("toolbar");
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setContextMenuPolicy(Qt::PreventContextMenu);
    toolbar_->layout()->setSpacing(0);
    toolbar_->setContentsMargins(0, 0, 0, 0);
    addToolBar(Qt::TopToolBarArea, toolbar_);
    for (const ToolbarButton& def : kButtons) {
        auto* b = new QToolButton(toolbar_);
        b->setObjectName(def.windowText);
        b->setText(def.label);
        b->setToolTip(def.tip);
        b->setAutoRaise(false);
        SetControlNumber(b, def.control);
        b->setProperty("orvaneCommand", def.control);
        toolbar_->addWidget(b);
        buttons_[def.control] = b;
        connect(b, &QToolButton::clicked, this, [this, b] {
            dispatch(b->property("orvaneCommand").toInt(), CommandSource::Toolbar);
        });
    }
    applyToolbarStyle();
}

void MainWindow::applyToolbarStyle() {
    const bool large = Options().largeButtons != 0;
    const int icon = large ? 32 : 16;
    toolbar_->setIconSize(QSize(icon, icon));
    toolbar_->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    const char* pictures[] = {"new", "open", "add", "extract", "view", "checkout"};
    int i = 0;
    QFontMetrics fm(font());
    const int width = fm.averageCharWidth() * (large ? 8 : 10) + (large ? 0 : icon);
    for (const ToolbarButton& def : kButtons) {
        QToolButton* b = buttons_[def.control];
        std::string picture = pictures[i++];
        if (def.control == CMD_CHECKOUT && checkOutCommand_ == CMD_INSTALL) picture = "install";
        b->setIcon(QIcon(QString(":/orvane/tb-%1%2.svg").arg(picture.c_str(), large ? "" : "-small")));
        b->setIconSize(QSize(icon, icon));
        b->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
        b->setMinimumWidth(width);
    }
}

QToolButton* MainWindow::toolButton(int control) const {
    auto it = buttons_.find(control);
    return it == buttons_.end() ? nullptr : it->second;
}

QAction* MainWindow::action(int command) const {
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* MainWindow::menu(const char* objectName) const { return findChild<QMenu*>(objectName); }

QAction* MainWindow::addCommand(QMenu* menu, int command, const QString& text, const QString& tip) {
    auto* a = new QAction(text, menu);
    a->setProperty("orvaneCommand", command);
    a->setStatusTip(tip);
    menu->addAction(a);
    actions_[command] = a;
    connect(a, &QAction::triggered, this, [this, command] { dispatch(command, CommandSource::Menu); });
    return a;
}

void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    // On a German keyboard "/" and "\\" need AltGr: the list also takes
    // Ctrl+# and Ctrl+^, and the menu says so.
    // (QLocale, not the input method's locale: Qt's Wayland client crashes
    // asking a compositor that offers no text-input device.)
    const bool german = QLocale().language() == QLocale::German;

    fileMenu_ = bar->addMenu("&File");
    fileMenu_->setObjectName("fileMenu");
    addCommand(fileMenu_, CMD_NEW, "&New Archive...\tCtrl+N", "Create a new archive");
    addCommand(fileMenu_, CMD_OPEN, "&Open Archive...\tCtrl+O", "Open an existing archive");
    addCommand(fileMenu_, CMD_CLOSE_ARCHIVE, "&Close Archive\tCtrl+L", "Close the open archive");
    fileMenu_->addSeparator();
    addCommand(fileMenu_, CMD_INFORMATION, "In&formation...\tCtrl+F", "Show the archive's size, file count and date");
    fileMenu_->addSeparator();
    addCommand(fileMenu_, CMD_MOVE_ARCHIVE, "&Move Archive...\tF7", "Move the archive file to another directory");
    addCommand(fileMenu_, CMD_COPY_ARCHIVE, "Cop&y Archive...\tF8", "Copy the archive file");
    addCommand(fileMenu_, CMD_RENAME_ARCHIVE, "&Rename Archive...\tCtrl+R", "Rename the archive file");
    addCommand(fileMenu_, CMD_DELETE_ARCHIVE, "&Delete Archive...", "Delete the archive file");
    fileMenu_->addSeparator();
    if (FindOnPath("xdg-email")) {
        addCommand(fileMenu_, CMD_MAIL, QString::fromStdString(LoadText(kTextMail)), "Send the archive by mail");
        fileMenu_->addSeparator();
    }
    addCommand(fileMenu_, CMD_EXIT, "E&xit\tAlt+F4", "Leave Orvane (Shift: save the settings and stay)");

    actionsMenu_ = bar->addMenu("&Actions");
    actionsMenu_->setObjectName("actionsMenu");
    addCommand(actionsMenu_, CMD_ADD, "&Add...\tCtrl+A", "Add files to the archive");
    addCommand(actionsMenu_, CMD_DELETE, "&Delete...\tCtrl+D", "Delete members from the archive");
    addCommand(actionsMenu_, CMD_EXTRACT, "&Extract...\tCtrl+E", "Extract members");
    addCommand(actionsMenu_, CMD_VIEW, "&View...\tCtrl+V", "View a member");
    addCommand(actionsMenu_, CMD_TEST, "&Test\tCtrl+T", "Test the archive's members");
    actionsMenu_->addSeparator();
    addCommand(actionsMenu_, CMD_CHECKOUT, "&CheckOut...\tCtrl+C", "Extract the archive into a menu group");
    addCommand(actionsMenu_, CMD_INSTALL, "&Install...\tCtrl+I", "Run the archive's install program");
    addCommand(actionsMenu_, CMD_MAKE_EXE, "Ma&ke .EXE File\tCtrl+K", "Make a self-extracting archive");
    addCommand(actionsMenu_, CMD_VIRUS_SCAN, "Virus &Scan\tCtrl+S", "Scan the members for viruses");
    actionsMenu_->addSeparator();
    addCommand(actionsMenu_, CMD_SELECT_ALL,
               german ? QString::fromStdString(LoadText(kTextSelectAllGerman)) : QString("Select All\tCtrl+/"),
               "Select every member");
    addCommand(actionsMenu_, CMD_DESELECT_ALL,
               german ? QString::fromStdString(LoadText(kTextDeselectAllGerman)) : QString("Deselect All\tCtrl+\\"),
               "Deselect every member");
    actionsMenu_->addSeparator();
    addCommand(actionsMenu_, CMD_VIEW_OUTPUT, "&View Last Output...", "Show what the last archive operation printed");

    optionsMenu_ = bar->addMenu("&Options");
    optionsMenu_->setObjectName("optionsMenu");
    addCommand(optionsMenu_, CMD_CONFIGURATION, "&Configuration...", "Change the program's options");
    addCommand(optionsMenu_, CMD_PASSWORD, "&Password...", "Set the password for the archive");
    addCommand(optionsMenu_, CMD_PROGRAM_LOCATIONS, "Program &Locations...", "Name the external archivers and scanners");
    addCommand(optionsMenu_, CMD_DIRECTORIES, "&Directories...", "Choose the default directories");
    addCommand(optionsMenu_, CMD_FONT, "&Font...", "Choose the font of the list");
    sortMenu_ = optionsMenu_->addMenu("S&ort");
    sortMenu_->setObjectName("sortMenu");
    auto* sortGroup = new QActionGroup(sortMenu_);
    sortGroup->setExclusive(true);
    const std::pair<int, const char*> sorts[] = {
        {CMD_SORT_NAME, "by &Name"},         {CMD_SORT_TYPE, "by &Type"},  {CMD_SORT_PATH, "by P&ath"},
        {CMD_SORT_DATE, "by &Date"},         {CMD_SORT_SIZE, "by &Size"},  {CMD_SORT_PACKED, "by &Packed Size"},
        {CMD_SORT_RATIO, "by &Ratio"},       {CMD_SORT_ORIGINAL, "&Original Order"},
    };
    for (const auto& [command, text] : sorts) {
        QAction* a = addCommand(sortMenu_, command, text, "Sort the list");
        a->setCheckable(true);
        sortGroup->addAction(a);
    }
    optionsMenu_->addSeparator();
    addCommand(optionsMenu_, CMD_REUSE_WINDOWS, "&Reuse Orvane Windows", "Open archives named by other programs here")
        ->setCheckable(true);
    addCommand(optionsMenu_, CMD_FILE_MANAGER, "File &Manager Configuration...", "Integrate Orvane with the desktop");
    optionsMenu_->addSeparator();
    addCommand(optionsMenu_, CMD_SAVE_ON_EXIT, "Save Settings on &Exit", "Save the settings when Orvane ends")
        ->setCheckable(true);
    addCommand(optionsMenu_, CMD_SAVE_NOW, "Save Settings &Now", "Save the settings now");
    addCommand(optionsMenu_, CMD_INSTALL_DEFAULTS, "Set &Installation Defaults...", "Go back to the original settings");
    optionsMenu_->addSeparator();
    addCommand(optionsMenu_, CMD_ALWAYS_ON_TOP, QString::fromStdString(LoadText(kTextAlwaysOnTop)),
               "Keep the window above the others")
        ->setCheckable(true);

    helpMenu_ = bar->addMenu("&Help");
    helpMenu_->setObjectName("helpMenu");
    addCommand(helpMenu_, CMD_HELP_CONTENTS, "&Contents\tF1", "The help contents");
    addCommand(helpMenu_, CMD_HELP_SEARCH, "&Search for Help on...", "Search the help");
    addCommand(helpMenu_, CMD_HELP_ON_HELP, "&How to Use Help", "How the help window works");
    helpMenu_->addSeparator();
    addCommand(helpMenu_, CMD_TUTORIAL, "&Brief Tutorial", "A first tour of Orvane");
    addCommand(helpMenu_, CMD_HINTS, "Hints and &Tips", "Ways to work faster");
    helpMenu_->addSeparator();
    addCommand(helpMenu_, CMD_ABOUT, "&About Orvane...", "The program's name and version");

    for (QMenu* m : {fileMenu_, actionsMenu_, optionsMenu_, helpMenu_, sortMenu_}) {
        m->installEventFilter(this);
        connect(m, &QMenu::aboutToShow, this, [this, m] {
            updateMenuStates();
            if (m == fileMenu_) rebuildRecentMenu();
        });
        connect(m, &QMenu::hovered, this, [this](QAction* a) {
            lastMenuCommand_ = a->property("orvaneCommand").toInt();
            if (!Services().busy) status_->setStatusText(a->statusTip().toStdString(), std::string());
        });
        connect(m, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, [this] { refreshStatusBar(); }); });
    }
}

void MainWindow::buildAccelerators() {
    const std::pair<QKeySequence, int> table[] = {
        {QKeySequence(Qt::Key_F1), CMD_HELP_CONTENTS},
        {QKeySequence(Qt::SHIFT | Qt::Key_F1), CMD_HELP_CONTENTS},
        {QKeySequence(Qt::Key_Delete), CMD_DELETE},
        {QKeySequence(Qt::Key_F7), CMD_MOVE_ARCHIVE},
        {QKeySequence(Qt::Key_F8), CMD_COPY_ARCHIVE},
        {QKeySequence(Qt::CTRL | Qt::Key_A), CMD_ADD},
        {QKeySequence(Qt::CTRL | Qt::Key_C), CMD_CHECKOUT},
        {QKeySequence(Qt::ALT | Qt::Key_C), CMD_CHECKOUT},
        {QKeySequence(Qt::CTRL | Qt::Key_D), CMD_DELETE},
        {QKeySequence(Qt::ALT | Qt::Key_D), CMD_DELETE},
        {QKeySequence(Qt::CTRL | Qt::Key_E), CMD_EXTRACT},
        {QKeySequence(Qt::ALT | Qt::Key_E), CMD_EXTRACT},
        {QKeySequence(Qt::CTRL | Qt::Key_F), CMD_INFORMATION},
        {QKeySequence(Qt::CTRL | Qt::Key_I), CMD_INSTALL},
        {QKeySequence(Qt::ALT | Qt::Key_I), CMD_INSTALL},
        {QKeySequence(Qt::CTRL | Qt::Key_K), CMD_MAKE_EXE},
        {QKeySequence(Qt::CTRL | Qt::Key_L), CMD_CLOSE_ARCHIVE},
        {QKeySequence(Qt::CTRL | Qt::Key_M), CMD_MAIL},
        {QKeySequence(Qt::CTRL | Qt::Key_N), CMD_NEW},
        {QKeySequence(Qt::ALT | Qt::Key_N), CMD_NEW},
        {QKeySequence(Qt::CTRL | Qt::Key_O), CMD_OPEN},
        {QKeySequence(Qt::CTRL | Qt::Key_R), CMD_RENAME_ARCHIVE},
        {QKeySequence(Qt::CTRL | Qt::Key_S), CMD_VIRUS_SCAN},
        {QKeySequence(Qt::CTRL | Qt::Key_T), CMD_TEST},
        {QKeySequence(Qt::CTRL | Qt::Key_V), CMD_VIEW},
        {QKeySequence(Qt::ALT | Qt::Key_V), CMD_VIEW},
        {QKeySequence(Qt::CTRL | Qt::Key_Y), CMD_ALWAYS_ON_TOP},
    };
    for (const auto& [keys, command] : table) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        s->setObjectName(QString("accelerator%1").arg(command));
        s->setProperty("orvaneCommand", command);
        const int c = command;
        connect(s, &QShortcut::activated, this, [this, c] { accelerator(c); });
    }
}

void MainWindow::accelerator(int command) {
    // As a menu accelerator: nothing happens when its menu item is grey.
    updateMenuStates();
    if (QAction* a = action(command); a && !a->isEnabled()) return;
    if (!action(command) && command == CMD_MAIL) return;   // no mail program: no command
    dispatch(command, CommandSource::Accelerator);
}

void MainWindow::rebuildRecentMenu() {
    for (QAction* a : recentActions_) {
        actions_.erase(a->property("orvaneCommand").toInt());
        fileMenu_->removeAction(a);
        delete a;
    }
    recentActions_.clear();
    recentPaths_.clear();
    RecentList& recent = CurrentSettings().fileMenuRecent;
    LoadRecentList(kRecentFileMenu, recent);
    if (recent.empty()) return;
    if (!recentSeparator_) recentSeparator_ = fileMenu_->addSeparator();
    int position = 1;
    for (const std::string& path : recent.entries()) {
        if (position > CMD_RECENT_LAST - CMD_RECENT_FIRST + 1) break;
        FileId id;
        ParseFileId(path, id);
        QString shown = QString::fromStdString(ToDisplay(path));
        if (shown.size() > 30) {
            FileId shortId = id;
            shortId.directory = "/...";
            shown = QString::fromStdString(ToDisplay(BuildPath(shortId, true)));
        }
        shown.replace("&", "&&");
        const int command = CMD_RECENT_FIRST + position - 1;
        QAction* a = addCommand(fileMenu_, command, QString("&%1 %2").arg(position).arg(shown),
                                QString::fromStdString(ToDisplay(path)));
        recentActions_.push_back(a);
        recentPaths_.push_back(path);
        ++position;
    }
}

// ---- States ------------------------------------------------------------------

void MainWindow::updateMenuStates() {
    const OpenArchive& a = Open();
    const bool archive = !a.path.empty();
    const bool entries = archive && !a.list.display.empty();
    const KindTraits* t = archive && a.traits ? a.traits : nullptr;
    const MainWindowHooks& hooks = WindowHooksOfMain();
    auto rule = [&](int command) -> bool {
        switch (command) {
        case CMD_INFORMATION: case CMD_SELECT_ALL: case CMD_DESELECT_ALL: case CMD_EXTRACT: case CMD_VIEW:
        case CMD_CHECKOUT: case CMD_MOVE_ARCHIVE: case CMD_COPY_ARCHIVE: case CMD_RENAME_ARCHIVE:
        case CMD_DELETE_ARCHIVE: case CMD_MAIL:
            return entries;
        case CMD_DELETE: return entries && t && t->can_update;
        case CMD_ADD: return archive && t && t->can_update;
        case CMD_CLOSE_ARCHIVE: return archive;
        case CMD_VIEW_OUTPUT: return hooks.capturedOutputAvailable && hooks.capturedOutputAvailable();
        case CMD_PASSWORD: return archive && t && t->password_allowed;
        case CMD_TEST: return entries && t && t->can_test;
        case CMD_MAKE_EXE: return entries && t && t->offers_make_exe && !EqualsNoCase(a.file_id.extension, "exe");
        case CMD_VIRUS_SCAN: return entries && hooks.virusScannerConfigured && hooks.virusScannerConfigured();
        case CMD_INSTALL: return archive && a.list.install_entry != nullptr;
        default: return true;
        }
    };
    for (auto& [command, act] : actions_) {
        const bool available = !IsOperationCommand(command) || HasOperation(command);
        act->setEnabled(available && rule(command));
    }
    if (QAction* x = action(CMD_ALWAYS_ON_TOP)) x->setChecked(CurrentSettings().alwaysOnTop);
    if (QAction* x = action(CMD_REUSE_WINDOWS)) x->setChecked(SettingString(kMainSection, "newinstance", "0") != "1");
    if (QAction* x = action(CMD_SAVE_ON_EXIT)) x->setChecked(CurrentSettings().saveOnExit);
    if (QAction* x = action(Options().sortCommand)) x->setChecked(true);
}

void MainWindow::updateToolbarStates() {
    const OpenArchive& a = Open();
    const bool archive = !a.path.empty();
    const bool entries = archive && !a.list.display.empty();
    const bool update = archive && a.traits && a.traits->can_update;
    auto set = [&](int control, bool on) {
        QToolButton* b = toolButton(control);
        if (!b) return;
        const int command = b->property("orvaneCommand").toInt();
        b->setEnabled(on && (!IsOperationCommand(command) || HasOperation(command)));
    };
    set(kControlNewButton, true);
    set(kControlOpenButton, true);
    set(kControlAddButton, update);
    set(kControlExtractButton, entries);
    set(kControlViewButton, entries);
    set(CMD_CHECKOUT, entries);
}

void MainWindow::updateTitle() {
    // No drive letters here: [Orvane] "DriveInTitle" has nothing to add.
    const OpenArchive& a = Open();
    QString title = QString::fromStdString(LoadText(kTextCaption));
    if (!a.path.empty()) {
        QString name = QString::fromStdString(ToDisplay(BuildPath(a.file_id, false)));
        if (Options().lowercaseNames) name = name.toUpper();
        title += " - " + name;
    }
    setWindowTitle(title);
}

SelectionSummary MainWindow::selectionSummary() const {
    SelectionSummary s;
    const OpenArchive& a = Open();
    s.archiveOpen = !a.path.empty();
    if (!s.archiveOpen) return s;
    UpdateSelectionTotals();
    const EntryList& list = a.list;
    s.total = list.display.size();
    s.totalBytes = list.total_size;
    s.selected = list.selected_count;
    s.selectedBytes = list.selected_size;
    for (std::size_t i = 0; i < list.display.size(); ++i) {
        if (list.display[i]->size != kUnknownSize) continue;
        s.totalUnknown = true;
        if (list_->isSelected(i)) s.selectedUnknown = true;
    }
    return s;
}

void MainWindow::showCounts() {
    if (heldStatus_->isActive()) return;
    const CountTexts t = MakeCountTexts(selectionSummary());
    status_->setStatusText(t.left, t.right);
}

void MainWindow::refreshStatusBar() {
    if (Services().busy)
        status_->update();
    else
        showCounts();
}

void MainWindow::holdStatusMessage(const std::string& text, int milliseconds) {
    status_->setStatusText(text, std::string());
    heldStatus_->start(milliseconds);
}

void MainWindow::selectionChanged() {
    if (!heldStatus_->isActive()) showCounts();
}

void MainWindow::onBusyChanged(bool busy) {
    if (busy) {
        if (!QGuiApplication::overrideCursor()) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QGuiApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
    status_->update();
}

void MainWindow::popupActions(const QPoint& globalPos) {
    updateMenuStates();
    actionsMenu_->popup(globalPos);
}

// ---- Layout and font ------------------------------------------------------------

void MainWindow::applyListFont() {
    font_.apply(CurrentSettings().font);
    list_->fontChanged();
    layoutColumns();
}

void MainWindow::layoutColumns() {
    const EntryList& list = Open().list;
    ColumnWidths w;
    w.digit = font_.digitWidth();
    w.date = font_.dateWidth();
    w.time = font_.timeWidth();
    if (list.display.empty()) {
        // Before any read: the widths a list of short names would get.
        const QFontMetrics status(StatusFont());
        w.name = list_->firstButtonWidth();
        w.size = w.packed = std::max(4 * w.digit, status.horizontalAdvance(QString::fromStdString(LoadText(429))));
        w.ratio = std::max(font_.textWidth(LoadText(428)), font_.textWidth("00%"));
    } else {
        w.name = list.name_width;
        w.size = list.size_width;
        w.packed = list.packed_width;
        w.ratio = list.ratio_width;
    }
    const bool icons = Options().assocIcons != 0, packed = Options().showPackedSizes != 0;
    // One long name must not push every other column out of the window.
    w.maxName = NameColumnCap(w, icons, packed, list_->viewport()->width());
    header_->layoutColumns(w, icons, packed);
    list_->setColumns(header_->columns());
}

void MainWindow::setSortOrder(int command) {
    Options().sortCommand = static_cast<std::int16_t>(command);
    if (QAction* a = action(command)) a->setChecked(true);
    EnterBusy();
    SortEntries();
    LeaveBusy();
    layoutColumns();
    list_->redraw();
    showCounts();
}

// ---- Always On Top ---------------------------------------------------------------

void MainWindow::applyAlwaysOnTop() {
    const bool on = CurrentSettings().alwaysOnTop;
    reapplyOnTop_ = false;
    const bool now = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (now == on) return;
    const QRect frame = geometry();
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    setGeometry(frame);
    if (visible) show();
}

void MainWindow::suspendAlwaysOnTop() {
    if (!CurrentSettings().alwaysOnTop || closing_) return;
    if (!windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return;
    const QRect frame = geometry();
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, false);
    setGeometry(frame);
    if (visible) show();
    reapplyOnTop_ = true;
}

MainWindowState MainWindow::windowState() const {
    MainWindowState s;
    if (const QScreen* sc = screen()) {
        s.screenWidth = sc->size().width();
        s.screenHeight = sc->size().height();
    }
    s.maximised = isMaximized();
    s.minimised = isMinimized();
    const QRect normal = (s.maximised || s.minimised) ? normalGeometry() : geometry();
    s.left = pos().x();
    s.top = pos().y();
    s.width = normal.width();
    s.height = normal.height();
    return s;
}

// ---- Dispatch ----------------------------------------------------------------------

void MainWindow::post(int command, std::intptr_t parameter) {
    QTimer::singleShot(0, this, [this, command, parameter] { dispatch(command, CommandSource::Posted, parameter); });
}

bool MainWindow::checkArchiveStillExists() {
    OpenArchive& a = Open();
    if (a.path.empty()) return true;
    struct stat st;
    if (::stat(a.path.c_str(), &st) == 0) return true;
    const std::string path = a.path;
    ShowFormatted(kHelpGeneral, AsOwner(this), MsgIcon::Error, MsgButtons::Ok, kTextNoLongerExists, {a.display_path});
    if (Hooks().removeRecent) Hooks().removeRecent(path);
    CloseArchive();
    updateToolbarStates();
    updateMenuStates();
    return false;
}

bool MainWindow::checkExternalProgram(int command) {
    const char* operation = ProgramGateName(command);
    return !operation || CheckExternalProgram(operation, AsOwner(this));
}

void MainWindow::dispatch(int command, CommandSource source, std::intptr_t parameter) {
    if (Services().busy) return;
    CommandContext context;
    context.command = command;
    context.source = source;
    context.shift = ShiftHeld();
    context.parameter = parameter;
    if (command >= CMD_RECENT_FIRST && command <= CMD_RECENT_LAST) {
        openRecent(command);
        return;
    }
    if (NeedsExistingArchive(command) && !checkArchiveStillExists()) return;
    if (ProgramGateName(command) && HasOperation(command) && !checkExternalProgram(command)) return;
    // Drops wait until the command is done.
    const bool drops = acceptDrops();
    setAcceptDrops(false);
    runCommand(context);
    setAcceptDrops(drops);
}

void MainWindow::runCommand(const CommandContext& c) {
    switch (c.command) {
    case CMD_NEW: newArchive(); return;
    case CMD_OPEN: openArchive(); return;
    case CMD_ABOUT: aboutBox(); return;
    case CMD_SORT_DATE: case CMD_SORT_SIZE: case CMD_SORT_NAME: case CMD_SORT_ORIGINAL: case CMD_SORT_TYPE:
    case CMD_SORT_PACKED: case CMD_SORT_RATIO: case CMD_SORT_PATH:
        setSortOrder(c.command);
        return;
    case CMD_FONT: chooseListFont(); return;
    case CMD_SAVE_NOW: SaveSettingsNow(windowState()); return;
    case CMD_INSTALL_DEFAULTS: restoreDefaults(); return;
    case CMD_HELP_ON_HELP: ShowHelpOnHelp(); return;
    case CMD_HELP_CONTENTS: ShowHelpContents(); return;
    case CMD_HELP_SEARCH: ShowHelpSearch(); return;
    case CMD_SELECT_ALL: list_->selectAll(true); return;
    case CMD_DESELECT_ALL: list_->selectAll(false); return;
    case CMD_CLOSE_ARCHIVE: closeArchiveCommand(); return;
    case CMD_EXIT: close(); return;
    case CMD_HELP_MENUS: ShowHelpTopic(kHelpMenus); return;
    case CMD_REUSE_WINDOWS: toggleReuseWindows(); return;
    case CMD_HINTS: ShowHelpTopic(54); return;
    case CMD_INFORMATION: archiveInformation(); return;
    case CMD_SAVE_ON_EXIT:
        ToggleSaveOnExit();
        updateMenuStates();
        return;
    case CMD_MAIL: mailArchive(); return;
    case CMD_ALWAYS_ON_TOP:
        CurrentSettings().alwaysOnTop = !CurrentSettings().alwaysOnTop;
        applyAlwaysOnTop();
        updateMenuStates();
        return;
    case CMD_TUTORIAL: ShowHelpTopic(5); return;
    case CMD_INTERNAL_ERROR: InternalError("win", __LINE__);
    default: break;
    }
    if (const OperationHandler* handler = FindOperation(c.command)) {
        (*handler)(c);
        return;
    }
    // An operation that nobody provides is not available; any other number
    // is a fault of the program.
    if (IsOperationCommand(c.command)) return;
    InternalError("win", __LINE__);
}

// ---- Window events ---------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (Services().busy) return;
    if (ShiftHeld()) {
        // Shift: the settings are saved and the program goes on.
        SaveSettingsNow(windowState());
        return;
    }
    const MainWindowHooks& hooks = WindowHooksOfMain();
    if (hooks.confirmCheckOutCleanup && !hooks.confirmCheckOutCleanup()) return;
    CloseArchive();
    if (CurrentSettings().saveOnExit) SaveSettingsNow(windowState());
    SaveDirectories();
    closing_ = true;
    event->accept();
    CloseHelpWindow();
    if (startupComplete_) QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
}

// Files dropped from a file manager: file URIs only, never from ourselves
// (a drag out of the list dropped back on the window).
namespace {
std::vector<std::string> DroppedFiles(const QMimeData* data) {
    std::vector<std::string> names;
    if (!data || !data->hasUrls()) return names;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        names.push_back(url.toLocalFile().toStdString());
    }
    return names;
}
}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() || Services().busy || !acceptDrops() || DroppedFiles(event->mimeData()).empty()) return;
    event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() || Services().busy || !acceptDrops()) return;
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (event->source() || Services().busy) return;
    const std::vector<std::string> names = DroppedFiles(event->mimeData());
    if (names.empty()) return;
    event->acceptProposedAction();
    // Handled after the drop has ended, as a posted message would be.
    QTimer::singleShot(0, this, [this, names] { receiveDrop(kDropModeWindow, names); });
}

void MainWindow::commitData(QSessionManager& manager) {
    // The session is ending: refused while a dialog is up or an operation
    // runs, and when a pending CheckOut is not given up.
    if (QApplication::activeModalWidget() || Services().busy) {
        if (manager.allowsInteraction()) {
            ShowMessage(0, AsOwner(this), 536, MsgIcon::Error, MsgButtons::Ok);
            manager.release();
        }
        manager.cancel();
        return;
    }
    const MainWindowHooks& hooks = WindowHooksOfMain();
    if (hooks.shutdownCheck && !hooks.shutdownCheck()) manager.cancel();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    switch (event->type()) {
    case QEvent::ActivationChange:
        if (isActiveWindow() && reapplyOnTop_) applyAlwaysOnTop();
        break;
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        update();
        break;
    case QEvent::FontChange:
    case QEvent::ApplicationFontChange:
        applyListFont();
        break;
    case QEvent::LocaleChange:
        ReloadIntl();
        applyListFont();
        list_->redraw();
        break;
    default:
        break;
    }
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    updateTitle();
}

void MainWindow::focusInEvent(QFocusEvent* event) {
    QMainWindow::focusInEvent(event);
    list_->setFocus();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // F1 in an open menu: help on the highlighted item.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        if (auto* m = qobject_cast<QMenu*>(watched)) {
            const QAction* a = m->activeAction();
            const int command = a ? a->property("orvaneCommand").toInt() : lastMenuCommand_;
            m->close();
            ShowHelpAnchor(kHelpMenus, command ? "cmd" + std::to_string(command) : std::string());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace orvane
