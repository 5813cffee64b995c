/*
 * Builds and runs the dialogs for opening and creating archives, archive information, About and
 * the list font, and registers them under their numbers. The caller fills a state object and runs
 * a dialog by number; the function registered for it reads its starting values from that state.
 * The file and font dialogs write the user's choices back only on acceptance, so a cancelled one
 * leaves the state unchanged. A result of 1 means accepted and 2 means cancelled, except that
 * About returns 1 however it is closed. Registration has to come before the first use of a number,
 * and the state passed must be of the type its function casts to.
 */
#include "window/windlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/qt/dialogs.h"
#include "platform/qt/opdialogs.h"
#include "platform/qt/helpwin.h"
#include "platform/qt/qtui.h"
#include "platform/texts.h"
#include "window/font.h"
#include "window/winmisc.h"

namespace orvane {
namespace {

constexpr int kTextFiltersFirst = 604;
constexpr int kTextFiltersSecond = 623;
constexpr int kControlAddDialogBox = 1040;
constexpr int kFileDialogWidth = 760, kFileDialogHeight = 440;

// Qt expects the patterns in brackets, separated by spaces, while the texts use semicolons: "Zip
// files" with "*.zip;*.exe" becomes "Zip files (*.zip *.exe)".
QString QtFilter(const std::string& name, const std::string& patterns) {
    QString p = QString::fromStdString(patterns);
    p.replace(';', ' ');
    return QString::fromStdString(name) + " (" + p + ")";
}

// A null box is accepted because callers pass the result of findChild directly. Topic 0 means no
// help button, and control 0 leaves the button without a number.
void AddHelpButton(QDialogButtonBox* box, int topic, int control) {
    if (!box || topic == 0) return;
    QPushButton* help = box->addButton("&Help", QDialogButtonBox::HelpRole);
    if (control) SetControlNumber(help, control);
    // The topic is captured by value, since the click comes long after this function has returned.
    QObject::connect(help, &QPushButton::clicked, [topic] { ShowHelpTopic(topic); });
}

// The detail view of a file dialog: size, type and date as wide as their
// texts once the directory is read, the name taking the rest, in a dialog
// wide enough for all four.
void FitFileColumns(QFileDialog& d) {
    d.resize(std::max(d.sizeHint().width(), kFileDialogWidth), std::max(d.sizeHint().height(), kFileDialogHeight));
    // These are the object names inside Qt's own file dialog, so the lookup works only with the
    // native dialog switched off. If either part is not found, the dialog keeps its new size and
    // Qt's column widths.
    auto* view = d.findChild<QTreeView*>("treeView");
    auto* model = d.findChild<QFileSystemModel*>();
    if (!view || !model) return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    auto fit = [view, model] {
        // Starts at 1 because column 0, the name, is stretched over the remaining width.
        for (int column = 1; column < model->columnCount(); ++column) view->resizeColumnToContents(column);
    };
    // QFileSystemModel reads directories in the background, so the widths are fitted again after
    // each load; the direct call below handles what is there already. With the view as context the
    // connection ends when the view is destroyed, and the captured pointer is not used after that.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, fit);
    fit();
}

int RunFileDialog(DialogState& base, QWidget* owner) {
    // The cast throws std::bad_cast if the dialog is run with a state of another type.
    auto& state = dynamic_cast<FileDialogState&>(base);
    HelpContextScope help(state.helpTopic);
    QFileDialog d(owner, QString::fromStdString(state.title), QString::fromStdString(state.directory));
    d.setObjectName(state.save ? "newArchiveDialog" : "openArchiveDialog");
    // Has to come before the findChild calls below, which look for widgets that only Qt's own
    // dialog has.
    d.setOption(QFileDialog::DontUseNativeDialog, true);
    // New Archive asks its own question about an existing file after the dialog, so Qt's would be
    // a second one.
    d.setOption(QFileDialog::DontConfirmOverwrite, true);
    d.setAcceptMode(state.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Names of files that do not exist must be accepted in both modes: New Archive needs them, and
    // Open Archive offers to create them.
    d.setFileMode(QFileDialog::AnyFile);
    d.setLabelText(QFileDialog::FileName, "Archive &Name:");
    d.setLabelText(QFileDialog::FileType, "List Files of &Type:");
    // Qt gives only the name's label its field as buddy; without one a label
    // shows its "&" instead of taking Alt+T.
    auto* typeLabel = d.findChild<QLabel*>("fileTypeLabel");
    auto* typeCombo = d.findChild<QComboBox*>("fileTypeCombo");
    if (typeLabel && typeCombo) typeLabel->setBuddy(typeCombo);
    FitFileColumns(d);
    QStringList filters;
    for (const auto& [name, patterns] : ArchiveFilters()) filters << QtFilter(name, patterns);
    d.setNameFilters(filters);
    // The stored index counts from 1. A value of 3 selects filters[2], and one outside the list,
    // such as 0, falls back to the first filter.
    const int index = state.filterIndex >= 1 && state.filterIndex <= filters.size() ? state.filterIndex : 1;
    d.selectNameFilter(filters.value(index - 1));
    AddHelpButton(d.findChild<QDialogButtonBox*>(), state.helpTopic, 0);
    QCheckBox* addBox = nullptr;
    if (state.offerAddDialog) {
        addBox = new QCheckBox("&Add Dialog");
        SetControlNumber(addBox, kControlAddDialogBox);
        addBox->setChecked(state.addDialog);
        // Goes into a fresh row below Qt's own; the column span of -1 stretches it to the right
        // edge. The layout also hands the box to the dialog, which deletes it.
        if (auto* grid = qobject_cast<QGridLayout*>(d.layout())) grid->addWidget(addBox, grid->rowCount(), 0, 1, -1);
    }
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return 2;
    state.path = d.selectedFiles().first().toStdString();
    // indexOf returns -1 for a filter it does not find, which gives 0 here and is raised to 1 on
    // the next line, so the caller stores an index of at least 1.
    state.filterIndex = static_cast<int>(filters.indexOf(d.selectedNameFilter())) + 1;
    if (state.filterIndex < 1) state.filterIndex = 1;
    if (addBox) state.addDialog = addBox->isChecked();
    return 1;
}

int RunInformation(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<InformationState&>(base);
    HelpContextScope help(kHelpInformation);
    QDialog d(owner);
    d.setObjectName("archiveInformation");
    d.setWindowTitle(QString::fromStdString(state.caption));
    auto* form = new QFormLayout;
    // Adds one line of the form. Path and name go through FitPathToLabel because they can be
    // longer than the label; the other values are short and set as they are.
    auto row = [&](const char* label, const std::string& text, int control, bool path) {
        auto* value = new QLabel;
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(280);
        SetControlNumber(value, control);
        form->addRow(label, value);
        if (path)
            FitPathToLabel(value, QString::fromStdString(text), true);
        else
            value->setText(QString::fromStdString(text));
    };
    row("Path:", state.path, kControlInfoPath, true);
    row("Name:", state.name, kControlInfoName, true);
    row("File Size:", state.fileSize, kControlInfoSize, false);
    row("Files:", state.files, kControlInfoFiles, false);
    row("Compression:", state.compression, kControlInfoCompression, false);
    row("Date/Time:", state.dateTime, kControlInfoDate, false);
    // Created with the dialog as parent, so the form, labels and buttons added to it come to
    // belong to the dialog and are deleted with it on return.
    auto* layout = new QVBoxLayout(&d);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    AddHelpButton(buttons, kHelpInformation, kControlInfoHelp);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    layout->addWidget(buttons);
    // Called once all the contents are in place, because the size of the dialog depends on them.
    CentreOver(d, owner);
    return d.exec() == QDialog::Accepted ? 1 : 2;
}

// The state is ignored, as there is nothing to pass in or out, and the result of exec does not
// matter either.
int RunAbout(DialogState&, QWidget* owner) {
    QDialog d(owner);
    d.setObjectName("about");
    d.setWindowTitle("About Orvane");
    auto* layout = new QVBoxLayout(&d);
    auto* icon = new QLabel;
    icon->setPixmap(QIcon(":/orvane/orvane.svg").pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* name = new QLabel("<b>Orvane</b>");
    name->setAlignment(Qt::AlignCenter);
    layout->addWidget(name);
    auto* version = new QLabel(QString("Version %1").arg(ORVANE_VERSION));
    version->setAlignment(Qt::AlignCenter);
    layout->addWidget(version);
    auto* text = new QLabel(
        "An archive manager: ZIP archives read and written by its own engines;\n"
        "TAR, gzip, compress and Microsoft-compress files opened and extracted;\n"
        "ARJ, LZH and ARC archives listed.");
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    layout->addWidget(buttons);
    CentreOver(d, owner);
    d.exec();
    return 1;
}

int RunFont(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<FontDialogState&>(base);
    HelpContextScope help(kFontHelpTopic);
    // Opens on the font described by the stored keys, so that accepting without a change keeps the
    // present choice.
    QFontDialog d(FontFromKeys(state.keys), owner);
    d.setObjectName("fontDialog");
    d.setOption(QFontDialog::DontUseNativeDialog, true);
    d.setOption(QFontDialog::ScalableFonts, true);
    // The button box is found inside Qt's own font dialog, another reason for switching off the
    // native one above.
    AddHelpButton(d.findChild<QDialogButtonBox*>(), kFontHelpTopic, kControlFontHelp);
    CentreOver(d, owner);
    if (d.exec() != QDialog::Accepted) return 2;
    // Converted back to keys only after acceptance; storing and applying them is left to
    // chooseListFont.
    state.keys = KeysFromFont(d.selectedFont());
    return 1;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ArchiveFilters() {
    // "name|patterns|name|patterns|..." over the two texts.
    const std::string text = LoadText(kTextFiltersFirst) + LoadText(kTextFiltersSecond);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // A bar at the very end adds no empty part, because start then equals the length:
    // "A|*.a|B|*.b|" gives four parts and so two filters.
    while (start < text.size()) {
        const std::size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> filters;
    // The parts are taken in twos, and a last name without patterns is dropped. The order is kept,
    // since the stored filter index refers to positions in this list.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) filters.emplace_back(parts[i], parts[i + 1]);
    return filters;
}

// The single call that equips a QtUi with the dialogs of the platform, the window and the
// operations.
void RegisterProgramDialogs(QtUi& ui) {
    RegisterPlatformDialogs(ui);
    RegisterWindowDialogs(ui);
    RegisterOperationDialogs(ui);
}

void RegisterWindowDialogs(QtUi& ui) {
    // Opening and creating share one function; the save flag in the state, not the dialog number,
    // tells it which of the two to show.
    ui.registerDialog(kDialogOpenArchive, RunFileDialog);
    ui.registerDialog(kDialogNewArchive, RunFileDialog);
    ui.registerDialog(kDialogInformation, RunInformation);
    ui.registerDialog(kDialogAbout, RunAbout);
    ui.registerDialog(kDialogFont, RunFont);
}

}  // namespace orvane
