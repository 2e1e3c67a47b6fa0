#pragma once

// What every benchmark measures with: the thread's own CPU time, so a loaded machine's waits for
// other processes do not count, the median of the rounds, the paint of a full frame and the
// keystrokes of a search.

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QString>
#include <QWidget>

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace bench {

inline double threadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// How many rounds to run: the first argument (one at the least), else `fallback`.
inline int rounds(int argc, char* argv[], int fallback) { return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback; }

// Drawn offscreen: set before the application is made, so it stands when the platform loads.
struct Offscreen {
    Offscreen() { qputenv("QT_QPA_PLATFORM", "offscreen"); }
};

// A benchmark's application, drawn offscreen, and the rounds its first argument asks for.
struct App : Offscreen {
    App(int& argc, char* argv[], int fallbackRounds) : qt(argc, argv), rounds(bench::rounds(argc, argv, fallbackRounds)) {}
    QApplication qt;
    const int rounds;
};

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The milliseconds of each of `rounds` paints of the widget into a 1280x800 frame: the whole
// widget, or only `region` of it.
inline std::vector<double> frameTimes(QWidget& widget, int rounds, const QRegion& region = {}) {
    QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> each;
    for (int round = 0; round < rounds; ++round) {
        frame.fill(Qt::white);
        const double start = threadMs();
        QPainter painter(&frame);
        widget.render(&painter, QPoint(), region);
        painter.end();
        each.push_back(threadMs() - start);
    }
    return each;
}

// The milliseconds of each keystroke of `typed`, typed `rounds` times into `field`, which is
// cleared (and the clearing's work let through) before each round. `press` makes one keystroke:
// `key`, after which the field reads `soFar`.
inline std::vector<double> keystrokeTimes(QLineEdit& field, const QString& typed, int rounds,
                                          const std::function<void(const QString& soFar, QChar key)>& press) {
    std::vector<double> each;
    for (int round = 0; round < rounds; ++round) {
        field.clear();
        QApplication::processEvents();
        QString soFar;
        for (const QChar key : typed) {
            soFar += key;
            const double start = threadMs();
            press(soFar, key);
            each.push_back(threadMs() - start);
        }
    }
    return each;
}

}  // namespace bench
