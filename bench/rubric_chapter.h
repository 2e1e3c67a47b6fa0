#pragma once

#include "bench_clock.h"
#include "core/json/json_util.h"

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

// A large repertory chapter as the server sends it: 20,000 rubric rows, some 3.4 MB of JSON.
namespace bench {

constexpr int kRubrics = 20000;

inline Json bigChapter() {
    static const char* heads[] = {"HEAD", "MIND", "STOMACH", "SLEEP", "SKIN", "EXTREMITIES", "GENERALITIES", "CHEST"};
    static const char* words[] = {"pain", "burning", "morning", "evening", "night", "waking, on", "motion agg.", "rest amel.",
                                  "pressing", "stitching", "eating, after", "cold air", "warmth amel.", "anxiety", "fear",
                                  "weakness", "heaviness", "throbbing", "forehead", "occiput", "headache", "cramping"};
    std::mt19937 random(7);
    Json rows = Json::array();
    for (int i = 0; i < kRubrics; ++i) {
        std::string text = heads[random() % 8];
        const int depth = 1 + static_cast<int>(random() % 4);
        for (int d = 0; d < depth; ++d) text += std::string(" - ") + words[random() % 22];
        rows.push_back({{"id", 100000 + i}, {"full_text", text}, {"path", text}, {"remedy_count", random() % 300},
                        {"child_count", random() % 5}, {"source_repertory", "Kent (1897)"}});
    }
    return rows;
}


// The chapter's reply bytes as the HTTP layer hands them on, with room behind them.
inline QByteArray chapterBytes() {
    const QByteArray body = json::dump(bigChapter());
    QByteArray padded;
    padded.reserve(body.size() + 64);
    padded.append(body);
    return padded;
}

// Time on the calling thread's clock: the figures are what the thread spends, not what the other
// processes of a loaded machine take from it.
class CpuTimer {
public:
    CpuTimer() { start(); }
    void start() { start_ = now(); }
    double elapsedMs() const { return (now() - start_) / 1e6; }

private:
    static double now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
    }
    double start_ = 0;
};

// Bytes of the heap in use, and the process's peak resident size.
inline double heapMb() { return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0); }
inline double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace bench
