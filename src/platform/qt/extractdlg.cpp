// The Extract dialog (4100) and Create Directory (1300). "&Extract To:" is
// an editable combo box with the recent targets over a directory browser;
// the members, overwrite and paths choices below it. The rules of the
// buttons are the Extract operation's (operations/extract.h).
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "operations/extract.h"
#include "platform/dialog_numbers.h"
#include "platform/msgbox.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/opdialogs.h"
#include "platform/qt/qtui.h"
#include "platform/texts.h"

namespace orvane {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

class ExtractDialog final : public QDialog {
public:
    ExtractDialog(ExtractDialogState& state, QWidget* owner) : QDialog(owner), state_(state) {
        setObjectName("extractDialog");
        setWindowTitle("Extract");
        const int em = fontMetrics().averageCharWidth();
        auto* layout = new QVBoxLayout(this);

        auto* toLabel = new QLabel("&Extract To:");
        target_ = new QComboBox;
        target_->setEditable(true);
        target_->setInsertPolicy(QComboBox::NoInsert);
        target_->setMinimumWidth(48 * em);
        SetControlNumber(target_, kControlExtractTo);
        SetControlNumber(target_->lineEdit(), kControlExtractTo);
        toLabel->setBuddy(target_);
        for (const std::string& r : state.recent) target_->addItem(Q(r));
        target_->setEditText(Q(state.choice.target));
        layout->addWidget(toLabel);
        layout->addWidget(target_);

        auto* dirsLabel = new QLabel("&Directories:");
        dirs_ = new QListWidget;
        SetControlNumber(dirs_, kControlExtractDirList);
        dirs_->setMinimumHeight(fontMetrics().height() * 10);
        dirsLabel->setBuddy(dirs_);
        auto* createDir = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogNewFolder), "&Create Dir...");
        SetControlNumber(createDir, kControlCreateDir);
        createDir->setAutoDefault(false);
        auto* dirsHead = new QHBoxLayout;
        dirsHead->addWidget(dirsLabel, 1);
        dirsHead->addWidget(createDir);
        layout->addLayout(dirsHead);
        layout->addWidget(dirs_, 1);

        auto* files = new QGroupBox("Files");
        auto* grid = new QGridLayout(files);
        selected_ = new QRadioButton("&Selected Files");
        all_ = new QRadioButton("&All Files");
        byPattern_ = new QRadioButton("&Files:");
        pattern_ = new QLineEdit;
        SetControlNumber(selected_, kControlExtractSelected);
        SetControlNumber(all_, kControlExtractAll);
        SetControlNumber(byPattern_, kControlExtractByPattern);
        SetControlNumber(pattern_, kControlExtractPattern);
        auto* group = new QButtonGroup(this);
        group->addButton(selected_);
        group->addButton(all_);
        group->addButton(byPattern_);
        grid->addWidget(selected_, 0, 0);
        grid->addWidget(all_, 1, 0);
        grid->addWidget(byPattern_, 2, 0);
        grid->addWidget(pattern_, 2, 1);
        grid->setColumnStretch(1, 1);
        layout->addWidget(files);
        overwrite_ = new QCheckBox("&Overwrite Existing Files");
        usePaths_ = new QCheckBox("&Use Directory Names");
        SetControlNumber(overwrite_, kControlExtractOverwrite);
        SetControlNumber(usePaths_, kControlExtractUsePaths);
        layout->addWidget(overwrite_);
        layout->addWidget(usePaths_);

        auto* buttons = new QDialogButtonBox;
        ok_ = buttons->addButton("Extract", QDialogButtonBox::AcceptRole);
        ok_->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
        SetControlNumber(ok_, kControlExtractOk);
        QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
        SetControlNumber(cancel, kControlExtractCancel);
        QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
        help->setText("&Help");
        SetControlNumber(help, kControlExtractHelp);
        ok_->setDefault(true);
        layout->addWidget(buttons);

        // From the record.
        const ExtractChoice& c = state.choice;
        selected_->setEnabled(state.anySelected);
        (c.files == ExtractFiles::Selected && state.anySelected ? selected_
         : c.files == ExtractFiles::Pattern                     ? byPattern_
                                                                : all_)
            ->setChecked(true);
        pattern_->setText(Q(c.pattern));
        if (state.selectedOnly) {
            all_->setEnabled(false);
            byPattern_->setEnabled(false);
            pattern_->setEnabled(false);
        }
        overwrite_->setChecked(c.overwrite);
        usePaths_->setChecked(c.usePaths && state.usePathsEnabled);
        usePaths_->setEnabled(state.usePathsEnabled);

        connect(pattern_, &QLineEdit::textEdited, this, [this] { byPattern_->setChecked(true); });
        connect(byPattern_, &QRadioButton::clicked, this, [this] { pattern_->setFocus(); });
        connect(all_, &QRadioButton::clicked, this, [this] { pattern_->clear(); });
        connect(selected_, &QRadioButton::clicked, this, [this] { pattern_->clear(); });
        connect(dirs_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { enter(item->text()); });
        connect(target_, &QComboBox::currentTextChanged, this, [this](const QString& text) { browse(text); });
        connect(createDir, &QPushButton::clicked, this, [this] { createDirectory(); });
        connect(ok_, &QPushButton::clicked, this, [this] { extractPressed(); });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(help, &QPushButton::clicked, [] { ShowHelpTopic(kExtractHelpTopic); });

        browse(target_->currentText());
        target_->lineEdit()->selectAll();
        target_->setFocus();
    }

private:
    // Enter is "Extract", except in the directory list, where it enters
    // the directory.
    void keyPressEvent(QKeyEvent* e) override {
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
            if (focusWidget() == dirs_ && dirs_->currentItem())
                enter(dirs_->currentItem()->text());
            else
                extractPressed();
            return;
        }
        if (e->key() == Qt::Key_Backspace && focusWidget() == dirs_) {
            enter("..");
            return;
        }
        QDialog::keyPressEvent(e);
    }

    // The list shows the subdirectories of the typed directory, or of the
    // nearest existing one above it (a new target is made on extraction).
    void browse(const QString& text) {
        QString path = text.trimmed();
        if (path.isEmpty()) path = QDir::currentPath();
        QDir dir(QDir::current().absoluteFilePath(path));
        while (!dir.exists() && dir.cdUp()) {}
        if (!dir.exists()) return;
        shown_ = dir.absolutePath();
        QFileIconProvider icons;
        dirs_->clear();
        if (shown_ != "/") dirs_->addItem(new QListWidgetItem(style()->standardIcon(QStyle::SP_FileDialogToParent), ".."));
        for (const QFileInfo& fi : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            dirs_->addItem(new QListWidgetItem(icons.icon(fi), fi.fileName()));
    }

    void enter(const QString& name) {
        const QString path = QDir::cleanPath(QDir(shown_).absoluteFilePath(name));
        target_->setEditText(path);
        browse(path);
    }

    void createDirectory() {
        CreateDirState create;
        create.current = shown_.toStdString();
        create.showNote = true;
        if (RunDialog(kDialogCreateDir, create, AsOwner(this)) != 1) return;
        target_->setEditText(Q(create.created));
        browse(Q(create.created));
        target_->setFocus();
    }

    void extractPressed() {
        ExtractChoice& c = state_.choice;
        c.target = target_->currentText().toStdString();
        c.files = selected_->isChecked()    ? ExtractFiles::Selected
                  : byPattern_->isChecked() ? ExtractFiles::Pattern
                                            : ExtractFiles::All;
        c.pattern = pattern_->text().toStdString();
        c.overwrite = overwrite_->isChecked();
        c.usePaths = usePaths_->isChecked();
        if (AcceptExtractDialog(state_)) done(1);
    }

    ExtractDialogState& state_;
    QString shown_;
    QComboBox* target_;
    QListWidget* dirs_;
    QRadioButton* selected_;
    QRadioButton* all_;
    QRadioButton* byPattern_;
    QLineEdit* pattern_;
    QCheckBox* overwrite_;
    QCheckBox* usePaths_;
    QPushButton* ok_;
};

int RunExtract(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<ExtractDialogState&>(base);
    HelpContextScope helpScope(kExtractHelpTopic);
    ExtractDialog d(state, owner);
    CentreOver(d, owner);
    return d.exec() == 1 ? 1 : 2;
}

int RunCreateDir(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<CreateDirState&>(base);
    HelpContextScope helpScope(kCreateDirHelpTopic);
    QDialog d(owner);
    d.setObjectName("createDirectory");
    d.setWindowTitle("Create Directory");
    auto* layout = new QVBoxLayout(&d);
    auto* current = new QLabel;
    SetControlNumber(current, kControlCreateDirLabel);
    const QString text = Q(FormatText(LoadText(530), {std::string_view(state.current)}));
    current->setText(d.fontMetrics().elidedText(text, Qt::ElideMiddle, 60 * d.fontMetrics().averageCharWidth()));
    current->setToolTip(Q(state.current));
    layout->addWidget(current);
    auto* nameLabel = new QLabel("&Name:");
    auto* name = new QLineEdit;
    SetControlNumber(name, kControlCreateDirName);
    nameLabel->setBuddy(name);
    auto* row = new QHBoxLayout;
    row->addWidget(nameLabel);
    row->addWidget(name, 1);
    layout->addLayout(row);
    if (state.showNote) {
        auto* note = new QLabel(
            "Note: You can create a directory automatically by typing the name in the \"Extract To\" field of "
            "the Extract dialog box");
        note->setWordWrap(true);
        SetControlNumber(note, kControlCreateDirNote);
        layout->addWidget(note);
    }
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    SetControlNumber(ok, 1);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    SetControlNumber(cancel, 2);
    QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
    help->setText("&Help");
    ok->setDefault(true);
    layout->addWidget(buttons);
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        state.name = name->text().toStdString();
        if (AcceptCreateDir(state)) d.done(1);
    });
    QObject::connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
    QObject::connect(help, &QPushButton::clicked, [] { ShowHelpTopic(kCreateDirHelpTopic); });
    // Enter is OK only when it can be: QDialog's default button already
    // clicks it, and the check keeps the dialog open.
    name->setFocus();
    CentreOver(d, owner);
    return d.exec() == 1 ? 1 : 2;
}

}  // namespace

void RegisterExtractDialogs(QtUi& ui) {
    ui.registerDialog(kDialogExtract, RunExtract);
    ui.registerDialog(kDialogCreateDir, RunCreateDir);
}

}  // namespace orvane
