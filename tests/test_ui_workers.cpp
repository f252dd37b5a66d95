// The work done on every core registers nothing to be run at its thread's end
// and makes no QObject.
// The C library ends the program when such a registration (the first touch
// of a thread_local with a destructor) finds no memory, where a command must
// fail with its message instead; a memory limit meets that only in narrow
// bands, so the registrations themselves are counted here.
#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "base/InOrderRuns.h"
#include "base/ProgramData.h"
#include "core/DocumentFile.h"
#include "core/GridFill.h"
#include "exchange/DocumentFormats.h"
#include "exchange/Merge.h"
#include "exchange/Statistics.h"
#include "exchange/XmlExchange.h"
#include "ui/DiplomTableModel.h"

#include <QApplication>
#include <QDateTime>
#include <QTest>

#include <atomic>
#include <cstdlib>
#include <thread>

#include <dlfcn.h>

namespace {

std::atomic<bool> Watching{false};
std::atomic<int> Registered{0}; // by threads other than the main one
std::atomic<int> WorkerObjects{0}; // QObjects made by threads other than the main one
std::thread::id MainThread;
std::atomic<std::thread::id> Watched{}; // a thread watched on its own
std::atomic<int> RegisteredByWatched{0};

} // namespace

// Qt's hook on every QObject made (the one debuggers use).
extern quintptr Q_CORE_EXPORT qtHookData[];

namespace {

// The first QObject a thread makes adopts it into Qt: when memory runs out
// there, Qt ends the program instead of throwing. Workers make none.
void ObjectMade(QObject*)
{
    if (Watching && std::this_thread::get_id() != MainThread)
        ++WorkerObjects;
}

} // namespace

// Every thread-local destructor is registered through here on its way to the C library.
extern "C" int __cxa_thread_atexit_impl(void (*destructor)(void*), void* object, void* dso)
{
    if (Watching && std::this_thread::get_id() != MainThread)
        ++Registered;
    if (std::this_thread::get_id() == Watched.load())
        ++RegisteredByWatched;
    using Register = int (*)(void (*)(void*), void*, void*);
    static const auto next = reinterpret_cast<Register>(dlsym(RTLD_NEXT, "__cxa_thread_atexit_impl"));
    return next(destructor, object, dso);
}

class TestUiWorkers : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    Classifiers C = MakeClassifiers();

    QString P(const QString& name) const { return Dir.filePath(name); }

    // Enough records for every slot to take runs of its own, with repeated
    // forms, institutions to re-code and blanks to clean.
    static QList<QByteArray> Records(int count, int numberFrom)
    {
        QList<QByteArray> lines;
        for (int i = 0; i < count; ++i) {
            QStringList f = Fields(QString::number(i + 1), i % 7 == 0 ? u"1"_s : u"3"_s, i % 2 ? u"АБ"_s : u"ВГ"_s,
                                   QString::number(numberFrom + i), i % 3 ? u"5"_s : u"12"_s);
            if (i % 11 == 0)
                f[3] = u" Петров  "_s;
            lines.append(Line(f));
        }
        return lines;
    }

private slots:
    void initTestCase()
    {
        MainThread = std::this_thread::get_id();
        QVERIFY(Dir.isValid());
        QVERIFY(QDir::setCurrent(Dir.path()));
        qputenv("VEDARIS_THREADS", "4"); // before the first run reads it
        qtHookData[3] = reinterpret_cast<quintptr>(&ObjectMade); // the hook of an added QObject
        QCOMPARE(RunSlots(), 4);
    }

    // The watch sees what it is to catch.
    void aWorkersThreadLocalIsSeen()
    {
        Registered = 0;
        WorkerObjects = 0;
        Watching = true;
        std::thread([] {
            thread_local QByteArray buffer;
            buffer = "x";
            QObject made;
        }).join();
        Watching = false;
        QCOMPARE(Registered.load(), 1);
        QVERIFY(WorkerObjects.load() > 0); // the thread itself is one
    }

    void commandsOnEveryCoreRegisterNothing()
    {
        WriteAll(P(u"a.diplom"_s), Document(Records(40000, 1000000)));
        WriteAll(P(u"b.diplom"_s), Document(Records(20000, 2000000)));
        ScriptedInteraction said;
        Registered = 0;
        WorkerObjects = 0;
        Watching = true;
        {
            OpenDocument doc;
            ui::DiplomTableModel model(doc, C);
            QVERIFY(OpenDocumentFile(doc, C, said, P(u"a.diplom"_s))); // the fill, the grid's sort
            for (int column : {3, 10, 15})
                model.sort(column, Qt::DescendingOrder);
            SaveDocument(doc, C, said); // the error check
            QVERIFY(!ExportToXml(doc, C, said).isEmpty());
            QVERIFY(!StatisticReport(doc, C, said, QDateTime(QDate(2026, 1, 1), QTime(9, 0))).isEmpty());
        }
        QVERIFY(MergeFiles(C, said, {P(u"a.diplom"_s), P(u"b.diplom"_s)}, u"ab"_s).Written);
        Watching = false;
        QCOMPARE(Registered.load(), 0);
        QCOMPARE(WorkerObjects.load(), 0);
    }

    // The thread a program's commands run on sets up what it keeps per
    // thread at the start (the regular expressions' stack): a save after
    // that, its backups named and pruned, registers nothing there.
    void aPreparedThreadRegistersNothingInASave()
    {
        WriteAll(P(u"c.diplom"_s), Document(Records(2000, 3000000)));
        int onPreparing = -1;
        int onSaving = -1;
        bool saved = false;
        std::thread([&] {
            Watched = std::this_thread::get_id();
            PrepareMainThread();
            onPreparing = RegisteredByWatched.exchange(0);
            ScriptedInteraction said;
            OpenDocument doc;
            if (OpenDocumentFile(doc, C, said, P(u"c.diplom"_s))) {
                doc.SetModified(true);
                saved = SaveDocument(doc, C, said).has_value() && SaveDocument(doc, C, said).has_value();
            }
            onSaving = RegisteredByWatched.load();
            Watched = std::thread::id();
        }).join();
        QVERIFY(onPreparing > 0); // what it prepares is what a first use would register
        QVERIFY(saved);
        QCOMPARE(onSaving, 0);
    }
};

QTEST_MAIN(TestUiWorkers)
#include "test_ui_workers.moc"
