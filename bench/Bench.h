#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace marrowfen::bench {

/// Prints one figure as a line `name value`.
inline void Report(const std::string& name, double value)
{
    std::printf("%s %.4g\n", name.c_str(), value);
    std::fflush(stdout);
}

template <typename Work>
double SecondsFor(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// The value that this fraction of the values don't exceed: 0.5 gives the median. There must be at least one.
inline double Percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

/// Unlike a mean, the median isn't moved by the runs that the scheduler interrupts.
template <typename Work>
double MedianSecondsFor(int runs, Work&& work)
{
    std::vector<double> seconds;
    for (int run = 0; run < runs; ++run)
        seconds.push_back(SecondsFor(work));
    return Percentile(seconds, 0.5);
}

} // namespace marrowfen::bench
