#pragma once

// What the benchmarks that open quick-label popups share: an event filter that notes the first
// paint of a popup, by its window title.

#include <QEvent>
#include <QObject>
#include <QString>
#include <QWidget>

namespace tw::bench {

inline const QString POPUP_TITLE = QStringLiteral("Quick label - check details");

// Installed on the application; `popup` is the first quick-label popup painted since it was
// last reset to null, kept so that the benchmark can close it afterwards.
class PopupPainted : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && !popup) {
            auto* widget = qobject_cast<QWidget*>(object);
            if (widget && widget->window()->windowTitle() == POPUP_TITLE) {
                popup = widget->window();
            }
        }
        return false;
    }
    QWidget* popup = nullptr;
};

} // namespace tw::bench
