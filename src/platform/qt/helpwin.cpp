#include "platform/qt/helpwin.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QSplitter>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/misc.h"

namespace orvane {
namespace {

constexpr int kGeneralTopic = 1;
constexpr int kContentsTopic = 131;

std::string g_directory;

bool IsFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

QString TitleOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(f.read(4096));
    const QRegularExpression title("<title>([^<]*)</title>", QRegularExpression::CaseInsensitiveOption);
    const auto m = title.match(text);
    return m.hasMatch() ? m.captured(1).trimmed() : QFileInfo(path).baseName();
}

QString PlainTextOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(f.readAll());
    text.remove(QRegularExpression("<[^>]*>"));
    return text;
}

// Contents on the left (filtered by the search field), the page on the right.
class HelpWindow final : public QWidget {
public:
    HelpWindow() {
        setObjectName("helpWindow");
        setWindowTitle("Orvane Help");
        resize(760, 540);
        auto* split = new QSplitter(this);
        auto* left = new QWidget;
        auto* leftLayout = new QVBoxLayout(left);
        leftLayout->setContentsMargins(0, 0, 0, 0);
        leftLayout->addWidget(new QLabel("&Search for:"));
        search_ = new QLineEdit;
        search_->setObjectName("helpSearch");
        search_->setClearButtonEnabled(true);
        static_cast<QLabel*>(leftLayout->itemAt(0)->widget())->setBuddy(search_);
        leftLayout->addWidget(search_);
        topics_ = new QListWidget;
        topics_->setObjectName("helpTopics");
        leftLayout->addWidget(topics_, 1);
        browser_ = new QTextBrowser;
        browser_->setObjectName("helpPage");
        browser_->setOpenExternalLinks(true);
        split->addWidget(left);
        split->addWidget(browser_);
        split->setStretchFactor(1, 3);
        auto* layout = new QHBoxLayout(this);
        layout->addWidget(split);
        fillTopics();
        connect(search_, &QLineEdit::textChanged, this, [this](const QString& key) { filter(key); });
        connect(topics_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
            if (item) showPage(item->data(Qt::UserRole).toString(), {});
        });
    }

    void showPage(const QString& page, const QString& anchor) {
        const QString path = QDir(QString::fromStdString(g_directory)).filePath(page);
        QUrl url = QUrl::fromLocalFile(path);
        if (!anchor.isEmpty()) url.setFragment(anchor);
        browser_->setSource(url);
        shown_ = page + (anchor.isEmpty() ? QString() : "#" + anchor);
        QWidget::show();
        raise();
        activateWindow();
    }

    void focusSearch() {
        search_->clear();
        search_->setFocus();
    }

    QString shown() const { return shown_; }

private:
    void fillTopics() {
        topics_->clear();
        QDir dir(QString::fromStdString(g_directory) + "/topics");
        QStringList files = dir.entryList({"*.html"}, QDir::Files);
        std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
            return QFileInfo(a).baseName().toInt() < QFileInfo(b).baseName().toInt();
        });
        for (const QString& file : files) {
            auto* item = new QListWidgetItem(TitleOf(dir.filePath(file)));
            item->setData(Qt::UserRole, "topics/" + file);
            item->setData(Qt::UserRole + 1, PlainTextOf(dir.filePath(file)));
            topics_->addItem(item);
        }
        topics_->sortItems();
    }

    void filter(const QString& key) {
        for (int i = 0; i < topics_->count(); ++i) {
            QListWidgetItem* item = topics_->item(i);
            const bool match = key.isEmpty() || item->text().contains(key, Qt::CaseInsensitive) ||
                               item->data(Qt::UserRole + 1).toString().contains(key, Qt::CaseInsensitive);
            item->setHidden(!match);
        }
    }

    QLineEdit* search_;
    QListWidget* topics_;
    QTextBrowser* browser_;
    QString shown_;
};

QPointer<HelpWindow> g_window;

HelpWindow& Window() {
    if (!g_window) g_window = new HelpWindow;
    return *g_window;
}

void Open(const QString& page, const QString& anchor) {
    if (Services().window.suspendAlwaysOnTop) Services().window.suspendAlwaysOnTop();
    Window().showPage(page, anchor);
}

}  // namespace

void SetHelpDirectory(std::string directory) { g_directory = std::move(directory); }
const std::string& HelpDirectory() { return g_directory; }

std::string HelpTopicPath(int topic) {
    if (topic == kGeneralTopic) topic = kContentsTopic;
    const std::string path = g_directory + "/topics/" + std::to_string(topic) + ".html";
    return IsFile(path) ? path : std::string();
}

void ShowHelpTopic(int topic) { ShowHelpAnchor(topic, {}); }

void ShowHelpAnchor(int topic, std::string_view anchor) {
    if (topic == kGeneralTopic) topic = kContentsTopic;
    if (HelpTopicPath(topic).empty()) {
        // A topic the help does not have: the contents rather than nothing.
        ShowHelpContents();
        return;
    }
    Open("topics/" + QString::number(topic) + ".html", QString::fromUtf8(anchor.data(), static_cast<qsizetype>(anchor.size())));
}

void ShowHelpContents() { Open("index.html", {}); }

void ShowHelpSearch() {
    Open("index.html", {});
    Window().focusSearch();
}

void ShowHelpOnHelp() { Open("howto.html", {}); }

void CloseHelpWindow() { delete g_window.data(); }

QWidget* HelpWindowIfOpen() { return g_window.data(); }

std::string HelpPageShown() { return g_window ? g_window->shown().toStdString() : std::string(); }

}  // namespace orvane
