// The desktop configuration dialog. Only "&Associate Orvane With Archives"
// can change here; the two boxes of the old file manager are shown
// unchecked and disabled, with the note that says so.
#include "platform/qt/dlgfmcfg.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "operations/shellconfig.h"
#include "platform/dialog_numbers.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qtui.h"

namespace orvane {
namespace {

int RunShellConfiguration(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<ShellConfigurationState&>(base);
    HelpContextScope help(kHelpShellConfiguration);
    QDialog d(owner);
    d.setObjectName("shellConfiguration");
    d.setWindowTitle("File Manager Configuration");
    auto* layout = new QVBoxLayout(&d);
    auto* assoc = new QCheckBox("&Associate Orvane With Archives");
    SetControlNumber(assoc, kControlShellAssoc);
    assoc->setChecked(state.settings.assoc);
    auto* include = new QCheckBox("&Include Orvane in File Manager Menus");
    SetControlNumber(include, kControlShellInclude);
    include->setChecked(false);
    include->setEnabled(false);
    auto* start = new QCheckBox("&Start and Stop Orvane With File Manager");
    SetControlNumber(start, kControlShellStart);
    start->setChecked(false);
    start->setEnabled(false);
    auto* note = new QLabel(QString::fromStdString(state.note));
    SetControlNumber(note, kControlShellNote);
    note->setWordWrap(true);
    layout->addWidget(assoc);
    layout->addWidget(include);
    layout->addWidget(start);
    layout->addWidget(note);

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    SetControlNumber(ok, 1);
    SetControlNumber(buttons->addButton("Cancel", QDialogButtonBox::RejectRole), 2);
    QPushButton* helpButton = buttons->addButton("&Help", QDialogButtonBox::HelpRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, [&] {
        state.settings.assoc = assoc->isChecked();
        state.settings.include = include->isChecked();
        state.settings.start = start->isChecked();
        d.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(helpButton, &QPushButton::clicked, [] { ShowHelpTopic(kHelpShellConfiguration); });
    layout->addWidget(buttons);
    ok->setFocus();
    CentreOver(d, owner);
    return d.exec() == QDialog::Accepted ? 1 : 2;
}

}  // namespace

void RegisterShellConfigurationDialog(QtUi& ui) { ui.registerDialog(kDialogShellConfiguration, RunShellConfiguration); }

}  // namespace orvane
