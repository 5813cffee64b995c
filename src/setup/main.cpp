// setup: installs Orvane from the distribution folder it runs in.
#include <QApplication>

#include "setup/qt/setup_ui.h"
#include "setup/setup_run.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane-setup"));
    orvane::setup::QtSetupUi ui;
    return orvane::setup::RunSetup(ui, orvane::setup::ThisSetup());
}
