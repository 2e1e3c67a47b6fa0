#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

// Quits the application right after the first frame of a window: the first paint of any widget
// of the window's tree. An opaque child that covers the whole window keeps Qt from painting the
// window itself, so watching only the window could wait for ever. A frame that does not come
// within the time limit ends the run with exit code 1.
class QuitAfterFirstFrame : public QObject {
public:
    static constexpr int kDefaultLimitMs = 10000;

    explicit QuitAfterFirstFrame(QWidget* window, int limitMs = kDefaultLimitMs) : window_(window) {
        qApp->installEventFilter(this);
        QTimer::singleShot(limitMs, this, [this, limitMs] {
            if (quitting_) return;
            quitting_ = true;
            std::fprintf(stderr, "no frame within %d ms\n", limitMs);
            QCoreApplication::exit(1);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !quitting_ && watched->isWidgetType() && window_ &&
            static_cast<QWidget*>(watched)->window() == window_) {
            quitting_ = true;
            // The whole tree is painted and flushed in the same pass; quit once it is over.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> window_;
    bool quitting_ = false;
};
