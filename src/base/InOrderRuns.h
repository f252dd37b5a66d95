#pragma once

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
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

// The threads the runs use, started once and kept: a save or a fill makes
// dozens of rounds, and a thread started and ended for each slot of each
// was a good part of the window's wait. One caller at a time: a run asked
// for meanwhile (from another thread, or inside a run) is told no, and
// starts threads of its own.
class RunThreads {
public:
    RunThreads() = default;
    RunThreads(const RunThreads&) = delete;
    RunThreads& operator=(const RunThreads&) = delete;
    ~RunThreads()
    {
        {
            const std::lock_guard lock(Mutex);
            Stop = true;
        }
        Wake.notify_all();
        for (std::thread& worker : Workers)
            worker.join();
    }

    static RunThreads& Shared()
    {
        static RunThreads threads;
        return threads;
    }

    // Runs `work(context, slot)` for the slots 1 to `used` - 1 on the kept
    // threads, `onHere` (slot 0 and those no thread could be had for) on this
    // one, and returns once every slot is done; false, doing nothing, when
    // the threads are taken. Neither may throw.
    template <typename Here>
    bool Run(int used, void (*work)(void*, int), void* context, Here onHere)
    {
        if (Taken.exchange(true, std::memory_order_acquire))
            return false;
        struct Release {
            std::atomic<bool>& Flag;
            ~Release() { Flag.store(false, std::memory_order_release); }
        } release{Taken};
        if (Workers.capacity() < 64)
            Workers.reserve(64); // no growing below, so no thread is lost to a failed move
        while (int(Workers.size()) < used - 1) {
            const int slot = int(Workers.size()) + 1;
            try {
                Workers.emplace_back([this, slot] { Serve(slot); });
            } catch (...) {
                break; // no thread to be had (a memory limit): this one does the rest
            }
        }
        const int onThreads = std::min(used, int(Workers.size()) + 1);
        {
            const std::lock_guard lock(Mutex);
            Work = work;
            Context = context;
            Used = onThreads;
            Pending = onThreads - 1;
            ++Round;
        }
        Wake.notify_all();
        onHere(0);
        for (int slot = onThreads; slot < used; ++slot)
            onHere(slot);
        std::unique_lock lock(Mutex);
        Done.wait(lock, [this] { return Pending == 0; });
        return true;
    }

private:
    void Serve(int slot)
    {
        std::unique_lock lock(Mutex);
        unsigned long seen = 0;
        for (;;) {
            Wake.wait(lock, [&] { return Stop || (Round != seen && slot < Used); });
            if (Stop)
                return;
            seen = Round;
            lock.unlock();
            Work(Context, slot);
            lock.lock();
            if (--Pending == 0)
                Done.notify_one();
        }
    }

    std::atomic<bool> Taken{false};
    std::mutex Mutex;
    std::condition_variable Wake;
    std::condition_variable Done;
    std::vector<std::thread> Workers;
    void (*Work)(void*, int) = nullptr;
    void* Context = nullptr;
    int Used = 0;
    int Pending = 0;
    unsigned long Round = 0;
    bool Stop = false;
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
        int used = 1;
        while (used < width && base + used * run < count)
            ++used;
        const auto onSlot = [](void* context, int slot) { (*static_cast<decltype(work)*>(context))(slot); };
        if (RunThreads::Shared().Run(used, onSlot, const_cast<void*>(static_cast<const void*>(&work)), work)) {
            for (int slot = 0; slot < used; ++slot) {
                if (failed[size_t(slot)])
                    std::rethrow_exception(failed[size_t(slot)]);
                take(slot, base + slot * run, std::min(base + (slot + 1) * run, count));
            }
            continue;
        }
        std::vector<std::thread> pool;
        pool.reserve(size_t(width)); // no growing below, so no thread is lost to a failed move
        const JoinAll joinAll{pool}; // no worker outlives the round
        used = 1;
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
