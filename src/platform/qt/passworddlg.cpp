/*
 * Asks for the archive password in a modal dialog. The runner shows the stored password masked,
 * passes what was typed to AcceptPassword as UTF-8 bytes and closes when that agrees; otherwise
 * the dialog stays open for another try. It wipes its byte buffer after each attempt and clears
 * the edit before returning.
 */
#include "platform/qt/passworddlg.h"

#include <string.h>

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "formats/textformat.h"
#include "operations/password.h"
#include "platform/misc.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qtui.h"

namespace orvane {

namespace {

int RunPassword(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<PasswordDialogState&>(base);
    // Reset first, so a cancelled run cannot leave a true from an earlier one.
    state.accepted = false;
    HelpContextScope help(kPasswordHelpTopic);
    QDialog d(owner);
    d.setObjectName("password");
    d.setWindowTitle("Password");
    auto* layout = new QVBoxLayout(&d);
    // The question appears only when a particular member needs the password.
    if (!state.memberName.empty()) {
        auto* question = new QLabel(QString("Enter the password for the encrypted member\n%1")
                                        .arg(QString::fromStdString(MessageName(state.memberName))));
        // Member names come from the archive; as plain text, a name such as <b>x</b> is shown
        // literally instead of being taken as markup.
        question->setTextFormat(Qt::PlainText);
        layout->addWidget(question);
    }
    auto* edit = new QLineEdit;
    SetControlNumber(edit, kControlPasswordEdit);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(kPasswordMaxLength);
    edit->setText(QString::fromStdString(state.password));
    layout->addWidget(edit);
    auto* note = new QLabel("Note: Password will automatically be cleared when archive is closed.");
    SetControlNumber(note, kTextPasswordNote);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    QPushButton* helpButton = buttons->addButton("&Help", QDialogButtonBox::HelpRole);
    SetControlNumber(ok, 1);
    SetControlNumber(cancel, 2);
    SetControlNumber(helpButton, kControlPasswordHelp);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        // The length limit above counts characters, while this buffer holds UTF-8 bytes: an é is
        // one there and two here.
        QByteArray typed = edit->text().toUtf8();
        const bool accepted =
            AcceptPassword(state, std::string_view(typed.constData(), static_cast<std::size_t>(typed.size())),
                           AsOwner(&d));
        ::explicit_bzero(typed.data(), static_cast<std::size_t>(typed.size()));
        if (accepted) d.done(1);
    });
    QObject::connect(cancel, &QPushButton::clicked, &d, [&d] { d.done(2); });
    QObject::connect(helpButton, &QPushButton::clicked, [] { ShowHelpTopic(kPasswordHelpTopic); });
    layout->addWidget(buttons);
    edit->setFocus();
    CentreOver(d, owner);
    // Esc and the close button yield 0 and are reported as 2, like Cancel.
    const int result = d.exec() == 1 ? 1 : 2;
    // The edit's copy of the text goes with the dialog; clear it first.
    edit->clear();
    return result;
}

}  // namespace

void RegisterPasswordDialog(QtUi& ui) { ui.registerDialog(kDialogPassword, RunPassword); }

}  // namespace orvane
