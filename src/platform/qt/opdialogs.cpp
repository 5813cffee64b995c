/*
 * Builds and runs four modal dialogs: deleting, choosing a viewer, reading text and editing the
 * configuration. Each runner casts the base record to its own type, fills the controls from it,
 * blocks in exec() and maps the outcome to a small number. The delete and view runners write the
 * controls back on OK and then ask the record's accept callback, which can keep the dialog open;
 * configuration writes back and closes at once. The text viewer is a class of its own, because it
 * reloads itself from the record for the next member and keeps its window geometry in the
 * settings. RegisterOperationDialogs binds the runners to dialog numbers.
 */
#include "platform/qt/opdialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include "operations/configuration.h"
#include "operations/delete.h"
#include "operations/view.h"
#include "platform/dialog_numbers.h"
#include "platform/msgbox.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/qtui.h"
#include "platform/texts.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// Reads the bytes as UTF-8, as QString::fromStdString does.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The button has no parent yet; a layout or an explicit setParent must take it over, or nobody
// deletes it. A control of 0 leaves it without a number.
QPushButton* NumberedButton(const QString& text, int control) {
    auto* b = new QPushButton(text);
    if (control) SetControlNumber(b, control);
    return b;
}

// ---- Delete (600) ------------------------------------------------------------------------

int RunDeleteDialog(DialogState& base, QWidget* owner) {
    // A cast to a reference throws std::bad_cast when the record is of another type, so a runner
    // must be registered under the number whose callers pass this record.
    auto& state = dynamic_cast<DeleteDialogState&>(base);
    HelpContextScope help(kDeleteHelpTopic);
    QDialog d(owner);
    d.setObjectName("delete");
    d.setWindowTitle("Delete");
    auto* layout = new QHBoxLayout(&d);
    auto* group = new QGroupBox("Files");
    auto* g = new QGridLayout(group);
    auto* entire = new QRadioButton("&Entire Archive");
    auto* selected = new QRadioButton("&Selected Files");
    auto* files = new QRadioButton("&Files:");
    auto* edit = new QLineEdit;
    SetControlNumber(entire, kDeleteEntireRadio);
    SetControlNumber(selected, kDeleteSelectedRadio);
    SetControlNumber(files, kDeleteFilesRadio);
    SetControlNumber(edit, kDeleteFilesEdit);
    g->addWidget(entire, 0, 0, 1, 2);
    g->addWidget(selected, 1, 0, 1, 2);
    g->addWidget(files, 2, 0);
    g->addWidget(edit, 2, 1);
    layout->addWidget(group, 1);
    auto* column = new QVBoxLayout;
    QPushButton* ok = NumberedButton("Delete", 1);
    QPushButton* cancel = NumberedButton("Cancel", 2);
    QPushButton* helpButton = NumberedButton("&Help", kDeleteHelpButton);
    ok->setDefault(true);
    for (QPushButton* b : {ok, cancel, helpButton}) column->addWidget(b);
    column->addStretch(1);
    layout->addLayout(column);

    // Without a selection the middle choice is disabled and the focus goes to the edit, ready for
    // a specification. The whole archive is never preselected; the user has to pick it.
    if (state.haveSelection) {
        selected->setChecked(true);
        selected->setFocus();
    } else {
        files->setChecked(true);
        selected->setEnabled(false);
        edit->setFocus();
    }
    // textEdited fires for the user's typing but not for clear(). With textChanged, picking one of
    // the other two choices would clear the edit, and that clearing would jump the choice back to
    // this one.
    QObject::connect(edit, &QLineEdit::textEdited, &d, [=] { files->setChecked(true); });
    QObject::connect(files, &QRadioButton::clicked, &d, [=] { edit->setFocus(); });
    // Leaving the file choice empties the edit, so a specification typed earlier is not carried
    // into the state along with another choice.
    QObject::connect(selected, &QRadioButton::clicked, &d, [=] { edit->clear(); });
    QObject::connect(entire, &QRadioButton::clicked, &d, [=] { edit->clear(); });
    QObject::connect(cancel, &QPushButton::clicked, &d, [&d] { d.done(2); });
    QObject::connect(helpButton, &QPushButton::clicked, [] { ShowHelpTopic(kDeleteHelpTopic); });
    // The lambda holds the locals by reference, which is sound because exec() below blocks inside
    // this same stack frame. The state is written before accept runs, since accept receives
    // nothing but the state; after a refusal the state keeps the refused values and the dialog
    // stays open.
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        state.choice = entire->isChecked()     ? DeleteChoice::EntireArchive
                       : selected->isChecked() ? DeleteChoice::SelectedFiles
                       : files->isChecked()    ? DeleteChoice::Files
                                               : DeleteChoice::None;
        state.specification = edit->text().toStdString();
        if (!state.accept || state.accept(state)) d.done(1);
        else if (state.choice == DeleteChoice::Files) edit->setFocus();
    });
    CentreOver(d, owner);
    const int result = d.exec();
    // Esc and the window's close button end a QDialog with 0, so everything except 1 is folded
    // into 2, the same number the Cancel button gives.
    return result == 1 ? 1 : 2;
}

// ---- View (800) --------------------------------------------------------------------------

int RunViewDialog(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<ViewDialogState&>(base);
    HelpContextScope help(kViewHelpTopic);
    QDialog d(owner);
    d.setObjectName("view");
    d.setWindowTitle("View");
    auto* layout = new QHBoxLayout(&d);
    auto* group = new QGroupBox("Using");
    auto* g = new QGridLayout(group);
    auto* associated = new QRadioButton(Q(LoadText(434)));
    auto* text = new QRadioButton("&Internal ASCII Text Viewer");
    auto* named = new QRadioButton("&Viewer:");
    auto* combo = new QComboBox;
    combo->setEditable(true);
    combo->lineEdit()->setMaxLength(261);
    // Pressing Enter in the edit field would otherwise add the typed text to the list; the list is
    // to hold just the entries of state.recent.
    combo->setInsertPolicy(QComboBox::NoInsert);
    SetControlNumber(associated, VIEW_ASSOCIATED);
    SetControlNumber(text, VIEW_TEXT);
    SetControlNumber(named, VIEW_NAMED);
    SetControlNumber(combo, kViewViewerCombo);
    // Without an associated program the choice is greyed out under its plain label; with one, the
    // program follows the label in brackets.
    if (state.associatedProgram.empty()) {
        associated->setEnabled(false);
    } else {
        associated->setText(Q(FormatText("%s (%s)", {LoadText(434), state.associatedProgram})));
    }
    for (const std::string& r : state.recent) combo->addItem(Q(r));
    // Has to follow the addItem loop: the first item added to an empty combo becomes current and
    // puts its text into the edit field, which this line then replaces with the stored viewer,
    // even when that is empty.
    combo->setEditText(Q(state.viewer));
    g->addWidget(associated, 0, 0, 1, 2);
    g->addWidget(text, 1, 0, 1, 2);
    g->addWidget(named, 2, 0);
    g->addWidget(combo, 2, 1);
    layout->addWidget(group, 1);
    auto* column = new QVBoxLayout;
    QPushButton* ok = NumberedButton("View", 1);
    QPushButton* cancel = NumberedButton("Cancel", 2);
    QPushButton* helpButton = NumberedButton("&Help", kViewHelpButton);
    ok->setDefault(true);
    for (QPushButton* b : {ok, cancel, helpButton}) column->addWidget(b);
    column->addStretch(1);
    layout->addLayout(column);

    // Any value other than the named and text ones counts as the associated program. If that
    // button is disabled, the internal viewer takes its place, so a stored preference for the
    // association still opens with a usable choice when the file has none.
    QRadioButton* chosen = state.viewUsing == VIEW_NAMED  ? named
                           : state.viewUsing == VIEW_TEXT ? text
                                                          : associated;
    if (!chosen->isEnabled()) chosen = text;
    chosen->setChecked(true);
    if (chosen == named) combo->setFocus();
    else chosen->setFocus();
    auto chooseNamed = [=] { named->setChecked(true); };
    QObject::connect(named, &QRadioButton::clicked, &d, [=] { combo->setFocus(); });
    // Connected only after the combo has been filled. editTextChanged also reports changes made by
    // the program, so an earlier connection would let the addItem and setEditText calls above
    // select the named viewer on their own.
    QObject::connect(combo, &QComboBox::editTextChanged, &d, chooseNamed);
    QObject::connect(combo, &QComboBox::activated, &d, chooseNamed);
    QObject::connect(cancel, &QPushButton::clicked, &d, [&d] { d.done(0); });
    QObject::connect(helpButton, &QPushButton::clicked, [] { ShowHelpTopic(kViewHelpTopic); });
    // Follows the same pattern as the delete dialog: write the state, ask accept, close on true.
    // After a refusal the focus moves to the combo only when the named viewer was the choice.
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        state.viewUsing = named->isChecked() ? VIEW_NAMED : text->isChecked() ? VIEW_TEXT : VIEW_ASSOCIATED;
        state.viewer = combo->currentText().left(299).toStdString();
        if (!state.accept || state.accept(state)) d.done(1);
        else if (state.viewUsing == VIEW_NAMED) combo->setFocus();
    });
    CentreOver(d, owner);
    // Unlike the other runners here, this one reports a cancelled dialog as 0, which also covers
    // Esc and the close button.
    return d.exec() == 1 ? 1 : 0;
}

// ---- The text viewer (2700) --------------------------------------------------------------

// The edit control takes every key but changes nothing: Enter presses the
// default button, Esc closes, Tab moves on.
class ViewerEdit final : public QPlainTextEdit {
public:
    explicit ViewerEdit(QDialog* dialog) : dialog_(dialog) {}
    // Run for Enter and Return. The owner sets it, because which button is the default changes
    // from member to member; while it is empty the key is swallowed.
    std::function<void()> pressDefault;

protected:
    // Keys handled here return without reaching the base class or the dialog, so Enter cannot also
    // press a button through QDialog. What remains goes to the base class if it carries no text,
    // as the arrow keys do, or has Ctrl held. Plain characters are dropped: a typed letter or
    // space has text and no Ctrl, so it ends here.
    void keyPressEvent(QKeyEvent* e) override {
        switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (pressDefault) pressDefault();
            return;
        case Qt::Key_Escape: dialog_->done(2); return;
        case Qt::Key_Tab: focusNextPrevChild(true); return;
        case Qt::Key_Backtab: focusNextPrevChild(false); return;
        default: break;
        }
        // Moving and selecting keys and the copy shortcut work; nothing edits.
        if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::SelectAll) || e->text().isEmpty() ||
            (e->modifiers() & Qt::ControlModifier))
            QPlainTextEdit::keyPressEvent(e);
    }

private:
    // Not owned; the dialog is the parent of this edit and outlives it.
    QDialog* dialog_;
};

// Call order matters: show() loads the state into the controls, place() sets the window geometry,
// and exec() makes the window visible. show() hides QWidget::show() and displays nothing by
// itself. The state is held by reference and must outlive the dialog.
class TextViewerDialog final : public QDialog {
public:
    TextViewerDialog(TextViewerState& state, QWidget* owner) : QDialog(owner), state_(state) {
        setObjectName("textviewer");
        setSizeGripEnabled(true);
        edit_ = new ViewerEdit(this);
        edit_->setReadOnly(true);
        edit_->setUndoRedoEnabled(false);
        edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
        SetControlNumber(edit_, kTextViewEdit);
        // The fixed-width font is the default; the setting "viewsetfont" at 0 keeps the
        // application's font. It is chosen before the buttons are placed, because the spacing
        // below is measured in this font.
        if (SettingInt(kMainSection, "viewsetfont", 1) != 0)
            edit_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        edit_->setParent(this);
        ok_ = NumberedButton("OK", 1);
        next_ = NumberedButton("&View Next", kTextViewNext);
        copy_ = NumberedButton("&Clipboard Copy", kTextViewClipboard);
        help_ = NumberedButton("&Help", kTextViewHelp);
        for (QPushButton* b : {ok_, next_, copy_, help_}) {
            b->setParent(this);
            // An auto-default button becomes the default as soon as it gets the focus. That would
            // override the choice made in show(), which pressDefault reads back through
            // isDefault().
            b->setAutoDefault(false);
        }
        // Lays the buttons out from the left with one character width before each. With w = 8 and
        // a first button 80 wide, it sits at 8, x becomes 88 and the second starts at 96. Only the
        // horizontal positions last; resizeEvent sets the vertical ones.
        int x = 0;
        const QFontMetrics fm(edit_->font());
        const int w = fm.averageCharWidth();
        for (QPushButton* b : {ok_, next_, copy_, help_}) {
            b->adjustSize();
            b->move(w + x, 0);
            x += b->width() + w;
        }
        edit_->pressDefault = [this] {
            if (next_->isDefault() && next_->isEnabled()) next_->click();
            else ok_->click();
        };
        connect(ok_, &QPushButton::clicked, this, [this] { done(1); });
        connect(help_, &QPushButton::clicked, [] { ShowHelpTopic(kTextViewHelpTopic); });
        connect(copy_, &QPushButton::clicked, this, [this] { copyToClipboard(); });
        // The next callback loads the following member into the same state, and show() then
        // refreshes the controls in place. With no callback, or when it returns false, the viewer
        // closes with 1, just as OK does.
        connect(next_, &QPushButton::clicked, this, [this] {
            if (!state_.next || !state_.next(state_)) {
                done(1);
                return;
            }
            show();
        });
        // Sets the starting height; place() keeps it on the first use, when it changes nothing but
        // the width.
        resize(width(), 300);
    }

    // Title, buttons and text from the state.
    void show() {
        setWindowTitle(Q(state_.title));
        // The button needs both a member list and a further member. Under the same condition it is
        // the default, so repeated Enter walks through the members and, on the last one, presses
        // OK.
        next_->setEnabled(state_.members && state_.hasNext);
        const bool nextDefault = state_.members && state_.hasNext;
        next_->setDefault(nextDefault);
        ok_->setDefault(!nextDefault);
        edit_->setPlainText(Q(state_.text));
        // The view opens at the end of the text, not at its beginning.
        edit_->moveCursor(QTextCursor::End);
        edit_->setFocus();
        // The first show() runs before exec(), so the notice is put off to the event loop and
        // comes up once the dialog is there. Passing this as context drops the call if the dialog
        // is destroyed first.
        if (state_.truncatedAtZero)
            QTimer::singleShot(0, this, [] {
                ShowMessage(kHelpZeroNotice, nullptr, kTextZeroNotice, MsgIcon::Information, MsgButtons::Ok);
            });
    }

    // Uses the geometry kept in the settings, or works one out on first use. Must run before
    // exec() and after the font is set.
    void place() {
        WindowGeometry& g = CurrentSettings().viewerWindow;
        const QFontMetrics fm(edit_->font());
        QScreen* screen = QApplication::primaryScreen();
        if (!g.known) {
            const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
            const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            // Room for 83 average characters, the two side margins of one character that
            // resizeEvent leaves, the frame and the scroll bar. With 8-pixel characters, a frame
            // of 1 and a scroll bar of 16 this gives 2 + 16 + 664 + 16 = 698, cut down to the
            // width of the screen.
            int width = 2 * frame + scroll + 83 * fm.averageCharWidth() + 2 * fm.averageCharWidth();
            if (screen) width = std::min(width, screen->availableGeometry().width());
            resize(width, height());
            CentreOver(*this, parentWidget());
        } else if (g.maximised) {
            CentreOver(*this, parentWidget());
            setWindowState(windowState() | Qt::WindowMaximized);
        } else {
            setGeometry(g.left, g.top, g.width, g.height);
        }
        // Set last, so that the size and position changes made while building and placing the
        // window are not recorded as the user's.
        placed_ = true;
    }

    QPlainTextEdit* edit() const { return edit_; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QDialog::resizeEvent(e);
        const QFontMetrics fm(edit_->font());
        const int w = fm.averageCharWidth();
        const int h = fm.height() + fm.leading();
        const int b = ok_->height();
        const int cw = width(), ch = height();
        // Half a line is left above the edit, between edit and buttons, and below the buttons.
        // With h = 16, b = 25 and a height of 300, the edit runs from 8 to 259 and the buttons
        // from 267 to 292. The max() calls keep a very small window from producing negative sizes.
        edit_->setGeometry(w, h / 2, std::max(0, cw - 2 * w), std::max(0, ch - b - 3 * (h / 2)));
        for (QPushButton* button : {ok_, next_, copy_, help_}) button->move(button->x(), ch - b - h / 2);
        record();
    }
    void moveEvent(QMoveEvent* e) override {
        QDialog::moveEvent(e);
        record();
    }

private:
    // Writes straight into the current settings on every move and resize, so closing needs no
    // extra step. While the window is maximised only the flag changes, and the last normal
    // rectangle is kept.
    void record() {
        if (!placed_) return;
        WindowGeometry& g = CurrentSettings().viewerWindow;
        g.known = true;
        g.maximised = isMaximized();
        if (!g.maximised) {
            g.positionSet = true;
            g.left = x();
            g.top = y();
            g.width = width();
            g.height = height();
        }
    }

    // Copies the selection, or the whole text when nothing is selected. QPlainTextEdit::copy()
    // works on the visible cursor, so that cursor is switched to the whole document for the call
    // and then put back, leaving the user's position as it was.
    void copyToClipboard() {
        QTextCursor cursor = edit_->textCursor();
        const QTextCursor kept = cursor;
        if (!cursor.hasSelection()) {
            cursor.select(QTextCursor::Document);
            edit_->setTextCursor(cursor);
        }
        edit_->copy();
        edit_->setTextCursor(kept);
        ShowMessage(kHelpCopied, AsOwner(this), kTextCopied, MsgIcon::Information, MsgButtons::Ok);
    }

    TextViewerState& state_;
    ViewerEdit* edit_ = nullptr;
    QPushButton *ok_ = nullptr, *next_ = nullptr, *copy_ = nullptr, *help_ = nullptr;
    bool placed_ = false;
};

int RunTextViewer(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<TextViewerState&>(base);
    HelpContextScope help(kTextViewHelpTopic);
    TextViewerDialog d(state, owner);
    d.show();
    d.place();
    // OK and running out of members give 1; Esc and the close button give 2.
    return d.exec() == 1 ? 1 : 2;
}

// ---- Configuration (2300) ----------------------------------------------------------------

struct CheckRow {
    int control;
    const char* text;
    // Names the bool in the state that the box shows, so one loop can load and store every box.
    bool ConfigurationState::*field;
};

int RunConfiguration(DialogState& base, QWidget* owner) {
    auto& state = dynamic_cast<ConfigurationState&>(base);
    HelpContextScope help(kConfigurationHelpTopic);
    QDialog d(owner);
    d.setObjectName("configuration");
    d.setWindowTitle("Configuration");
    auto* layout = new QGridLayout(&d);
    std::vector<std::pair<QCheckBox*, bool ConfigurationState::*>> boxes;
    // Creates each box from its row, ticks it from the state and remembers the pair in boxes for
    // the OK handler. A new option therefore needs just a row in one of the calls below. The rows
    // are read during the call and not kept.
    auto addBoxes = [&](QVBoxLayout* into, std::initializer_list<CheckRow> rows) {
        for (const CheckRow& r : rows) {
            auto* box = new QCheckBox(r.text);
            SetControlNumber(box, r.control);
            box->setChecked(state.*(r.field));
            into->addWidget(box);
            boxes.emplace_back(box, r.field);
        }
    };
    using S = ConfigurationState;
    auto* prompt = new QGroupBox("Prompt");
    auto* promptRows = new QVBoxLayout(prompt);
    addBoxes(promptRows, {{CFG_PROMPT_DROP, "When File Is &Dropped On Orvane", &S::promptOnDrop},
                          {CFG_PROMPT_DRAG, "When File Is D&ragged From Orvane", &S::promptOnDrag},
                          {CFG_PROMPT_VIEW, "When &View Button Is Pushed", &S::promptOnView},
                          {CFG_PROMPT_EXTRACT, "When &Extract Button Is Pushed", &S::promptOnExtract}});
    auto* left = new QVBoxLayout;
    left->addWidget(prompt);
    auto* formatRow = new QHBoxLayout;
    auto* formatLabel = new QLabel("Default Archive &Format:");
    auto* format = new QComboBox;
    SetControlNumber(format, CFG_DEFAULT_FORMAT);
    for (int i = 0; i < kConfigurationFormatCount; ++i) format->addItem(Q(ConfigurationFormats()[i]));
    // Selects the entry with the same text; if the list has none, the combo stays on its first
    // entry, and OK would then store that one.
    format->setCurrentText(Q(state.formatText));
    formatLabel->setBuddy(format);
    formatRow->addWidget(formatLabel);
    formatRow->addWidget(format, 1);
    left->addLayout(formatRow);
    // The second set of rows for the left column comes after the format row, since addBoxes
    // appends and the call order is the order on screen.
    addBoxes(left, {{CFG_AUTO_OPEN, "Au&tomatically Show Open Dialog Box", &S::autoOpenDialog},
                    {CFG_INTERNAL_UNZIP, "Use Internal &Unzipping", &S::internalUnzip},
                    {CFG_INTERNAL_ZIP, "Use Internal &Zipping", &S::internalZip},
                    {CFG_BEEP, "&Beep After Long Archive Operations", &S::beepAfterLong},
                    {CFG_LIGHT_GRAY, "Light Gr&ay Background", &S::lightGray},
                    {CFG_SMART_DOC, "&Smart DOC Handling", &S::smartDoc},
                    {CFG_RIGHT_POPUP, "Right Button Displays Popup Menu", &S::rightPopup}});
    auto* pk = new QGroupBox("PKZIP 2.0 Options");
    auto* pkRows = new QVBoxLayout(pk);
    addBoxes(pkRows, {{CFG_PK_DPMI, "Enable D&PMI", &S::pkDpmi},
                      {CFG_PK_EMS, "Enable E&MS", &S::pkEms},
                      {CFG_PK_XMS, "Enable &XMS", &S::pkXms},
                      {CFG_PK_SLOW_MEMCOPY, "Use Slo&w Memcopy", &S::pkSlowMemcopy}});
    auto* logging = new QGroupBox("Logging");
    auto* logRows = new QVBoxLayout(logging);
    addBoxes(logRows, {{CFG_LOG_COMMANDS, "Lo&g Commands/Messages", &S::logCommands}});
    auto* driveRow = new QHBoxLayout;
    auto* driveLabel = new QLabel("Log To Dr&ive:");
    auto* drive = new QLineEdit(Q(state.logDrive));
    drive->setMaxLength(1);
    SetControlNumber(drive, CFG_LOG_DRIVE);
    driveLabel->setBuddy(drive);
    driveRow->addWidget(driveLabel);
    driveRow->addWidget(drive);
    driveRow->addStretch(1);
    logRows->addLayout(driveRow);
    auto* right = new QVBoxLayout;
    right->addWidget(pk);
    right->addWidget(logging);
    addBoxes(right, {{CFG_LOWERCASE, "L&owercase File Names", &S::lowercaseNames},
                     {CFG_ALWAYS_ON_TOP, "Alwa&ys On Top", &S::alwaysOnTop},
                     {CFG_TAR_CRLF, "TAR File Smart CR/LF Conversion", &S::tarCrLf},
                     {CFG_LARGE_BUTTONS, "Use &Large Toolbar Buttons", &S::largeButtons},
                     {CFG_PACKED_SIZES, "Display &Compressed Sizes", &S::showPackedSizes},
                     {CFG_ASSOC_ICONS, "Display File Associatio&n Icons", &S::assocIcons},
                     {CFG_3D_BORDERS, "Display &3D Dialog Borders", &S::dialogs3D}});
    layout->addLayout(left, 0, 0);
    layout->addLayout(right, 0, 1);
    auto* buttons = new QHBoxLayout;
    QPushButton* ok = NumberedButton("OK", 1);
    QPushButton* cancel = NumberedButton("Cancel", 2);
    QPushButton* helpButton = NumberedButton("&Help", CFG_HELP);
    ok->setDefault(true);
    buttons->addStretch(1);
    for (QPushButton* b : {ok, cancel, helpButton}) buttons->addWidget(b);
    layout->addLayout(buttons, 1, 0, 1, 2);
    QObject::connect(cancel, &QPushButton::clicked, &d, [&d] { d.done(2); });
    QObject::connect(helpButton, &QPushButton::clicked, [] { ShowHelpTopic(kConfigurationHelpTopic); });
    // The single place where the state is changed, so Cancel, Esc and the close button leave it as
    // it was. There is no accept callback here; OK always closes.
    QObject::connect(ok, &QPushButton::clicked, &d, [&] {
        for (auto& [box, field] : boxes) state.*field = box->isChecked();
        state.formatText = format->currentText().toStdString();
        state.logDrive = drive->text().left(1).toStdString();
        d.done(1);
    });
    ok->setFocus();
    CentreOver(d, owner);
    return d.exec() == 1 ? 1 : 2;
}

}  // namespace

// Each number must be paired with the runner for its record type, because the runners throw on any
// other type.
void RegisterOperationDialogs(QtUi& ui) {
    ui.registerDialog(kDialogDelete, RunDeleteDialog);
    ui.registerDialog(kDialogView, RunViewDialog);
    ui.registerDialog(kDialogTextViewer, RunTextViewer);
    ui.registerDialog(kDialogConfiguration, RunConfiguration);
}

}  // namespace orvane
