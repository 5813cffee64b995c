// The Welcome dialog: the program's picture, the features, the choice of
// an express or a custom setup. What the choice leads to is not here.
#include "platform/qt/dlgwelcome.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "operations/firstrun.h"
#include "platform/dialog_numbers.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qtui.h"

namespace orvane {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The program's own icon: the owner's, else the application's, else the
// one the window ships.
QIcon ProgramIcon(QWidget* owner) {
    if (owner && !owner->windowIcon().isNull()) return owner->windowIcon();
    if (!QApplication::windowIcon().isNull()) return QApplication::windowIcon();
    return QIcon(":/orvane/orvane.svg");
}

int RunWelcome(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<WelcomeState&>(base);
    HelpContextScope help(kHelpWelcome);
    QDialog d(owner);
    d.setObjectName("welcome");
    d.setWindowTitle(Q(state.caption));
    auto* layout = new QVBoxLayout(&d);
    auto* top = new QHBoxLayout;
    auto* picture = new QLabel;
    SetControlNumber(picture, kControlWelcomePicture);
    picture->setFixedSize(96, 96);
    picture->setScaledContents(true);   // stretched over the control, as the picture always was
    picture->setPixmap(ProgramIcon(owner).pixmap(96, 96));
    top->addWidget(picture);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(Q(state.title));
    SetControlNumber(title, kControlWelcomeTitle);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    auto* features = new QLabel(Q(state.features));
    SetControlNumber(features, kControlWelcomeFeatures);
    features->setWordWrap(true);
    texts->addWidget(features);
    top->addLayout(texts, 1);
    layout->addLayout(top);

    auto* express = new QRadioButton("&Express Setup");
    SetControlNumber(express, kControlWelcomeExpress);
    auto* custom = new QRadioButton("&Custom Setup");
    SetControlNumber(custom, kControlWelcomeCustom);
    (state.express ? express : custom)->setChecked(true);
    layout->addWidget(express);
    layout->addWidget(custom);

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    SetControlNumber(ok, 1);
    SetControlNumber(buttons->addButton("Cancel", QDialogButtonBox::RejectRole), 2);
    QPushButton* helpButton = buttons->addButton("&Help", QDialogButtonBox::HelpRole);
    SetControlNumber(helpButton, kControlWelcomeHelp);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, [&] {
        state.express = express->isChecked();
        d.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(helpButton, &QPushButton::clicked, [] { ShowHelpTopic(kHelpWelcome); });
    layout->addWidget(buttons);
    ok->setFocus();
    CentreOver(d, owner);
    return d.exec() == QDialog::Accepted ? 1 : 2;
}

}  // namespace

void RegisterWelcomeDialog(QtUi& ui) { ui.registerDialog(kDialogWelcome, RunWelcome); }

}  // namespace orvane
