#pragma once

// A real window of patient details made of Qt widgets, shown on the display, for the tests and
// the benchmark that capture the screen (they run on a virtual X display, under xvfb-run).

#include <QApplication>
#include <QDeadlineTimer>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace tw::fakes {

// Shows a "Zedmed Clinical" form at (left, top) of the given size, its texts at `point_size`.
inline std::unique_ptr<QWidget> show_patient_window(QSize size, int point_size, int left = 60,
                                                    int top = 40) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("Zedmed Clinical"));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSize(point_size);
    window->setFont(font);
    window->setStyleSheet(QStringLiteral("QWidget { background: #f4f6f9; color: #1a1a2e; }"
                                         "QLabel#band { background: #0b5ed7; color: white; }"
                                         "QPushButton { background: #e9ecef; }"));

    auto* layout = new QVBoxLayout(window.get());
    auto* band = new QLabel(QStringLiteral("Zedmed Clinical"));
    band->setObjectName(QStringLiteral("band"));
    band->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(band);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QPushButton(QStringLiteral("New Visit")));
    buttons->addWidget(new QPushButton(QStringLiteral("Print")));
    buttons->addStretch();
    layout->addLayout(buttons);
    layout->addWidget(new QLabel(QStringLiteral("Results, Summary")));
    layout->addSpacing(12);
    layout->addWidget(new QLabel(QStringLiteral("SAMPLE, Olivia Grace")));
    layout->addWidget(new QLabel(QStringLiteral("DOB: 12/03/1980   Age: 45")));
    layout->addStretch();

    window->setGeometry(left, top, size.width(), size.height());
    window->show();
    return window;
}

// Waits until the window is on the screen and painted; false after five seconds.
inline bool wait_until_drawn(QWidget& window) {
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (window.windowHandle() && window.windowHandle()->isExposed()) {
            // Let the first paint reach the X server.
            for (int i = 0; i < 5; ++i) {
                QApplication::processEvents(QEventLoop::AllEvents, 20);
                QThread::msleep(20);
            }
            return true;
        }
    }
    return false;
}

} // namespace tw::fakes
