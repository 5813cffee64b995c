// The command runner's dialogs: "DOS Command Error" (2400), the "Error" of
// a non-zero error level (900) and the waiting dialog (400).
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "formats/textformat.h"
#include "operations/runner/exit_report.h"
#include "platform/dialog_numbers.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qtui.h"
#include "platform/texts.h"

namespace orvane {
namespace {

constexpr int kTextWaitingFor = 477;
constexpr int kTextActivate = 478;

QString FromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The text as the box shows it: each of the engines' and the tables' line
// ends is one line break.
QString DialogText(std::string_view text) {
    QString q = FromUtf8(text);
    q.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    q.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return q;
}

QPushButton* Button(QDialogButtonBox* box, const QString& text, QDialogButtonBox::ButtonRole role,
                    int control) {
    QPushButton* b = box->addButton(text, role);
    SetControlNumber(b, control);
    return b;
}

// "DOS Command Error": OK, Cancel or closing end it; "View Command Output"
// ends it asking for the output; "&Help" opens topic 999 and leaves it up.
int RunDosCommandError(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<DosCommandErrorState&>(base);
    state.viewOutput = false;
    HelpContextScope help(DosCommandErrorState::kHelpTopic);
    QDialog d(owner);
    d.setObjectName("dosCommandError");
    d.setWindowTitle("DOS Command Error");
    auto* layout = new QVBoxLayout(&d);
    auto* edit = new QPlainTextEdit(DialogText(state.text));
    edit->setReadOnly(true);
    edit->setTabChangesFocus(true);
    edit->setMinimumWidth(360);
    edit->setMaximumHeight(120);
    SetControlNumber(edit, DosCommandErrorState::kEdit);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = Button(buttons, "OK", QDialogButtonBox::AcceptRole, 1);
    QPushButton* view = Button(buttons, "View Command Output", QDialogButtonBox::ActionRole,
                               DosCommandErrorState::kViewOutput);
    QPushButton* helpButton =
        Button(buttons, "&Help", QDialogButtonBox::HelpRole, DosCommandErrorState::kHelp);
    QObject::connect(ok, &QPushButton::clicked, &d, [&d] { d.done(1); });
    QObject::connect(view, &QPushButton::clicked, &d, [&d, &state] {
        state.viewOutput = true;
        d.done(DosCommandErrorState::kViewOutput);
    });
    QObject::connect(helpButton, &QPushButton::clicked, &d,
                     [] { ShowHelpTopic(DosCommandErrorState::kHelpTopic); });
    layout->addWidget(buttons);
    view->setDefault(true);
    view->setFocus();
    CentreOver(d, owner);
    const int result = d.exec();
    return result == QDialog::Rejected ? 2 : result;
}

// "Error": the error level was not 0; the one button, Escape or closing
// end it (the caller opens the output then).
int RunNonZeroLevel(DialogState&, QWidget* owner) {
    QDialog d(owner);
    d.setObjectName("nonZeroLevel");
    d.setWindowTitle("Error");
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(new QLabel(NonZeroLevelState::kText));
    auto* buttons = new QDialogButtonBox;
    QPushButton* view =
        Button(buttons, "View Command Output", QDialogButtonBox::AcceptRole, NonZeroLevelState::kViewOutput);
    QObject::connect(view, &QPushButton::clicked, &d, [&d] { d.done(1); });
    layout->addWidget(buttons);
    view->setDefault(true);
    view->setFocus();
    CentreOver(d, owner);
    d.exec();
    return 1;
}

// The waiting dialog closes itself when it loses activation: the user went
// elsewhere, and the wait goes on.
class CloseOnDeactivate final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) active_ = true;
        if (event->type() == QEvent::WindowDeactivate && active_) static_cast<QDialog*>(watched)->done(2);
        return false;
    }

private:
    bool active_ = false;
};

int RunWaiting(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<WaitingDialogState&>(base);
    state.stopWaiting = state.activate = false;
    QDialog d(owner);
    d.setObjectName("waiting");
    d.setWindowTitle("Orvane");
    auto* layout = new QVBoxLayout(&d);
    layout->addWidget(
        new QLabel(FromUtf8(FormatText(LoadText(kTextWaitingFor), {std::string_view(state.label)}))));
    auto* buttons = new QDialogButtonBox;
    QPushButton* activate =
        Button(buttons, FromUtf8(FormatText(LoadText(kTextActivate), {std::string_view(state.label)})),
               QDialogButtonBox::RejectRole, 2);
    QPushButton* stop = Button(buttons, "&Stop Waiting", QDialogButtonBox::AcceptRole, 1);
    QObject::connect(activate, &QPushButton::clicked, &d, [&d, &state] {
        state.activate = true;
        d.done(2);
    });
    QObject::connect(stop, &QPushButton::clicked, &d, [&d, &state] {
        state.stopWaiting = true;
        d.done(1);
    });
    layout->addWidget(buttons);
    activate->setDefault(true);
    activate->setFocus();
    CloseOnDeactivate closer;
    d.installEventFilter(&closer);
    CentreOver(d, owner);
    d.exec();
    return state.stopWaiting ? 1 : 2;
}

}  // namespace

void RegisterRunnerDialogs(QtUi& ui) {
    ui.registerDialog(kDialogDosCommandError, RunDosCommandError);
    ui.registerDialog(kDialogNonZeroLevel, RunNonZeroLevel);
    ui.registerDialog(kDialogWaiting, RunWaiting);
}

}  // namespace orvane
