#pragma once

// What every benchmark measures with: the thread's own CPU time, so a loaded machine's waits for
// other processes do not count, and the median of the rounds.

#include <time.h>

#include <algorithm>
#include <vector>

namespace bench {

inline double threadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace bench
