// The main window as the engines' host and as a window other instances talk
// to. The engine messages themselves are answered by the standard host
// (status line, output log, message boxes and dialogs through the Ui); the
// window adds the progress meter and the event pump.
#include <QApplication>

#include "catalogue/list.h"
#include "platform/misc.h"
#include "platform/qt/pump.h"
#include "window/hooks.h"
#include "window/win.h"

namespace orvane {

bool MainWindow::pump() { return PumpEvents(this); }

void MainWindow::showMeter() { status_->showMeter(true); }

void MainWindow::meterRange(std::uint64_t units) { status_->meter()->setRange(units); }

void MainWindow::meterPosition(std::uint64_t units) { status_->meter()->setPosition(units); }

void MainWindow::hideMeter() { status_->showMeter(false); }

void MainWindow::viewLastOutput() {
    if (WindowHooksOfMain().viewLastOutput) WindowHooksOfMain().viewLastOutput();
}

bool MainWindow::startInstanceServer() {
    instance_ = std::make_unique<InstanceServer>(*this);
    if (instance_->listen()) return true;
    instance_.reset();
    return false;
}

QString MainWindow::instanceSocket() const { return instance_ ? instance_->socketPath() : QString(); }

bool MainWindow::instanceBusy() const { return Services().busy; }

bool MainWindow::instanceHasActiveDialog() const { return QApplication::activeModalWidget() != nullptr; }

void MainWindow::instanceForeground() {
    QWidget* target = QApplication::activeModalWidget();
    if (!target) target = this;
    target->raise();
    target->activateWindow();
}

void MainWindow::instanceRestore() {
    if (isMinimized()) showNormal();
}

void MainWindow::instanceDrop(int mode, const DropBlock& block) {
    // Ignored while an archive operation runs, as a drop on the window is.
    if (Services().busy) return;
    receiveDrop(mode, block.names);
}

void MainWindow::instanceCloseIfIdle() {
    if (Open().path.empty()) close();
}

}  // namespace orvane
