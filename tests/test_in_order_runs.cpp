#include "base/InOrderRuns.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>

using namespace vedaris;
using namespace Qt::StringLiterals;

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define Sanitized 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define Sanitized 1
#endif
#endif
#ifndef Sanitized
#define Sanitized 0
#endif

namespace {

// Four slots whatever the machine: read once, before the first run.
constexpr int Width = 4;

// While it lives, no thread can start: a new thread's stack is made larger
// than any kept from threads that ended, and the address space is held to
// little more than it is now, so that stack cannot be had (as under a memory limit).
class NoThreads {
public:
    NoThreads()
    {
        pthread_attr_t attr;
        pthread_getattr_default_np(&attr);
        pthread_attr_getstacksize(&attr, &OldStack);
        pthread_attr_destroy(&attr);
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, 256 << 20);
        Ok = pthread_setattr_default_np(&attr) == 0;
        pthread_attr_destroy(&attr);
        getrlimit(RLIMIT_AS, &Old);
        rlimit tight = Old;
        tight.rlim_cur = rlim_t(AddressSpaceInUse() + (64 << 20));
        Ok = Ok && setrlimit(RLIMIT_AS, &tight) == 0;
    }
    ~NoThreads()
    {
        setrlimit(RLIMIT_AS, &Old);
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, OldStack);
        pthread_setattr_default_np(&attr);
        pthread_attr_destroy(&attr);
    }
    bool Ok = false;

private:
    static qint64 AddressSpaceInUse()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmSize:"))
                return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
        return 0;
    }
    rlimit Old{};
    size_t OldStack = 0;
};

// What one call did: the items each format and take saw, in the order taken.
struct Outcome {
    std::vector<int> FormattedTimes; // per item, how often a format covered it
    std::vector<qsizetype> Taken;    // the items in the order the takes covered them
    std::vector<std::thread::id> FormatThreads;
    QString Thrown;                  // the message of what reached the caller, empty when nothing did
};

Outcome Run(qsizetype count, qsizetype run, const QList<qsizetype>& failAt)
{
    Outcome out;
    out.FormattedTimes.assign(size_t(count), 0);
    std::mutex lock;
    try {
        InOrderRuns(
            count, run,
            [&](int, qsizetype from, qsizetype to) {
                {
                    const std::lock_guard<std::mutex> hold(lock);
                    out.FormatThreads.push_back(std::this_thread::get_id());
                }
                for (qsizetype i = from; i < to; ++i)
                    ++out.FormattedTimes[size_t(i)]; // each item is one format's own
                for (qsizetype i = from; i < to; ++i)
                    if (failAt.contains(i))
                        throw std::runtime_error("item " + std::to_string(i));
            },
            [&](int, qsizetype from, qsizetype to) {
                for (qsizetype i = from; i < to; ++i)
                    out.Taken.push_back(i);
            });
    } catch (const std::runtime_error& e) {
        out.Thrown = QString::fromUtf8(e.what());
    }
    return out;
}

std::vector<qsizetype> Items(qsizetype from, qsizetype to)
{
    std::vector<qsizetype> items;
    for (qsizetype i = from; i < to; ++i)
        items.push_back(i);
    return items;
}

} // namespace

class TestInOrderRuns : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qputenv("VEDARIS_THREADS", QByteArray::number(Width));
        QCOMPARE(RunSlots(), Width);
    }

    void runs_data()
    {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<qsizetype>("run");
        QTest::addColumn<QList<qsizetype>>("failAt");
        QTest::addColumn<bool>("threads");    // false: no thread can start
        QTest::addColumn<qsizetype>("taken"); // the items taken, 0..taken in order
        QTest::addColumn<qsizetype>("formattedUpTo"); // items formatted once: 0..this; none after
        QTest::addColumn<QString>("thrown");

        // Width 4: a round covers 4 runs.
        QTest::newRow("no items") << qsizetype(0) << qsizetype(3) << QList<qsizetype>{} << true << qsizetype(0)
                                  << qsizetype(0) << QString();
        QTest::newRow("one item") << qsizetype(1) << qsizetype(3) << QList<qsizetype>{} << true << qsizetype(1)
                                  << qsizetype(1) << QString();
        QTest::newRow("fewer runs than slots") << qsizetype(7) << qsizetype(3) << QList<qsizetype>{} << true
                                               << qsizetype(7) << qsizetype(7) << QString();
        QTest::newRow("many rounds, last run short") << qsizetype(1003) << qsizetype(10) << QList<qsizetype>{} << true
                                                     << qsizetype(1003) << qsizetype(1003) << QString();
        // A failure in round 2 (items 80..119): its round is finished, the runs
        // before the failing one are taken, and no later round is begun.
        QTest::newRow("failure stops the rest") << qsizetype(1000) << qsizetype(10) << QList<qsizetype>{95} << true
                                                << qsizetype(90) << qsizetype(120) << u"item 95"_s;
        QTest::newRow("first failure in item order wins")
            << qsizetype(1000) << qsizetype(10) << QList<qsizetype>{115, 85} << true << qsizetype(80)
            << qsizetype(120) << u"item 85"_s;
        QTest::newRow("failure on the calling thread's run")
            << qsizetype(100) << qsizetype(10) << QList<qsizetype>{40} << true << qsizetype(40) << qsizetype(80)
            << u"item 40"_s;
        QTest::newRow("no thread: done here, in order") << qsizetype(1003) << qsizetype(10) << QList<qsizetype>{}
                                                        << false << qsizetype(1003) << qsizetype(1003) << QString();
        QTest::newRow("no thread: failure stops the rest")
            << qsizetype(1000) << qsizetype(10) << QList<qsizetype>{95} << false << qsizetype(90) << qsizetype(120)
            << u"item 95"_s;
    }

    void runs()
    {
        QFETCH(qsizetype, count);
        QFETCH(qsizetype, run);
        QFETCH(QList<qsizetype>, failAt);
        QFETCH(bool, threads);
        QFETCH(qsizetype, taken);
        QFETCH(qsizetype, formattedUpTo);
        QFETCH(QString, thrown);

        Outcome out;
        if (threads) {
            out = Run(count, run, failAt);
        } else {
#if Sanitized
            QSKIP("the sanitizers' own threads and shadow memory do not live under an address-space limit");
#endif
            NoThreads none;
            QVERIFY(none.Ok);
            QVERIFY_THROWS_EXCEPTION(std::system_error, std::thread([] {}).join());
            out = Run(count, run, failAt);
        }
        QCOMPARE(out.Thrown, thrown);
        QCOMPARE(out.Taken, Items(0, taken));
        for (qsizetype i = 0; i < count; ++i)
            QVERIFY2(out.FormattedTimes[size_t(i)] == (i < formattedUpTo ? 1 : 0), qPrintable(QString::number(i)));
        const bool others = std::any_of(out.FormatThreads.cbegin(), out.FormatThreads.cend(),
                                        [](std::thread::id id) { return id != std::this_thread::get_id(); });
        // With threads to be had the other runs are done on them; without,
        // here or on the threads kept from the runs before.
        if (threads)
            QCOMPARE(others, count > run);
    }

    // The threads are kept from one call to the next; a run started inside a
    // run (or while another thread's holds them) starts threads of its own.
    void keptThreadsAndRunsInsideRuns()
    {
        const Outcome first = Run(400, 10, {});
        const Outcome second = Run(400, 10, {});
        for (std::thread::id id : second.FormatThreads)
            QVERIFY(std::find(first.FormatThreads.cbegin(), first.FormatThreads.cend(), id) != first.FormatThreads.cend());

        std::vector<qsizetype> sums(40, 0);
        InOrderRuns(40, 1, [&](int, qsizetype outer, qsizetype) {
            std::vector<qsizetype> parts(100, 0);
            InOrderRuns(100, 7, [&](int, qsizetype from, qsizetype to) {
                for (qsizetype i = from; i < to; ++i)
                    parts[size_t(i)] = i * outer;
            });
            for (qsizetype part : parts)
                sums[size_t(outer)] += part;
        });
        for (qsizetype outer = 0; outer < 40; ++outer)
            QCOMPARE(sums[size_t(outer)], outer * 4950);
    }
};

QTEST_GUILESS_MAIN(TestInOrderRuns)
#include "test_in_order_runs.moc"
