#pragma once

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

// Work on many items done by every core and taken in item order: the items
// are cut into runs, each core formats a run of a round into its own slot,
// and the slots are taken one after the other, so what comes out is what one
// thread would give.
namespace vedaris {

// How many slots the runs use: the cores, at most 16. VEDARIS_THREADS set to
// a number holds them to it (1 to 64), so that a test can walk a command on
// one thread, two and every core. Read once, without allocating.
inline int RunSlots()
{
    static const int width = [] {
        if (const char* forced = std::getenv("VEDARIS_THREADS")) {
            char* end = nullptr;
            const long n = std::strtol(forced, &end, 10);
            if (end != forced && *end == '\0' && n >= 1)
                return int(std::min(n, 64L));
        }
        return int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
    }();
    return width;
}

// Joins every worker of a pool when it leaves its scope, however that is
// left: a thread still running at its destruction would end the program.
struct JoinAll {
    std::vector<std::thread>& Pool;
    ~JoinAll()
    {
        for (std::thread& worker : Pool)
            if (worker.joinable())
                worker.join();
    }
};

// `format(slot, from, to)` works on items [from, to) into its slot, on a core
// of its own; `take(slot, from, to)` then takes the slots of a round in order,
// on the calling thread. A failure of a format (out of memory, say) is thrown
// here, in item order, once its round is done: no worker is left running.
template <typename Format, typename Take>
void InOrderRuns(qsizetype count, qsizetype run, Format format, Take take)
{
    const int width = RunSlots(); // "slots" is a word of Qt's own
    std::vector<std::exception_ptr> failed(static_cast<size_t>(width));
    for (qsizetype base = 0; base < count; base += run * width) {
        const auto work = [&](int slot) {
            try {
                format(slot, base + slot * run, std::min(base + (slot + 1) * run, count));
            } catch (...) {
                failed[size_t(slot)] = std::current_exception();
            }
        };
        std::vector<std::thread> pool;
        pool.reserve(size_t(width)); // no growing below, so no thread is lost to a failed move
        const JoinAll joinAll{pool}; // no worker outlives the round
        int used = 1;
        for (; used < width && base + used * run < count; ++used) {
            bool started = false;
            try {
                pool.emplace_back(work, used);
                started = true;
            } catch (...) {
            }
            if (!started)
                work(used); // no thread to be had (a memory limit): this one does it, outside the handler
        }
        work(0);
        for (std::thread& worker : pool)
            worker.join();
        for (int slot = 0; slot < used; ++slot) {
            if (failed[size_t(slot)])
                std::rethrow_exception(failed[size_t(slot)]);
            take(slot, base + slot * run, std::min(base + (slot + 1) * run, count));
        }
    }
}

// The same with nothing to take: each core writes only what is its own.
template <typename Format>
void InOrderRuns(qsizetype count, qsizetype run, Format format)
{
    InOrderRuns(count, run, format, [](int, qsizetype, qsizetype) {});
}

// std::sort on every core: runs sorted side by side, then merged pairwise,
// the merges of a round side by side too. `less` is called from every core.
template <typename It, typename Less>
void ParallelSort(It first, It last, Less less)
{
    const qsizetype n = last - first;
    const int width = RunSlots();
    if (n < 65536 || width == 1) {
        std::sort(first, last, less);
        return;
    }
    const qsizetype run = (n + width - 1) / width;
    InOrderRuns(n, run, [&](int, qsizetype from, qsizetype to) { std::sort(first + from, first + to, less); });
    for (qsizetype sorted = run; sorted < n; sorted *= 2) {
        const qsizetype pairs = (n + 2 * sorted - 1) / (2 * sorted);
        InOrderRuns(
            pairs, 1,
            [&](int, qsizetype pair, qsizetype) {
                const qsizetype from = pair * 2 * sorted;
                const qsizetype mid = std::min(from + sorted, n);
                std::inplace_merge(first + from, first + mid, first + std::min(from + 2 * sorted, n), less);
            });
    }
}

} // namespace vedaris
