// The Program Locations dialog. It shows the state it is given, and hands
// OK and a scanner chosen from the list back to the state's functions: the
// checks, their messages and the storing are not here.
#include "platform/qt/dlgloc.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

#include "operations/locations.h"
#include "platform/dialog_numbers.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qtui.h"

namespace orvane {
namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Each row's edit field: a plain one, or the edit of a drop-down list.
QLineEdit* EditOf(QWidget* control) {
    if (auto* combo = qobject_cast<QComboBox*>(control)) return combo->lineEdit();
    return qobject_cast<QLineEdit*>(control);
}

int RunProgramLocations(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<ProgramLocationsState&>(base);
    HelpContextScope help(kHelpProgramLocations);
    // The express setup takes the suggestions as they are; a row that does
    // not pass shows the dialog after all.
    if (state.acceptAtOnce && state.accept && state.accept(state, AsOwner(owner)) < 0) return 1;

    QDialog d(owner);
    d.setObjectName("programLocations");
    d.setWindowTitle("Orvane Program Locations");
    auto* layout = new QVBoxLayout(&d);
    auto* grid = new QGridLayout;
    std::array<QWidget*, kLocationRows> controls{};
    for (std::size_t i = 0; i < kLocationRows; ++i) {
        const LocationRow& row = LocationRows()[i];
        QWidget* control = nullptr;
        if (row.control == kControlArcLocation || row.control == kControlScanLocation) {
            auto* combo = new QComboBox;
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            for (const std::string& c : row.control == kControlArcLocation ? state.arcChoices : state.scannerChoices)
                combo->addItem(QString::fromStdString(c));
            combo->setCurrentIndex(-1);
            control = combo;
        } else {
            control = new QLineEdit;
        }
        QLineEdit* edit = EditOf(control);
        edit->setMaxLength(PATH_MAX - 1);
        edit->setText(QString::fromStdString(state.locations[i]));
        SetControlNumber(control, row.control);
        auto* label = new QLabel(Q(row.label));
        label->setBuddy(control);
        grid->addWidget(label, static_cast<int>(i), 0);
        grid->addWidget(control, static_cast<int>(i), 1);
        controls[i] = control;
    }
    auto* parameters = new QLineEdit(QString::fromStdString(state.scanParameters));
    parameters->setMaxLength(static_cast<int>(kScanParametersLimit));
    SetControlNumber(parameters, kControlScanParameters);
    auto* parametersLabel = new QLabel("Scan &Parameters:");
    parametersLabel->setBuddy(parameters);
    grid->addWidget(parametersLabel, static_cast<int>(kLocationRows), 0);
    grid->addWidget(parameters, static_cast<int>(kLocationRows), 1);
    auto* minimised = new QCheckBox("Run Scan &Minimized");
    minimised->setChecked(state.scanMinimised);
    SetControlNumber(minimised, kControlScanMinimised);
    grid->addWidget(minimised, static_cast<int>(kLocationRows) + 1, 1);
    grid->setColumnMinimumWidth(1, 360);
    layout->addLayout(grid);

    // A scanner taken from the list brings its parameters along.
    for (QWidget* c : controls) {
        if (c->property(kControlProperty).toInt() != kControlScanLocation) continue;
        auto* combo = static_cast<QComboBox*>(c);
        QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), &d, [&state, parameters, minimised](int i) {
            if (i < 0 || !state.chooseScanner) return;
            state.chooseScanner(state, static_cast<std::size_t>(i));
            parameters->setText(QString::fromStdString(state.scanParameters));
            minimised->setChecked(state.scanMinimised);
        });
    }

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    SetControlNumber(ok, 1);
    SetControlNumber(buttons->addButton("Cancel", QDialogButtonBox::RejectRole), 2);
    QPushButton* helpButton = buttons->addButton("&Help", QDialogButtonBox::HelpRole);
    SetControlNumber(helpButton, kControlLocationsHelp);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, [&] {
        for (std::size_t i = 0; i < kLocationRows; ++i) state.locations[i] = EditOf(controls[i])->text().toStdString();
        state.scanParameters = parameters->text().toStdString();
        state.scanMinimised = minimised->isChecked();
        const int failing = state.accept ? state.accept(state, AsOwner(&d)) : -1;
        if (failing < 0) {
            d.accept();
            return;
        }
        QWidget* back = controls[static_cast<std::size_t>(failing)];
        back->setFocus();
        EditOf(back)->selectAll();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(helpButton, &QPushButton::clicked, [] { ShowHelpTopic(kHelpProgramLocations); });
    layout->addWidget(buttons);
    ok->setFocus();
    CentreOver(d, owner);
    return d.exec() == QDialog::Accepted ? 1 : 2;
}

}  // namespace

void RegisterProgramLocationsDialog(QtUi& ui) { ui.registerDialog(kDialogProgramLocations, RunProgramLocations); }

}  // namespace orvane
