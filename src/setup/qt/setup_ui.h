// Setup's windows: the Welcome dialog (100) with "&Install to:" (101), the
// modeless status dialog (300) with its two texts (103, 104), its meter
// (100) and "&Cancel", and the message boxes, all captioned "Orvane Setup".
#pragma once

#include <QDialog>
#include <memory>

#include "setup/setup_run.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane::setup {

class SetupMeter;

class WelcomeDialog final : public QDialog {
public:
    WelcomeDialog(const std::string& defaultDirectory, std::function<bool(const std::string&)> accept);

protected:
    void accept() override;

private:
    QLineEdit* directory_;
    QPushButton* ok_;
    std::function<bool(const std::string&)> check_;
};

class StatusDialog final : public QDialog {
public:
    StatusDialog();
    void setTexts(const QString& action, const QString& file);
    SetupMeter* meter() const { return meter_; }
    bool cancelled() const { return cancelled_; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;   // Cancel, Escape and the close button ask 1005

private:
    QLabel* action_;
    QLabel* file_;
    SetupMeter* meter_;
    QPushButton* cancel_;
    bool cancelled_ = false;
};

class QtSetupUi final : public SetupUi {
public:
    QtSetupUi();
    ~QtSetupUi() override;
    void message(int number, const std::string& text, SetupIcon icon) override;
    void alreadyRunning() override;
    bool archiveManagerRunning() override;
    bool welcome(const std::string& defaultDirectory, const std::function<bool(const std::string&)>& accept) override;
    void showStatus() override;
    void hideStatus() override;
    void status(const std::string& action, const std::string& file) override;
    void meter(unsigned position, unsigned range) override;
    bool pump() override;
    bool start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& directory) override;

private:
    std::unique_ptr<StatusDialog> status_;
};

}  // namespace orvane::setup
