// Setup's windows offscreen: the Welcome dialog's OK follows its edit and
// hands the text to the checks; the meter shows the percentage it is given.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "platform/qt/dialogs.h"
#include "setup/qt/meter.h"
#include "setup/qt/setup_ui.h"

namespace orvane::setup {
namespace {

TEST(SetupWindows, WelcomeOkFollowsTheEditAndWaitsForTheChecks) {
    std::vector<std::string> asked;
    WelcomeDialog dialog("/home/u/.local/share/orvane", [&](const std::string& text) {
        asked.push_back(text);
        return asked.size() == 2;   // the first OK fails a check, the second passes
    });
    auto* edit = qobject_cast<QLineEdit*>(FindControl(&dialog, 101));
    auto* ok = qobject_cast<QPushButton*>(FindControl(&dialog, 1));
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(edit->text().toStdString(), "/home/u/.local/share/orvane");
    EXPECT_TRUE(ok->isEnabled());
    edit->clear();
    EXPECT_FALSE(ok->isEnabled());
    edit->setText(QStringLiteral("/opt/x"));
    EXPECT_TRUE(ok->isEnabled());

    QTimer::singleShot(0, [&] {
        ok->click();   // refused: the dialog stays
        EXPECT_TRUE(dialog.isVisible());
        ok->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(asked, (std::vector<std::string>{"/opt/x", "/opt/x"}));
}

TEST(SetupWindows, TheMeterShowsItsShareAndInvertsTheFilledPart) {
    SetupMeter meter;
    EXPECT_EQ(meter.range(), 100u);
    EXPECT_EQ(meter.position(), 50u);
    const struct {
        unsigned range, position, percent;
    } cases[] = {{100, 50, 50}, {0, 7, 0}, {3, 1, 33}, {200000, 100000, 50}, {10, 11, 100}};
    for (const auto& c : cases) {
        meter.setRange(c.range);
        meter.setPosition(c.position);
        EXPECT_EQ(meter.percent(), c.percent) << c.range << " " << c.position;
    }
    meter.resize(200, 20);
    meter.setRange(4);
    meter.setPosition(1);
    QImage image(meter.size(), QImage::Format_ARGB32);
    meter.render(&image);
    const QColor highlight = meter.palette().color(QPalette::Highlight);
    EXPECT_EQ(image.pixelColor(2, 2), highlight);     // inside the first quarter
    EXPECT_NE(image.pixelColor(197, 2), highlight);   // beyond it
}

}  // namespace
}  // namespace orvane::setup

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
