// The dialogs of the layers below the window: the name question (1700),
// "Archive Operation Interrupted" (2000), "Archive Format" (3100) and
// "Confirm File Overwrite" (4400).
#include "platform/qt/dialogs.h"

#include <algorithm>

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

#include "catalogue/formatdlg.h"
#include "catalogue/namedlg.h"
#include "operations/adapters/standard_host.h"
#include "platform/intl.h"
#include "platform/misc.h"
#include "platform/qt/dlgfmcfg.h"
#include "platform/qt/dlgloc.h"
#include "platform/qt/dlgwelcome.h"
#include "platform/qt/passworddlg.h"
#include "platform/qt/opdialogs.h"
#include "platform/qt/qtui.h"

namespace orvane {

QWidget* FindControl(QWidget* dialog, int number) {
    if (!dialog) return nullptr;
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (w->property(kControlProperty).toInt() == number) return w;
    return nullptr;
}

HelpContextScope::HelpContextScope(int topic) : saved_(Services().helpContext) { Services().helpContext = topic; }
HelpContextScope::~HelpContextScope() { Services().helpContext = saved_; }

QPoint KeptOnScreen(const QRect& frame, const QRect& available) {
    if (!available.isValid()) return frame.topLeft();
    // Right and bottom edges first, then left and top: a dialog larger than
    // the screen keeps its title bar and left edge in reach.
    const int x = std::max(available.left(), std::min(frame.left(), available.right() + 1 - frame.width()));
    const int y = std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - frame.height()));
    return {x, y};
}

void CentreOver(QDialog& dialog, QWidget* owner) {
    dialog.adjustSize();
    QRect area;
    QScreen* screen = nullptr;
    if (owner && owner->isVisible()) {
        area = owner->window()->frameGeometry();
        screen = QGuiApplication::screenAt(area.center());
        if (!screen) screen = owner->window()->screen();
    }
    if (!screen) screen = QApplication::primaryScreen();
    if (!area.isValid() && screen) area = screen->availableGeometry();
    if (!area.isValid()) return;
    QRect r = dialog.frameGeometry();
    r.moveCenter(area.center());
    // An owner near or past the screen's edge would put part of the dialog
    // (its buttons, often) where nobody can reach it.
    dialog.move(screen ? KeptOnScreen(r, screen->availableGeometry()) : r.topLeft());
}

namespace {

QPushButton* AddButton(QDialogButtonBox* box, const QString& text, QDialogButtonBox::ButtonRole role, int control = 0) {
    QPushButton* b = box->addButton(text, role);
    if (control) SetControlNumber(b, control);
    return b;
}

// "Archive Operation Interrupted": "&Continue" goes on, "&Abort" ends the
// run. Closing the dialog counts as Continue.
int RunInterrupted(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<InterruptedDialogState&>(base);
    state.abort = false;
    QDialog d(owner);
    d.setObjectName("interrupted");
    d.setWindowTitle("Orvane");
    auto* layout = new QVBoxLayout(&d);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(d.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    row->addWidget(icon);
    row->addWidget(new QLabel("Archive Operation Interrupted"), 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox;
    QPushButton* cont = AddButton(buttons, "&Continue", QDialogButtonBox::AcceptRole, 1);
    QPushButton* abort = AddButton(buttons, "&Abort", QDialogButtonBox::RejectRole, 2);
    cont->setDefault(true);
    cont->setFocus();
    QObject::connect(cont, &QPushButton::clicked, &d, [&d] { d.done(1); });
    QObject::connect(abort, &QPushButton::clicked, &d, [&d, &state] {
        state.abort = true;
        d.done(2);
    });
    layout->addWidget(buttons);
    CentreOver(d, owner);
    d.exec();
    return state.abort ? 2 : 1;
}

// A line edit selects all its text when focus reaches it from the keyboard
// or as its dialog opens; a proposal is there to be completed, so the
// caret goes to its end instead once the focus has arrived.
class CaretAtEndOnFocus final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn) {
            auto* edit = static_cast<QLineEdit*>(watched);
            QTimer::singleShot(0, edit, [edit] {
                edit->deselect();
                edit->end(false);
            });
        }
        return false;
    }
};

// The name question: the proposal in the edit field, the caret at its end
// so that typing completes it; OK only while there is a name that fits in
// a directory entry.
int RunNameQuestion(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<NameQuestionState&>(base);
    HelpContextScope help(NameQuestionState::kHelpTopic);
    QDialog d(owner);
    d.setObjectName("nameQuestion");
    d.setWindowTitle("Filename");
    auto* layout = new QVBoxLayout(&d);
    auto* label = new QLabel(
        QString::fromUtf8(kNameQuestionText.data(), static_cast<qsizetype>(kNameQuestionText.size())));
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* edit = new QLineEdit(QString::fromStdString(state.name));
    SetControlNumber(edit, NameQuestionState::kEditControl);
    label->setBuddy(edit);
    edit->setMinimumWidth(320);
    edit->setCursorPosition(static_cast<int>(edit->text().size()));
    edit->installEventFilter(new CaretAtEndOnFocus(edit));
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = AddButton(buttons, "OK", QDialogButtonBox::AcceptRole, 1);
    AddButton(buttons, "Cancel", QDialogButtonBox::RejectRole, 2);
    QPushButton* helpButton = AddButton(buttons, "&Help", QDialogButtonBox::HelpRole);
    ok->setDefault(true);
    auto acceptable = [edit] {
        const QByteArray bytes = edit->text().toUtf8();
        return !bytes.isEmpty() && bytes.size() <= NAME_MAX;
    };
    ok->setEnabled(acceptable());
    QObject::connect(edit, &QLineEdit::textChanged, ok, [ok, acceptable] { ok->setEnabled(acceptable()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, [&d, acceptable] {
        if (acceptable()) d.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(helpButton, &QPushButton::clicked, [] { ShowHelpTopic(NameQuestionState::kHelpTopic); });
    layout->addWidget(buttons);
    edit->setFocus();
    CentreOver(d, owner);
    if (d.exec() != QDialog::Accepted) return 2;
    state.name = edit->text().toStdString();
    return 1;
}

int RunArchiveFormat(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<ArchiveFormatDialog&>(base);
    HelpContextScope help(kHelpArchiveFormat);
    QDialog d(owner);
    d.setObjectName("archiveFormat");
    d.setWindowTitle("Archive Format");
    auto* layout = new QVBoxLayout(&d);
    auto* group = new QGroupBox("Archive Format");
    auto* inner = new QVBoxLayout(group);
    auto* zip = new QRadioButton("&ZIP");
    auto* lzh = new QRadioButton("&LZH");
    auto* arj = new QRadioButton("&ARJ");
    SetControlNumber(zip, kControlFormatZip);
    SetControlNumber(lzh, kControlFormatLzh);
    SetControlNumber(arj, kControlFormatArj);
    inner->addWidget(zip);
    inner->addWidget(lzh);
    inner->addWidget(arj);
    (state.kind == KIND_LZH ? lzh : state.kind == KIND_ARJ ? arj : zip)->setChecked(true);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = AddButton(buttons, "OK", QDialogButtonBox::AcceptRole, 1);
    AddButton(buttons, "Cancel", QDialogButtonBox::RejectRole, 2);
    QPushButton* helpButton = AddButton(buttons, "&Help", QDialogButtonBox::HelpRole, kControlFormatHelp);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(helpButton, &QPushButton::clicked, [] { ShowHelpTopic(kHelpArchiveFormat); });
    layout->addWidget(buttons);
    CentreOver(d, owner);
    if (d.exec() != QDialog::Accepted) return 2;
    state.kind = lzh->isChecked() ? KIND_LZH : arj->isChecked() ? KIND_ARJ : KIND_ZIP;
    return 1;
}

QString SizeDateLine(std::uint64_t size, std::uint32_t dateTime) {
    const QString sizeText = size == ENGINE_UNKNOWN_SIZE64 ? QString("?") : QString::fromStdString(FormatNumber(size));
    return QString("%1 bytes   %2   %3")
        .arg(sizeText, QString::fromStdString(FormatDosDate(dateTime)), QString::fromStdString(FormatDosTime(dateTime)));
}

int RunOverwrite(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<OverwriteDialogState&>(base);
    HelpContextScope help(kOverwriteHelpTopic);
    state.answer = ENGINE_OVERWRITE_CANCEL;
    QDialog d(owner);
    d.setObjectName("confirmOverwrite");
    d.setWindowTitle("Confirm File Overwrite");
    auto* layout = new QHBoxLayout(&d);
    auto* icon = new QLabel;
    icon->setPixmap(d.style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Replace File:"), 0, 0, 1, 2);
    grid->addWidget(new QLabel(QString::fromStdString(state.replacePath)), 1, 1);
    grid->addWidget(new QLabel(SizeDateLine(state.replaceSize, state.replaceDateTime)), 2, 1);
    grid->addWidget(new QLabel("With File:"), 3, 0, 1, 2);
    grid->addWidget(new QLabel(QString::fromStdString(state.withName)), 4, 1);
    grid->addWidget(new QLabel(SizeDateLine(state.withSize, state.withDateTime)), 5, 1);
    grid->setColumnMinimumWidth(0, 16);
    layout->addLayout(grid, 1);
    auto* column = new QVBoxLayout;
    auto answer = [&d, &state](int value) {
        state.answer = value;
        d.done(1);
    };
    auto* yes = new QPushButton("&Yes");
    auto* all = new QPushButton("Yes to &All");
    auto* no = new QPushButton("&No");
    auto* cancel = new QPushButton("Cancel");
    auto* helpButton = new QPushButton("&Help");
    all->setEnabled(state.allowYesToAll);
    yes->setDefault(true);
    for (QPushButton* b : {yes, all, no, cancel, helpButton}) column->addWidget(b);
    column->addStretch(1);
    layout->addLayout(column);
    QObject::connect(yes, &QPushButton::clicked, &d, [=] { answer(ENGINE_OVERWRITE_YES); });
    QObject::connect(all, &QPushButton::clicked, &d, [=] { answer(ENGINE_OVERWRITE_YES_TO_ALL); });
    QObject::connect(no, &QPushButton::clicked, &d, [=] { answer(ENGINE_OVERWRITE_NO); });
    QObject::connect(cancel, &QPushButton::clicked, &d, [=] { answer(ENGINE_OVERWRITE_CANCEL); });
    QObject::connect(helpButton, &QPushButton::clicked, [] { ShowHelpTopic(kOverwriteHelpTopic); });
    yes->setFocus();
    CentreOver(d, owner);
    d.exec();
    return 1;
}

}  // namespace

void RegisterPlatformDialogs(QtUi& ui) {
    ui.registerDialog(kDialogNameQuestion, RunNameQuestion);
    ui.registerDialog(kDialogInterrupted, RunInterrupted);
    ui.registerDialog(kDialogArchiveFormat, RunArchiveFormat);
    ui.registerDialog(kDialogOverwrite, RunOverwrite);
    RegisterProgramLocationsDialog(ui);
    RegisterWelcomeDialog(ui);
    RegisterShellConfigurationDialog(ui);
    RegisterAddDialog(ui);
    RegisterExtractDialogs(ui);
    RegisterRunnerDialogs(ui);
    RegisterPasswordDialog(ui);
}

}  // namespace orvane
