// Small helpers shared by the program's Qt dialogs: numbered controls, the
// help context a dialog keeps while it runs, centring over the main window.
#pragma once

#include <QDialog>
#include <QWidget>

namespace orvane {

// The control number a dialog resource gives a control; tests and code find
// controls by it.
inline constexpr const char* kControlProperty = "orvaneControl";
inline void SetControlNumber(QWidget* w, int number) { w->setProperty(kControlProperty, number); }
QWidget* FindControl(QWidget* dialog, int number);

// Keeps the help topic in force for F1 while a dialog runs.
class HelpContextScope {
public:
    explicit HelpContextScope(int topic);
    ~HelpContextScope();
    HelpContextScope(const HelpContextScope&) = delete;
    HelpContextScope& operator=(const HelpContextScope&) = delete;

private:
    int saved_;
};

// Places a dialog over the middle of its owner (or the screen), kept on the
// screen's available area.
void CentreOver(QDialog& dialog, QWidget* owner);
// Where a window of `frame` goes to lie within `available`: moved as little
// as it can; one larger than the area keeps its top left corner inside.
QPoint KeptOnScreen(const QRect& frame, const QRect& available);

}  // namespace orvane
