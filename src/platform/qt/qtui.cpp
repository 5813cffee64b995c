#include "platform/qt/qtui.h"

#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <cstdio>

#include "platform/misc.h"
#include "platform/msgbox.h"

namespace orvane {
namespace {

QtUi* g_qtUi = nullptr;

QMessageBox::Icon IconOf(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Error: return QMessageBox::Critical;
    case MsgIcon::Warning: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The buttons of each set, in the order the boxes show them (the default
// button is a 1-based position in this order).
std::vector<QMessageBox::StandardButton> ButtonsOf(MsgButtons buttons) {
    switch (buttons) {
    case MsgButtons::Ok: return {QMessageBox::Ok};
    case MsgButtons::OkCancel: return {QMessageBox::Ok, QMessageBox::Cancel};
    case MsgButtons::YesNo: return {QMessageBox::Yes, QMessageBox::No};
    case MsgButtons::YesNoCancel: return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case MsgButtons::RetryCancel: return {QMessageBox::Retry, QMessageBox::Cancel};
    case MsgButtons::AbortRetryIgnore: return {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore};
    }
    return {QMessageBox::Ok};
}

MsgResult ResultOf(QMessageBox::StandardButton b) {
    switch (b) {
    case QMessageBox::Ok: return MsgResult::Ok;
    case QMessageBox::Cancel: return MsgResult::Cancel;
    case QMessageBox::Abort: return MsgResult::Abort;
    case QMessageBox::Retry: return MsgResult::Retry;
    case QMessageBox::Ignore: return MsgResult::Ignore;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    default: return MsgResult::Cancel;
    }
}

// F1 anywhere in a modal box or dialog asks for the help topic in force:
// the program's thread-wide help key, in Qt's form.
class HelpKeyFilter final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->isAutoRepeat()) return false;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !watched->isWidgetType()) return false;
        QWidget* w = static_cast<QWidget*>(watched);
        if (w != modal && !modal->isAncestorOf(w)) return false;
        const int topic = Services().helpContext;
        if (topic == 0) return false;
        ShowHelpTopic(topic);
        return true;
    }
};

HelpKeyFilter* g_helpKeys = nullptr;

}  // namespace

QtUi* TheQtUi() { return g_qtUi; }

QtUi::QtUi() {
    g_qtUi = this;
    if (!g_helpKeys && qApp) {
        g_helpKeys = new HelpKeyFilter;
        qApp->installEventFilter(g_helpKeys);
    }
}

QtUi::~QtUi() {
    if (g_qtUi == this) g_qtUi = nullptr;
    if (&ui() == this) SetUi(nullptr);
    if (g_helpKeys && qApp) qApp->removeEventFilter(g_helpKeys);
    delete g_helpKeys;
    g_helpKeys = nullptr;
}

QWidget* QtUi::ownerWidget(Owner owner) const {
    if (owner) return AsWidget(owner);
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return mainWindow_;
}

MsgResult QtUi::message(const MessageBox& box) {
    if (Services().window.suspendAlwaysOnTop) Services().window.suspendAlwaysOnTop();
    QMessageBox mb(ownerWidget(box.owner));
    mb.setWindowModality(Qt::ApplicationModal);
    mb.setWindowTitle(QString::fromStdString(box.caption.empty() ? std::string("Orvane") : box.caption));
    // Plain text always: a name such as "<b>x</b>" is shown as it is, never
    // read as markup. A message's line break ("\n\r" in the engines' texts)
    // is one line break.
    QString text = QString::fromStdString(box.text);
    text.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    mb.setTextFormat(Qt::PlainText);
    mb.setText(text);
    mb.setIcon(IconOf(box.icon));
    mb.setProperty("orvaneText", box.textNumber);
    mb.setProperty("orvaneHelp", box.helpTopic);
    const auto buttons = ButtonsOf(box.buttons);
    QMessageBox::StandardButtons set;
    for (auto b : buttons) set |= b;
    mb.setStandardButtons(set);
    const std::size_t def = box.defaultButton >= 1 && static_cast<std::size_t>(box.defaultButton) <= buttons.size()
                                ? static_cast<std::size_t>(box.defaultButton - 1)
                                : 0;
    mb.setDefaultButton(buttons[def]);
    if (box.buttons == MsgButtons::Ok) mb.setEscapeButton(QMessageBox::Ok);
    if (box.helpTopic != 0) {
        // The Help button opens the topic and leaves the box up.
        QPushButton* help = mb.addButton(QMessageBox::Help);
        // Taken from the button box, which would end the box on any button.
        QObject::disconnect(help, &QAbstractButton::clicked, nullptr, nullptr);
        const int topic = box.helpTopic;
        QObject::connect(help, &QPushButton::clicked, [topic] { ShowHelpTopic(topic); });
    }
    mb.exec();
    QAbstractButton* clicked = mb.clickedButton();
    if (!clicked) {
        // Closed by the window manager: the box's cancelling answer.
        if (set & QMessageBox::Cancel) return MsgResult::Cancel;
        if (set & QMessageBox::No) return MsgResult::No;
        return ResultOf(buttons[def]);
    }
    return ResultOf(mb.standardButton(clicked));
}

int QtUi::dialog(int dialogNumber, DialogState& state, Owner owner) {
    auto it = dialogs_.find(dialogNumber);
    if (it == dialogs_.end()) InternalError("qtui", __LINE__);
    ServiceState& s = Services();
    const int savedNumber = s.dialogNumber;
    s.dialogNumber = dialogNumber;
    if (s.window.suspendAlwaysOnTop) s.window.suspendAlwaysOnTop();
    const int result = it->second(state, ownerWidget(owner));
    s.dialogNumber = savedNumber;
    return result;
}

void QtUi::beep(BeepKind) { QApplication::beep(); }

void QtUi::stop(int exitCode) {
    std::fflush(nullptr);
    ::_exit(exitCode);
}

void QtUi::registerDialog(int number, DialogRunner runner) { dialogs_[number] = std::move(runner); }

}  // namespace orvane
