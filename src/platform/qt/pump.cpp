#include "platform/qt/pump.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace orvane {
namespace {

bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

class InputFilter final : public QObject {
public:
    explicit InputFilter(QWidget* host) : host_(host) {}
    bool inputSeen() const { return input_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            // An accelerator of the host would run a command: it is input.
            if (QApplication::activeWindow() == host_) input_ = true;
            return true;
        default:
            break;
        }
        if (!watched->isWidgetType()) return false;
        QWidget* w = static_cast<QWidget*>(watched);
        const bool onHost = host_ && w->window() == host_;
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseMove:
            return true;
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (IsModifierKey(key->key())) return true;
            if (onHost) input_ = true;
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonDblClick:
            if (onHost) input_ = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::ContextMenu:
            return true;
        case QEvent::Close:
            return onHost;
        default:
            return false;
        }
    }

private:
    QWidget* host_;
    bool input_ = false;
};

}  // namespace

bool PumpEvents(QWidget* host) {
    if (!qApp) return false;
    InputFilter filter(host);
    qApp->installEventFilter(&filter);
    QApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&filter);
    return filter.inputSeen();
}

}  // namespace orvane
