/*
 * Shows setup's windows with Qt and hands the user's answers back to the setup logic. The Welcome
 * dialog runs modally and calls back at each OK, closing only when the callback approves the
 * directory. The status dialog is modeless: showStatus creates it, hideStatus destroys it, and
 * status and meter calls without one do nothing. The copy runs on the same thread as the windows,
 * so it must call pump regularly for clicks to be handled. Confirming Cancel stops nothing by
 * itself; it sets a flag that pump reports to the copy loop.
 */
#include "setup/qt/setup_ui.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <cstdio>

#include "platform/qt/dialogs.h"
#include "platform/qt/instance.h"
#include "setup/qt/meter.h"
#include "setup/setup_texts.h"

namespace orvane::setup {
namespace {

QString Caption() { return QString::fromUtf8(SetupTextOf(kTextCaption).data(), static_cast<int>(SetupTextOf(kTextCaption).size())); }

// The bytes are read as UTF-8, the same encoding toStdString writes when WelcomeDialog::accept
// hands the directory back.
QString Q(const std::string& text) { return QString::fromStdString(text); }

QMessageBox::Icon IconOf(SetupIcon icon) {
    switch (icon) {
        case SetupIcon::Error: return QMessageBox::Critical;
        case SetupIcon::Information: return QMessageBox::Information;
        case SetupIcon::Question: return QMessageBox::Question;
    }
    // Reached only for a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new icon is left out.
    return QMessageBox::NoIcon;
}

// Control 101 holds at most 65 characters, as the dialog always had; a
// Linux path may be longer, so the limit is the system's path length here.
constexpr int kDirectoryLimit = 4095;

}  // namespace

WelcomeDialog::WelcomeDialog(const std::string& defaultDirectory, std::function<bool(const std::string&)> accept)
    : check_(std::move(accept)) {
    setWindowTitle(Caption());
    setObjectName(QStringLiteral("dialog100"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Welcome to Orvane Setup.\n\nSetup copies Orvane into the directory "
                                                "below and then starts it."),
                                 this));
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Install to:"), this);
    directory_ = new QLineEdit(Q(defaultDirectory), this);
    directory_->setMaxLength(kDirectoryLimit);
    directory_->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
    SetControlNumber(directory_, 101);
    label->setBuddy(directory_);
    row->addWidget(label);
    row->addWidget(directory_, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    SetControlNumber(ok_, 1);
    SetControlNumber(buttons->button(QDialogButtonBox::Cancel), 2);
    layout->addWidget(buttons);
    // This goes to the override below, not straight to QDialog, so OK can leave the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &WelcomeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &WelcomeDialog::reject);
    // OK only while there is a directory to install to.
    connect(directory_, &QLineEdit::textChanged, this, [this](const QString& text) { ok_->setEnabled(!text.isEmpty()); });
    // The default text was set before the signal was connected, so the first state of OK has to be
    // worked out by hand.
    ok_->setEnabled(!directory_->text().isEmpty());
    CentreOver(*this, nullptr);
}

void WelcomeDialog::accept() {
    // When the check refuses, the dialog stays open with the typed text, and the user can correct
    // it and press OK again.
    if (check_(directory_->text().toStdString())) QDialog::accept();
}

StatusDialog::StatusDialog() {
    setWindowTitle(Caption());
    setObjectName(QStringLiteral("dialog300"));
    auto* layout = new QVBoxLayout(this);
    action_ = new QLabel(this);
    file_ = new QLabel(this);
    SetControlNumber(action_, 103);
    SetControlNumber(file_, 104);
    meter_ = new SetupMeter(this);
    SetControlNumber(meter_, 100);
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    SetControlNumber(cancel_, 2);
    layout->addWidget(action_);
    layout->addWidget(file_);
    layout->addWidget(meter_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, this, &StatusDialog::reject);
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
}

void StatusDialog::setTexts(const QString& action, const QString& file) {
    action_->setText(action);
    file_->setText(file);
}

void StatusDialog::showEvent(QShowEvent* event) {
    // All of this is reset before the base class shows the dialog, so it appears with empty texts.
    // Range 0 makes the meter show 0% until the first meter() call brings the real range.
    cancel_->setEnabled(true);
    setTexts({}, {});
    meter_->setRange(0);
    meter_->setPosition(0);
    CentreOver(*this, nullptr);
    QDialog::showEvent(event);
}

// Does not call QDialog::reject, so the dialog stays visible until the copy loop sees the flag.
// During the copy this runs inside pump's processEvents, so copying stands still while the
// question is open.
void StatusDialog::reject() {
    // A disabled button means cancelling was already confirmed; Escape or the close button then
    // asks nothing more.
    if (!cancel_->isEnabled()) return;
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, Caption(), Q(FormatSetupText(kTextReallyCancel)), QMessageBox::Yes | QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        cancel_->setEnabled(false);
        cancelled_ = true;
    }
}

QtSetupUi::QtSetupUi() = default;
QtSetupUi::~QtSetupUi() = default;

void QtSetupUi::message(int number, const std::string& text, SetupIcon icon) {
    // Also on standard error: a terminal that started setup (or a log) keeps
    // why it stopped after the box is gone.
    std::fprintf(stderr, "setup: %d: %s\n", number, text.c_str());
    // The box belongs to the status dialog while that is showing; before it exists or after it is
    // gone, the box has no parent.
    QMessageBox box(IconOf(icon), Caption(), Q(text), QMessageBox::Ok, status_ && status_->isVisible() ? status_.get() : nullptr);
    box.exec();
}

void QtSetupUi::alreadyRunning() {
    std::fprintf(stderr, "setup: %s\n", std::string(kTextAlreadyRunning).c_str());
    QMessageBox box(QMessageBox::Critical, Caption(), Q(std::string(kTextAlreadyRunning)), QMessageBox::Ok);
    box.exec();
}

bool QtSetupUi::archiveManagerRunning() { return !FindRunningWindows().empty(); }

bool QtSetupUi::welcome(const std::string& defaultDirectory, const std::function<bool(const std::string&)>& accept) {
    WelcomeDialog dialog(defaultDirectory, accept);
    return dialog.exec() == QDialog::Accepted;
}

void QtSetupUi::showStatus() {
    if (!status_) status_ = std::make_unique<StatusDialog>();
    status_->show();
    // Gives the new window a chance to paint before the copy takes over the thread.
    QApplication::processEvents();
}

void QtSetupUi::hideStatus() {
    if (status_) status_->hide();
    // Destroyed, not just hidden: showEvent does not clear cancelled_, so only a new dialog starts
    // without an old cancellation.
    status_.reset();
}

void QtSetupUi::status(const std::string& action, const std::string& file) {
    if (status_) status_->setTexts(Q(action), Q(file));
}

void QtSetupUi::meter(unsigned position, unsigned range) {
    if (!status_) return;
    // setRange repaints every time, so an unchanged range is not set again; setPosition repaints
    // only when the percentage changes.
    if (status_->meter()->range() != range) status_->meter()->setRange(range);
    status_->meter()->setPosition(position);
}

bool QtSetupUi::pump() {
    QApplication::processEvents();
    return status_ && status_->cancelled();
}

bool QtSetupUi::start(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& directory) {
    QStringList args;
    for (const std::string& a : arguments) args << Q(a);
    // Detached, so the program outlives setup. The arguments go as a list without a shell, so
    // spaces in a path need no quoting. The result tells only whether the program could be
    // started.
    return QProcess::startDetached(Q(program), args, Q(directory));
}

}  // namespace orvane::setup
