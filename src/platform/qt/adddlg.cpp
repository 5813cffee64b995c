// The Add dialog (500): a directory browser with a multiple-selection file
// list, "Add &Files:", and the add-options panel. The names and the checks
// of "&Add" are the Add operation's (operations/add.h).
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "operations/add.h"
#include "platform/dialog_numbers.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/opdialogs.h"
#include "platform/qt/qtui.h"

namespace orvane {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

void FillCombo(QComboBox* box, const AddOptionsPanel::Choice& c) {
    box->clear();
    for (const std::string& e : c.entries) box->addItem(Q(e));
    box->setCurrentIndex(c.index);
    box->setEnabled(c.enabled);
}

void ReadCombo(const QComboBox* box, AddOptionsPanel::Choice& c) {
    c.index = box->currentIndex();
}

// The view. Its state is the operation's record; the widgets mirror it.
class AddDialog final : public QDialog {
public:
    AddDialog(AddDialogState& state, QWidget* owner) : QDialog(owner), state_(state) {
        setObjectName("addDialog");
        setWindowTitle(Q(state.caption));
        const int em = fontMetrics().averageCharWidth();
        auto* layout = new QVBoxLayout(this);

        auto* namesLabel = new QLabel("Add &Files:");
        names_ = new QLineEdit;
        SetControlNumber(names_, kControlAddFiles);
        namesLabel->setBuddy(names_);
        layout->addWidget(namesLabel);
        layout->addWidget(names_);

        auto* browse = new QGridLayout;
        auto* filesLabel = new QLabel("Se&lect Files:");
        files_ = new QListWidget;
        SetControlNumber(files_, kControlAddFileList);
        files_->setSelectionMode(QAbstractItemView::ExtendedSelection);
        files_->setMinimumWidth(32 * em);
        files_->setMinimumHeight(fontMetrics().height() * 12);
        filesLabel->setBuddy(files_);
        auto* dirsLabel = new QLabel("&Directories:");
        dirs_ = new QListWidget;
        SetControlNumber(dirs_, kControlAddDirList);
        dirs_->setMinimumWidth(28 * em);
        dirsLabel->setBuddy(dirs_);
        auto* up = new QToolButton;
        up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
        up->setToolTip("Parent directory (Alt+Up)");
        up->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
        where_ = new QLabel;
        SetControlNumber(where_, kControlAddDirectory);
        where_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* dirsHead = new QHBoxLayout;
        dirsHead->addWidget(dirsLabel, 1);
        dirsHead->addWidget(up);
        browse->addWidget(filesLabel, 0, 0);
        browse->addLayout(dirsHead, 0, 1);
        browse->addWidget(files_, 1, 0);
        browse->addWidget(dirs_, 1, 1);
        layout->addLayout(browse, 1);
        layout->addWidget(where_);

        // The options panel.
        auto* panel = new QGroupBox("Options");
        auto* form = new QGridLayout(panel);
        auto* actionLabel = new QLabel("Ac&tion:");
        SetControlNumber(actionLabel, kControlActionLabel);
        action_ = new QComboBox;
        SetControlNumber(action_, kControlAction);
        actionLabel->setBuddy(action_);
        auto* compressionLabel = new QLabel("Co&mpression:");
        SetControlNumber(compressionLabel, kControlCompressionLabel);
        compression_ = new QComboBox;
        SetControlNumber(compression_, kControlCompression);
        compressionLabel->setBuddy(compression_);
        auto* spanLabel = new QLabel("Multiple &Disk Spanning:");
        SetControlNumber(spanLabel, kControlSpanningLabel);
        spanning_ = new QComboBox;
        SetControlNumber(spanning_, kControlSpanning);
        spanLabel->setBuddy(spanning_);
        recurse_ = new QCheckBox("&Recurse Subdirectories");
        SetControlNumber(recurse_, kControlRecurse);
        saveDirs_ = new QCheckBox("&Save Extra Directory Info");
        SetControlNumber(saveDirs_, kControlSaveDirInfo);
        dosNames_ = new QCheckBox("Store Filenames In DOS &8.3 Format");
        SetControlNumber(dosNames_, kControlDosNames);
        form->addWidget(actionLabel, 0, 0);
        form->addWidget(action_, 0, 1);
        form->addWidget(compressionLabel, 1, 0);
        form->addWidget(compression_, 1, 1);
        form->addWidget(spanLabel, 2, 0);
        form->addWidget(spanning_, 2, 1);
        form->addWidget(recurse_, 0, 2);
        form->addWidget(saveDirs_, 1, 2);
        form->addWidget(dosNames_, 2, 2);
        form->setColumnStretch(1, 1);
        layout->addWidget(panel);

        auto* buttons = new QDialogButtonBox;
        add_ = buttons->addButton(Q(ShowActionOnOk(state.panel.action.index)), QDialogButtonBox::AcceptRole);
        SetControlNumber(add_, kControlAddOk);
        updateList_ = buttons->addButton("&Update List", QDialogButtonBox::ActionRole);
        SetControlNumber(updateList_, kControlUpdateList);
        QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
        SetControlNumber(cancel, kControlAddCancel);
        QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
        help->setText("&Help");
        SetControlNumber(help, kControlAddHelp);
        add_->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
        layout->addWidget(buttons);

        // The panel from the record.
        FillCombo(action_, state.panel.action);
        FillCombo(compression_, state.panel.compression);
        FillCombo(spanning_, state.panel.spanning);
        recurse_->setChecked(state.panel.recurse);
        saveDirs_->setChecked(state.panel.saveDirInfo);
        saveDirs_->setEnabled(state.panel.saveDirInfoEnabled);
        dosNames_->setChecked(state.panel.dosNames);
        dosNames_->setEnabled(state.panel.dosNamesEnabled);

        connect(up, &QToolButton::clicked, this, [this] { enter(".."); });
        auto* toggleHidden = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
        connect(toggleHidden, &QShortcut::activated, this, [this] {
            showHidden_ = !showHidden_;
            showDirectory(dir_);
        });
        connect(dirs_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { enter(item->text()); });
        connect(files_, &QListWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
        connect(files_, &QListWidget::itemDoubleClicked, this, [this] { addPressed(); });
        connect(names_, &QLineEdit::textEdited, this, [this] { textChanged(); });
        connect(action_, &QComboBox::currentIndexChanged, this,
                [this](int index) { add_->setText(Q(ShowActionOnOk(index))); });
        connect(saveDirs_, &QCheckBox::toggled, this, [this](bool on) {
            if (on) qualify();
        });
        connect(add_, &QPushButton::clicked, this, [this] { addPressed(); });
        connect(updateList_, &QPushButton::clicked, this, [this] { updatePressed(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(help, &QPushButton::clicked, [] { ShowHelpTopic(kAddHelpTopic); });

        showDirectory(Q(state.directory));
        names_->setFocus();
        textChanged();
    }

private:
    // Enter must never close the dialog by itself: it is "&Add" for names
    // and "&Update List" for patterns and directories, as the default
    // button says.
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
            if (focusWidget() == dirs_ && dirs_->currentItem())
                enter(dirs_->currentItem()->text());
            else
                enterPressed();
            return;
        }
        if (e->key() == Qt::Key_Backspace && focusWidget() == dirs_) {
            enter("..");
            return;
        }
        QDialog::keyPressEvent(e);
    }

    void enterPressed() {
        if (updateList_->isDefault())
            updatePressed();
        else
            addPressed();
    }

    void showDirectory(const QString& path) {
        QDir dir(path);
        if (!dir.exists()) return;
        dir_ = dir.absolutePath();
        where_->setText(fontMetrics().elidedText(dir_, Qt::ElideMiddle, std::max(where_->width(), 40 * fontMetrics().averageCharWidth())));
        where_->setToolTip(dir_);
        state_.directory = dir_.toStdString();
        QFileIconProvider icons;
        dirs_->clear();
        if (dir_ != "/") dirs_->addItem(new QListWidgetItem(style()->standardIcon(QStyle::SP_FileDialogToParent), ".."));
        for (const QFileInfo& fi : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | hidden(), QDir::Name))
            dirs_->addItem(new QListWidgetItem(icons.icon(fi), fi.fileName()));
        refreshFiles();
    }

    // Hidden files are left out, as the desktop's file dialogs do; Ctrl+H
    // shows them (the key both GNOME and KDE use).
    QDir::Filters hidden() const { return showHidden_ ? QDir::Hidden : QDir::Filters(); }

    void refreshFiles() {
        QDir dir(dir_);
        QStringList filters;
        for (const std::string& p : SplitTypedNames(filter_.toStdString())) filters << Q(p);
        if (filters.isEmpty()) filters << "*";
        QFileIconProvider icons;
        files_->clear();
        for (const QFileInfo& fi : dir.entryInfoList(filters, QDir::Files | hidden(), QDir::Name))
            files_->addItem(new QListWidgetItem(icons.icon(fi), fi.fileName()));
    }

    void enter(const QString& name) {
        showDirectory(QDir(dir_).absoluteFilePath(name));
        if (saveDirs_->isChecked() && !selectionNames().empty()) qualify();
    }

    std::vector<std::string> selectionNames() const {
        std::vector<std::string> out;
        for (int i = 0; i < files_->count(); ++i) {
            QListWidgetItem* item = files_->item(i);
            if (!item->isSelected()) continue;
            std::string name = item->text().toStdString();
            if (saveDirs_->isChecked()) name = (QDir(dir_).absoluteFilePath(item->text())).toStdString();
            out.push_back(name);
        }
        return out;
    }

    void selectionChanged() {
        const std::vector<std::string> picked = selectionNames();
        if (picked.empty()) return;
        names_->setText(Q(JoinTypedNames(picked)));
        textChanged();
    }

    void qualify() {
        const QString text = names_->text();
        if (text.trimmed().isEmpty() || IsPatternText(text.toStdString())) return;
        names_->setText(Q(QualifyNames(text.toStdString(), dir_.toStdString())));
    }

    // The default button follows the text: a pattern or a directory is for
    // the list, names are for "&Add".
    void textChanged() {
        const std::string text = names_->text().toStdString();
        const std::vector<std::string> items = SplitTypedNames(text);
        const bool directory = items.size() == 1 && QFileInfo(QDir(dir_).absoluteFilePath(Q(items[0]))).isDir() &&
                               !recurse_->isChecked();
        const bool forList = items.empty() || IsPatternText(text) || directory;
        updateList_->setDefault(forList);
        add_->setDefault(!forList);
        updateList_->setEnabled(forList);
    }

    void updatePressed() {
        const std::string text = names_->text().toStdString();
        const std::vector<std::string> items = SplitTypedNames(text);
        if (items.size() == 1 && !IsPatternText(text)) {
            const QString target = QDir(dir_).absoluteFilePath(Q(items[0]));
            if (QFileInfo(target).isDir()) {
                names_->clear();
                filter_.clear();
                showDirectory(target);
                textChanged();
                return;
            }
        }
        filter_ = Q(text);
        if (IsPatternText(text)) names_->setText(Q(NormaliseAddText(text)));
        refreshFiles();
        files_->setFocus();
    }

    void addPressed() {
        state_.panel.recurse = recurse_->isChecked();
        state_.panel.saveDirInfo = saveDirs_->isChecked();
        state_.panel.dosNames = dosNames_->isChecked();
        ReadCombo(action_, state_.panel.action);
        ReadCombo(compression_, state_.panel.compression);
        ReadCombo(spanning_, state_.panel.spanning);
        state_.namesText = names_->text().toStdString();
        state_.directory = dir_.toStdString();
        if (AcceptAddDialog(state_, selectionNames())) done(1);
    }

    AddDialogState& state_;
    QString dir_;
    QString filter_;
    bool showHidden_ = false;
    QLineEdit* names_;
    QListWidget* files_;
    QListWidget* dirs_;
    QLabel* where_;
    QComboBox* action_;
    QComboBox* compression_;
    QComboBox* spanning_;
    QCheckBox* recurse_;
    QCheckBox* saveDirs_;
    QCheckBox* dosNames_;
    QPushButton* add_;
    QPushButton* updateList_;
};

int RunAdd(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<AddDialogState&>(base);
    HelpContextScope helpScope(kAddHelpTopic);
    AddDialog d(state, owner);
    CentreOver(d, owner);
    return d.exec() == 1 ? 1 : 2;
}

}  // namespace

void RegisterAddDialog(QtUi& ui) { ui.registerDialog(kDialogAdd, RunAdd); }

}  // namespace orvane
