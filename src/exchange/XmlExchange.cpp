#include "exchange/XmlExchange.h"

#include "base/Cp1251.h"
#include "base/Hashing.h"
#include "base/InOrderRuns.h"
#include "base/PendingFile.h"
#include "core/GridFill.h"
#include "core/OutputTarget.h"
#include "core/Record.h"
#include "base/TextFile.h"
#include "base/UserInteraction.h"
#include "base/VedarisError.h"
#include "base/FileNames.h"
#include "base/Parse.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#include <linux/magic.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace vedaris {
namespace {

const QString FieldElement[FieldCount] = {
    QString(), u"Level"_s, u"DocType"_s, u"F"_s, u"I"_s, u"O"_s, u"Start"_s, u"Stop"_s,
    u"Create"_s, u"Ser"_s, u"Num"_s, u"Pasp"_s, u"Spec"_s, u"Spz"_s, u"Kw"_s, u"School"_s,
};

// Where the bytes of the export go: counted before the file is made, written
// in place, or appended to a buffer. One routine makes them for all three, so
// that what was counted is what is written.
struct CountSink {
    qint64 Bytes = 0;
    // Markup, whose length the compiler knows.
    template <size_t N>
    void Put(const char (&literal)[N]) { Put(QByteArrayView(literal, N - 1)); }
    void Put(QByteArrayView bytes) { Bytes += bytes.size(); }
    void Put(char) { ++Bytes; }
};
struct ByteSink {
    char* P;
    // Markup, whose length the compiler knows.
    template <size_t N>
    void Put(const char (&literal)[N]) { Put(QByteArrayView(literal, N - 1)); }
    void Put(QByteArrayView bytes)
    {
        if (!bytes.isEmpty())
            std::memcpy(P, bytes.data(), size_t(bytes.size()));
        P += bytes.size();
    }
    void Put(char c) { *P++ = c; }
};
struct AppendSink {
    QByteArray& Out;
    // Markup, whose length the compiler knows.
    template <size_t N>
    void Put(const char (&literal)[N]) { Put(QByteArrayView(literal, N - 1)); }
    void Put(QByteArrayView bytes) { Out.append(bytes); }
    void Put(char c) { Out.append(c); }
};

// XML 1.0 escapes for a Windows-1251 value; "]]>" is escaped too so that no
// value can end markup it does not belong to.
template <typename Sink>
void PutEscaped(Sink& out, QByteArrayView value, bool attribute)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '&')
            out.Put("&amp;");
        else if (c == '<')
            out.Put("&lt;");
        else if (c == '"' && attribute)
            out.Put("&quot;");
        else if (c == '\t' && attribute) // an attribute's tab would come back as a blank
            out.Put("&#9;");
        else if (c == '>' && i >= 2 && value[i - 1] == ']' && value[i - 2] == ']')
            out.Put("&gt;");
        else
            out.Put(c);
    }
}

// A byte a value cannot carry through the exchange file: the C0 controls other
// than tab (a CR would come back as a line break, which no field may hold).
constexpr bool IsForbiddenInXml(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 && b != '\t';
}

QByteArray EscapedName(const QString& name)
{
    QByteArray out;
    AppendSink sink{out};
    PutEscaped(sink, cp1251::Encode(name, QString()), false);
    return out;
}

QString IndexCheckedMessage(const QString& field, const QString& value)
{
    const QString br = u"\n\r"_s;
    return u"Внимание!"_s + br + u"Обнаружен документ с некорректным полем \""_s + field
        + u'"' + br + u"(значение = \""_s + value + u"\")"_s + br
        + u"Проверьте загружаемый файл"_s;
}

} // namespace

QString ExportPathOf(const QString& documentPath)
{
    return QFileInfo(documentPath).dir().filePath(u"Export_"_s + FileNameNoExt(documentPath) + u".xml"_s);
}

namespace {

// What a value holds that the export must look at: a byte XML 1.0 cannot
// carry, markup to escape, a quote to escape in an attribute.
enum : unsigned char { XmlForbidden = 1, XmlMarkup = 2, XmlQuote = 4 };
constexpr auto XmlClass = [] {
    std::array<unsigned char, 256> classes{};
    for (int b = 0; b < 0x20; ++b)
        if (IsForbiddenInXml(char(b)))
            classes[b] = XmlForbidden;
    classes['&'] = classes['<'] = classes['>'] = XmlMarkup;
    classes['"'] = classes['\t'] = XmlQuote;
    return classes;
}();

using FieldClasses = std::array<unsigned, FieldCount>;

FieldClasses ClassesOf(const RecordFields& f)
{
    FieldClasses classes;
    for (int k = 0; k < FieldCount; ++k) {
        unsigned found = 0;
        for (char c : f[k])
            found |= XmlClass[static_cast<unsigned char>(c)];
        classes[size_t(k)] = found;
    }
    return classes;
}

// The names the export writes in place of codes, escaped and encoded once.
struct ExportNames {
    explicit ExportNames(const Classifiers& c)
    {
        for (const QString& n : c.LevelNames)
            Levels.append(EscapedName(n));
        for (const QString& n : c.DocTypeNames)
            Types.append(EscapedName(n));
        for (const TSchoolInfo& s : c.SchoolList)
            if (!Schools.contains(s.Code))
                Schools.insert(s.Code, EscapedName(s.Name));
    }
    QList<QByteArray> Levels, Types;
    QHash<qint32, QByteArray> Schools;
    QByteArray NotInClassifier = EscapedName(NotInClassifierText);
    QByteArray UnsetPasp = "    <Pasp>" + cp1251::Encode(UnsetPaspText, QString()) + "</Pasp>\r\n";
};

// Which of a record's level and type have no name to write.
enum : unsigned { NoLevelName = 1, NoTypeName = 2 };

// The 17 lines of one record.
template <typename Sink>
unsigned PutRecord(Sink& out, const ExportNames& names, const RecordFields& f, const FieldClasses& classes)
{
    unsigned nameless = 0;
    const auto put = [&](Field k, bool attribute) {
        // Most values hold nothing to escape and are copied whole.
        if (classes[k] & (XmlMarkup | (attribute ? XmlQuote : 0)))
            PutEscaped(out, f[k], attribute);
        else
            out.Put(f[k]);
    };
    const auto value = [&](Field k, const auto& open, const auto& close) {
        out.Put(open);
        put(k, false);
        out.Put(close);
    };
    const auto named = [&](const QList<QByteArray>& list, Field k, unsigned missing, const auto& open,
                           const auto& close) {
        const auto code = ParseInt(f[k]);
        out.Put(open);
        if (code && *code >= 0 && *code < list.size())
            out.Put(list[*code]);
        else
            nameless |= missing;
        out.Put(close);
    };
    out.Put("  <diplom RegNum=\"");
    put(RegNum, true);
    out.Put("\">\r\n");
    named(names.Levels, Level, NoLevelName, "    <Level>", "</Level>\r\n");
    named(names.Types, DocType, NoTypeName, "    <DocType>", "</DocType>\r\n");
    value(F, "   <F>", "</F>\r\n");
    value(I, "    <I>", "</I>\r\n");
    value(O, "    <O>", "</O>\r\n");
    value(Start, "    <Start>", "</Start>\r\n");
    value(Stop, "    <Stop>", "</Stop>\r\n");
    value(Create, "    <Create>", "</Create>\r\n");
    value(Ser, "    <Ser>", "</Ser>\r\n");
    value(Num, "    <Num>", "</Num>\r\n");
    if (IsUnsetPasp(f[Pasp]))
        out.Put(names.UnsetPasp);
    else
        value(Pasp, "    <Pasp>", "</Pasp>\r\n");
    value(Spec, "    <Spec>", "</Spec>\r\n");
    value(Spz, "    <Spz>", "</Spz>\r\n");
    value(Kw, "    <Kw>", "</Kw>\r\n");
    const auto school = ParseInt(f[School]);
    const auto it = school ? names.Schools.constFind(*school) : names.Schools.constEnd();
    out.Put("    <School>");
    out.Put(it != names.Schools.constEnd() ? *it : names.NotInClassifier);
    out.Put("</School>\r\n");
    out.Put("  </diplom>\r\n");
    return nameless;
}

constexpr QByteArrayView ExportProlog = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<diploms>\r\n";
constexpr QByteArrayView ExportEpilog = "</diploms>\r\n";

#ifdef Q_OS_LINUX
// A page of a mapped file that the disk cannot give (a full tmpfs, a failing
// disk) is a SIGBUS at the write. The thread writing that mapping jumps back
// to where its run started, and the run fails as a write to such a disk does,
// instead of the program ending with the file half-made.
struct MappedRun {
    sigjmp_buf Back;
    const char* Begin;
    const char* End;
};
thread_local MappedRun* RunOfThisThread = nullptr; // a plain pointer: nothing to register or destroy
struct sigaction BusBefore;

void OnBusError(int signal, siginfo_t* info, void* context)
{
    const char* at = static_cast<const char*>(info->si_addr);
    if (MappedRun* run = RunOfThisThread; run && at >= run->Begin && at < run->End)
        siglongjmp(run->Back, 1);
    // Not a page of ours: what would have happened without the guard.
    if (BusBefore.sa_flags & SA_SIGINFO) {
        BusBefore.sa_sigaction(signal, info, context);
    } else if (BusBefore.sa_handler != SIG_DFL && BusBefore.sa_handler != SIG_IGN) {
        BusBefore.sa_handler(signal);
    } else {
        ::signal(signal, SIG_DFL); // the fault comes again on return, and ends the program as it would have
    }
}

// The guard is the process's while the records are written in place.
class BusGuard {
public:
    BusGuard()
    {
        struct sigaction action {};
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        Installed = ::sigaction(SIGBUS, &action, &BusBefore) == 0;
    }
    ~BusGuard()
    {
        if (Installed)
            ::sigaction(SIGBUS, &BusBefore, nullptr);
    }
    BusGuard(const BusGuard&) = delete;
    BusGuard& operator=(const BusGuard&) = delete;
    bool Installed = false;
};
#endif

// The exchange file while it is written: a save file that replaces the
// earlier one only when whole. Where the disk allows it, the records are
// written in place from every core (the file mapped a run at a time);
// elsewhere they are written in order through the file.
class ExchangeFile {
public:
    explicit ExchangeFile(const QString& path) : Path(path), File(path)
    {
        if (!File.open(QIODevice::WriteOnly))
            throw VedarisError(FileErrorText(u"создать"_s, path, CreateFailureReason(path, File.errorString())));
    }
    ~ExchangeFile()
    {
        if (File.isOpen())
            File.cancelWriting();
    }

    // Makes the file `size` bytes long to be written in place; false where
    // that is not to be had (the file is then written in order). A disk
    // without the room fails here, before anything is written.
    bool MakeRoom(qint64 size)
    {
#ifdef Q_OS_LINUX
        const int fd = File.handle();
        struct statfs disk {};
        if ((::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDWR || ::fstatfs(fd, &disk) != 0) // a mapping reads too
            return false;
        if (disk.f_type == TMPFS_MAGIC) {
            // Reserving the room would clear every page on one core first; the
            // pages are made where they are written, after the room is looked at.
            FaultError = ENOSPC;
            if (qint64(disk.f_bavail) * qint64(disk.f_bsize) < size)
                Fail(SystemErrorText(ENOSPC));
            if (::ftruncate(fd, off_t(size)) != 0)
                Fail(SystemErrorText(errno));
        } else if (disk.f_type == EXT4_SUPER_MAGIC || disk.f_type == XFS_SUPER_MAGIC) {
            FaultError = EIO;
            if (::fallocate(fd, 0, 0, off_t(size)) != 0) {
                if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)
                    return false;
                Fail(SystemErrorText(errno));
            }
        } else {
            return false;
        }
        InPlace = true;
        return true;
#else
        Q_UNUSED(size);
        return false;
#endif
    }

#ifdef Q_OS_LINUX
    // Writes bytes at a place of the room made.
    void WriteAt(qint64 at, QByteArrayView bytes)
    {
        while (!bytes.isEmpty()) {
            const ssize_t n = ::pwrite(File.handle(), bytes.data(), size_t(bytes.size()), off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                Fail(SystemErrorText(n < 0 ? errno : EIO));
            at += n;
            bytes = bytes.sliced(n);
        }
    }
    // `fill(p)` writes the `size` bytes at `at` of the room through p and
    // returns where it stopped; called from every core at once, under a
    // BusGuard. It must leave nothing to destroy when a write faults.
    template <typename Fill>
    void FillAt(qint64 at, qint64 size, Fill fill) const
    {
        if (size == 0)
            return;
        static const qint64 page = ::sysconf(_SC_PAGESIZE);
        const qint64 start = at / page * page;
        const size_t length = size_t(at + size - start);
        void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, File.handle(), off_t(start));
        if (mapped == MAP_FAILED && errno == ENOMEM) // no room in the address space: out of memory, as a buffer would be
            throw std::bad_alloc();
        if (mapped == MAP_FAILED)
            throw VedarisError(FileErrorText(u"записать"_s, Path, SystemErrorText(errno)));
        char* const begin = static_cast<char*>(mapped) + (at - start);
        MappedRun run;
        run.Begin = static_cast<const char*>(mapped);
        run.End = run.Begin + length;
        const char* volatile end = nullptr;
        if (sigsetjmp(run.Back, 0) == 0) {
            RunOfThisThread = &run;
            end = fill(begin);
        }
        RunOfThisThread = nullptr;
        ::munmap(mapped, length);
        if (!end)
            throw VedarisError(FileErrorText(u"записать"_s, Path, SystemErrorText(FaultError)));
        if (end != begin + size) // the count and the bytes went different ways: no file rather than a broken one
            throw VedarisError(FileErrorText(u"записать"_s, Path, u"записей другой длины, чем рассчитано"_s));
        // The disk starts on it now, so that the commit's sync waits for the last runs only.
        ::sync_file_range(File.handle(), at, size, SYNC_FILE_RANGE_WRITE);
    }
#endif

    // Bytes at the end of what is written, in order.
    void Write(QByteArrayView bytes)
    {
        constexpr qint64 WritebackStep = qint64(8) << 20;
        while (!bytes.isEmpty()) {
            const QByteArrayView piece = bytes.first(std::min<qsizetype>(bytes.size(), WritebackStep));
            if (File.write(piece.data(), piece.size()) != piece.size())
                Fail(SystemReason(File.errorString()));
            Written += piece.size();
            bytes = bytes.sliced(piece.size());
#ifdef Q_OS_LINUX
            if (Written - WritebackStarted >= WritebackStep && File.flush()) {
                ::sync_file_range(File.handle(), WritebackStarted, Written - WritebackStarted, SYNC_FILE_RANGE_WRITE);
                WritebackStarted = Written;
            }
#endif
        }
    }

    // Makes the file durable and puts it in its place; it must hold `size` bytes.
    void Commit(qint64 size)
    {
        if (!InPlace && Written != size)
            Fail(u"записано %1 байт из %2"_s.arg(Written).arg(size));
        if (!File.flush())
            Fail(SystemReason(File.errorString()));
        if (!File.commit())
            Fail(SystemReason(File.errorString()));
        const qint64 onDisk = QFileInfo(Path).size();
        if (onDisk != size)
            throw VedarisError(FileErrorText(u"записать"_s, Path, u"на диске %1 байт из %2"_s.arg(onDisk).arg(size)));
    }

private:
    [[noreturn]] void Fail(const QString& reason)
    {
        File.cancelWriting(); // the unfinished copy goes; the file on disk stays as it was
        throw VedarisError(FileErrorText(u"записать"_s, Path, reason));
    }

    QString Path;
    QSaveFile File;
    bool InPlace = false;
    int FaultError = EIO; // what a page the disk cannot give is said to be
    qint64 Written = 0;
    qint64 WritebackStarted = 0;
};

// Records a run of the export covers: a few megabytes of the file, mapped at once.
constexpr qsizetype ExportRun = 8192;

// `work(run)` for runs [0, runs), every core taking the next run as soon as
// it is free rather than a round of runs at a time: on a busy machine a core
// held back delays its own run only, not every core's next one. `done(count)`
// is called on the calling thread, which works too, after each run it did.
// A run that throws keeps later runs from starting; the first failure in run
// order is thrown here once no core works any more.
template <typename Work, typename Done>
void EveryCoreRuns(qsizetype runs, Work work, Done done)
{
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> end{runs};
    std::atomic<qsizetype> finished{0};
    std::mutex failing;
    qsizetype failedRun = runs;
    std::exception_ptr failure;
    const auto take = [&](bool caller) {
        qsizetype told = 0;
        for (qsizetype r; (r = next.fetch_add(1)) < end.load();) {
            try {
                work(r);
                const qsizetype count = finished.fetch_add(1) + 1;
                if (caller)
                    done(told = count);
            } catch (...) {
                const std::lock_guard lock(failing);
                if (r < failedRun) {
                    failedRun = r;
                    failure = std::current_exception();
                }
                // Every run before this one has been taken already and goes on.
                for (qsizetype e = end.load(); r + 1 < e && !end.compare_exchange_weak(e, r + 1);) {
                }
            }
        }
        return told;
    };
    std::vector<std::thread> pool;
    const int width = int(std::min<qsizetype>(RunSlots(), runs));
    pool.reserve(size_t(std::max(width - 1, 0)));
    const JoinAll joinAll{pool}; // no worker outlives the call
    for (int i = 1; i < width; ++i) {
        try {
            pool.emplace_back(take, false);
        } catch (...) {
            break; // no more threads to be had (a memory limit): fewer cores do it
        }
    }
    const qsizetype toldBefore = take(true);
    for (std::thread& worker : pool)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
    if (toldBefore < runs) // the last runs were another core's
        done(runs);
}

} // namespace

QString ExportToXml(const OpenDocument& doc, const Classifiers& c, UserInteraction& ui, ExportWriting writing)
{
    const QString path = ExportPathOf(doc.CurrentFileName());
    const ExportNames names(c);
    const LineStore& lines = doc.DiplomList();
    const qsizetype n = lines.size();
    QStringList nameless;
    qsizetype namelessCount = 0;
    try {
        ExchangeFile out(path);
        // First every record is weighed, on every core: a value XML cannot
        // carry refuses the export before anything is written, records
        // without a name are listed, and each run's bytes are counted, which
        // places every run in the file. What the runs found is taken in
        // record order, so every message is that of one thread.
        struct RunCheck {
            qint64 Bytes = 0;
            QStringList Nameless;
            qsizetype NamelessCount = 0;
        };
        const qsizetype runs = (n + ExportRun - 1) / ExportRun;
        std::vector<RunCheck> checks(static_cast<size_t>(runs));
        EveryCoreRuns(
            runs,
            [&](qsizetype index) {
                RunCheck& run = checks[size_t(index)];
                CountSink count;
                for (qsizetype r = index * ExportRun, to = std::min(r + ExportRun, n); r < to; ++r) {
                    const RecordFields f = SplitRecord(lines[r]);
                    const FieldClasses classes = ClassesOf(f);
                    for (int k = 0; k < FieldCount; ++k)
                        if (classes[size_t(k)] & XmlForbidden)
                            for (char ch : f[k])
                                if (IsForbiddenInXml(ch))
                                    throw VedarisError(u"Запись %1, поле %2: управляющий символ (код %3) нельзя записать в XML."_s
                                                           .arg(RecordName(lines[r], r), k == RegNum ? u"RegNum"_s : FieldElement[k],
                                                                QString::number(int(ch))));
                    const unsigned missing = PutRecord(count, names, f, classes);
                    for (const auto& [bit, k] : {std::pair{NoLevelName, Level}, std::pair{NoTypeName, DocType}})
                        if ((missing & bit) && run.NamelessCount++ < 20)
                            run.Nameless.append(u"запись %1: %2 \"%3\""_s.arg(RecordName(lines[r], r), FieldElement[k], cp1251::Decode(f[k])));
                }
                run.Bytes = count.Bytes;
            },
            [](qsizetype) {});
        std::vector<qint64> runAt(size_t(runs) + 1, 0);
        for (qsizetype index = 0; index < runs; ++index) {
            const RunCheck& run = checks[size_t(index)];
            for (const QString& item : run.Nameless)
                if (nameless.size() < 20)
                    nameless.append(item);
            namelessCount += run.NamelessCount;
            runAt[size_t(index) + 1] = runAt[size_t(index)] + run.Bytes;
        }
        const qint64 records = runAt.back();
        const qint64 size = ExportProlog.size() + records + ExportEpilog.size();
        const auto format = [&](auto& sink, qsizetype from, qsizetype to) {
            for (qsizetype r = from; r < to; ++r) {
                const RecordFields f = SplitRecord(lines[r]);
                PutRecord(sink, names, f, ClassesOf(f));
            }
        };
        if (writing == ExportWriting::Fastest && out.MakeRoom(size)) {
#ifdef Q_OS_LINUX
            const BusGuard guard;
            if (!guard.Installed)
                throw VedarisError(FileErrorText(u"записать"_s, path, SystemErrorText(errno)));
            out.WriteAt(0, ExportProlog);
            ui.SetProgressOf(0, n);
            EveryCoreRuns(
                runs,
                [&](qsizetype index) {
                    const qsizetype from = index * ExportRun;
                    const size_t i = size_t(index);
                    out.FillAt(ExportProlog.size() + runAt[i], runAt[i + 1] - runAt[i], [&](char* p) {
                        ByteSink sink{p};
                        format(sink, from, std::min(from + ExportRun, n));
                        return sink.P;
                    });
                },
                [&](qsizetype done) { ui.SetProgressOf(std::min(done * ExportRun, n), n); });
            out.WriteAt(ExportProlog.size() + records, ExportEpilog);
#endif
        } else {
            // Formatted on every core a run each, written in file order.
            std::vector<QByteArray> runs(static_cast<size_t>(RunSlots()));
            out.Write(ExportProlog);
            InOrderRuns(
                n, 1024, // a few megabytes of records for every core
                [&](int slot, qsizetype from, qsizetype to) {
                    QByteArray& bytes = runs[size_t(slot)];
                    bytes.truncate(0); // keeps the room: clear() would free it
                    AppendSink sink{bytes};
                    format(sink, from, to);
                },
                [&](int slot, qsizetype, qsizetype to) {
                    out.Write(runs[size_t(slot)]);
                    ui.SetProgressOf(to, n);
                });
            out.Write(ExportEpilog);
        }
        out.Commit(size);
    } catch (const VedarisError& e) {
        ui.ShowMessage(e.message());
        return QString();
    }
    if (namelessCount > 0)
        ui.ShowMessage(u"Для этих записей нет наименования в классификаторе; в файл обмена записано пустое значение:\n"_s
                       + ListSome(nameless, namelessCount));
    return path;
}

QString ExportCommand(const OpenDocument& doc, const Classifiers& c, UserInteraction& ui)
{
    const OutputTarget target = CheckOutputTarget(ExportPathOf(doc.CurrentFileName()), GuardedFilesOf(doc.CurrentFileName()),
                                                  OutputKind::Exchange);
    if (!target.Refusal.isEmpty()) {
        ui.ShowMessage(target.Refusal);
        return QString();
    }
    QString path;
    {
        // The outcome is told once the wait window is gone.
        WaitWindow wait(ui, u"Выполняется экспорт в XML"_s);
        path = ExportToXml(doc, c, ui);
    }
    ui.ShowMessage(path.isEmpty() ? u"Ошибка!! Экспорт не выполнен"_s
                                  : u"Сформирован файл \""_s + QDir::toNativeSeparators(path) + u'"');
    return path;
}

int IndexChecked(const Classifiers& c, UserInteraction& ui, Field field, const QString& name)
{
    const QStringList& names = field == Level ? c.LevelNames : c.DocTypeNames;
    // An empty name would meet the empty entries that gaps in the file leave.
    const qsizetype i = name.isEmpty() ? -1 : names.indexOf(name);
    if (i < 0)
        ui.ShowMessage(IndexCheckedMessage(field == Level ? u"Уровень образования"_s : u"Тип документа"_s, name));
    return int(i);
}

namespace {

// Feeds the parser the device in blocks. A file declared in Windows-1251 is
// decoded here, by the program's own codec, before the parser sees it; any
// other file is left to the parser's own decoding.
class XmlSource {
public:
    XmlSource(QIODevice& device, const QString& path, QXmlStreamReader& xml) : Device(device), Path(path), Xml(xml)
    {
        // The declaration is looked for in the first bytes, however few of
        // them a read gives: the file is read the same from any device.
        Head.resize(256);
        qsizetype got = 0;
        while (got < Head.size() && !Device.atEnd()) {
            const qsizetype n = Read(Head.data() + got, Head.size() - got);
            if (n == 0)
                break;
            got += n;
        }
        Head.truncate(got);
        // The UTF-8 mark says what the bytes are, whatever the declaration
        // still says: an editor that re-saves a file as UTF-8 leaves it be.
        const qsizetype mark = Head.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        const QByteArrayView head = QByteArrayView(Head).sliced(mark);
        const qsizetype end = head.indexOf("?>");
        const QByteArray prolog = (head.startsWith("<?xml") && end > 0 ? head.first(end).toByteArray() : QByteArray()).toLower();
        const bool declared1251 = prolog.contains("encoding=\"windows-1251\"") || prolog.contains("encoding='windows-1251'");
        Windows1251 = declared1251 && mark == 0;
        Utf8Marked = declared1251 && mark > 0;
        if (declared1251)
            Head.remove(0, mark + end + 2); // the parser gets UTF-8 text: the declaration would contradict it
    }
    bool AtEnd() const { return Head.isEmpty() && Device.atEnd(); }
    // Feeds the next block; false at the end of the device. A device that
    // fails is a file that cannot be read: VedarisError.
    bool Feed()
    {
        // A block is filled whole, however little a read gives: where the
        // parser's input breaks shows in its error positions, and every
        // device gives it the same blocks.
        qsizetype got = Head.size();
        Block = std::exchange(Head, QByteArray());
        Block.resize(1 << 20);
        while (got < Block.size() && !Device.atEnd()) {
            const qsizetype n = Read(Block.data() + got, Block.size() - got);
            if (n == 0)
                break;
            got += n;
        }
        if (got == 0)
            return false;
        Block.truncate(got);
        if (!Windows1251) {
            if (Utf8Marked && !EncodingFixed) {
                Xml.addData(QString()); // the bytes are UTF-8 text, as after decoding
                EncodingFixed = true;
            }
            Xml.addData(Block);
            return true;
        }
        // Text given as a QString would reach the parser as its UTF-8 all the
        // same; the UTF-8 is made here straight from the bytes instead. Text
        // once given fixes the parser to UTF-8, as decoded text must.
        if (!EncodingFixed) {
            Xml.addData(QString());
            EncodingFixed = true;
        }
        Utf8.resize(cp1251::MaxUtf8PerByte * Block.size() + 1);
        Utf8.truncate(cp1251::WriteUtf8(Utf8.data(), Block) - Utf8.constData());
        Xml.addData(Utf8);
        return true;
    }

private:
    qsizetype Read(char* to, qsizetype most)
    {
        const qint64 got = Device.read(to, most);
        if (got < 0)
            throw VedarisError(FileErrorText(u"прочитать"_s, Path, SystemReason(Device.errorString())));
        return qsizetype(got);
    }

    QIODevice& Device;
    const QString& Path;
    QXmlStreamReader& Xml;
    QByteArray Head; // the first bytes, not yet fed
    bool Windows1251 = false;
    bool Utf8Marked = false; // UTF-8 by its mark, declared Windows-1251
    bool EncodingFixed = false;
    QByteArray Block;
    QByteArray Utf8;
};

// Why a step refuses the file; nothing when it goes on.
using Refusal = std::optional<QString>;

// The exchange file read in named steps: the declarations and the root, each
// record as it starts and ends, each field, and at the end the institutions
// the classifier lacks.
class ExchangeReader {
public:
    ExchangeReader(QIODevice& device, const QString& path, const Classifiers& c, UserInteraction& ui)
        : Source(device, path, Xml), C(c), Ui(ui)
    {
    }

    // The records of the file, or why it is refused.
    Refusal Read();
    LineStore Records;
    // Names the classifier lacks, in the order met, and how many records each has.
    void TellUnknownSchools() const;

private:
    QXmlStreamReader::TokenType Next();
    QString Where() const { return u"строка %1, позиция %2"_s.arg(Xml.lineNumber()).arg(Xml.columnNumber()); }
    Refusal Declarations();
    Refusal Root();
    Refusal RecordStart();
    Refusal Field();
    Refusal RecordEnd();
    // The text of the element just started, up to its end. False when it
    // holds an element of its own or, in a field, an entity the parser leaves
    // unresolved (an external one: its text would silently be lost; the name
    // goes to Unresolved), or the file ends or breaks inside it.
    bool ElementText(QString& text, bool plainOnly);
    int Lookup(GrowingMap<QString, int>& cache, vedaris::Field field, const QString& name);
    // The codes of a record's level, type and institution names, each told once when unknown.
    struct Codes {
        int Level = -1;
        int Type = -1;
        qint32 School = -1;
    };
    Codes CodesOf(const QString& level, const QString& type, const QString& school);

    QXmlStreamReader Xml;
    XmlSource Source;
    const Classifiers& C;
    UserInteraction& Ui;
    // Lookups are remembered per text: a wrong name is told once, not once per record.
    GrowingMap<QString, int> Levels, Types;
    GrowingMap<QString, qsizetype> UnknownSchools;
    QStringList UnknownOrder;
    // The texts of the record being read; their buffers serve record after record.
    std::array<QString, FieldCount> Texts;
    std::array<bool, FieldCount> Found{};
    QString Ignored; // the text of an element that does not count
    QString Unresolved;
    QByteArray Value;
    std::optional<std::pair<QString, qint32>> LastSchool;
    bool SawRoot = false;
    int Depth = 0;
};

QXmlStreamReader::TokenType ExchangeReader::Next()
{
    // The next token, feeding blocks as the parser runs out of them.
    for (;;) {
        const auto token = Xml.readNext();
        if (token != QXmlStreamReader::Invalid || Xml.error() != QXmlStreamReader::PrematureEndOfDocumentError
            || !Source.Feed())
            return token;
    }
}

bool ExchangeReader::ElementText(QString& text, bool plainOnly)
{
    int inner = 0;
    for (;;) {
        switch (Next()) {
        case QXmlStreamReader::Characters:
            if (inner == 0)
                text += Xml.text();
            break;
        case QXmlStreamReader::StartElement:
            if (plainOnly)
                return false;
            ++inner;
            break;
        case QXmlStreamReader::EndElement:
            if (inner-- == 0)
                return true;
            break;
        case QXmlStreamReader::EntityReference:
            if (!plainOnly)
                break; // the text of an unknown element is not read
            Unresolved = Xml.name().toString();
            return false;
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
}

Refusal ExchangeReader::Declarations()
{
    // The parser reads no external entity and puts nothing in place of a
    // reference to one: the field would come out empty, unsaid.
    for (const QXmlStreamEntityDeclaration& e : Xml.entityDeclarations())
        if (!e.systemId().isEmpty() || !e.publicId().isEmpty())
            return u"в нем объявлена внешняя сущность %1 (\"%2\"), текст которой нельзя "
                   "прочитать: поля со ссылкой на нее остались бы пустыми (%3)."_s
                .arg(e.name().toString(), (e.systemId().isEmpty() ? e.publicId() : e.systemId()).toString(), Where());
    return std::nullopt;
}

Refusal ExchangeReader::Root()
{
    if (Xml.name() != u"diploms")
        return u"в нем нет элемента diploms (%1)."_s.arg(Where());
    SawRoot = true;
    return std::nullopt;
}

Refusal ExchangeReader::RecordStart()
{
    // Every child element of diploms is a record, whatever its name.
    Found.fill(false);
    const QXmlStreamAttributes attrs = Xml.attributes();
    if (!attrs.hasAttribute(u"RegNum"_s))
        return u"у записи %1 нет атрибута RegNum (%2)."_s.arg(Records.size() + 1).arg(Where());
    Texts[RegNum] = attrs.value(u"RegNum"_s).toString();
    Found[RegNum] = true;
    return std::nullopt;
}

Refusal ExchangeReader::Field()
{
    int k = 1;
    while (k < FieldCount && Xml.name() != FieldElement[k])
        ++k;
    const bool known = k < FieldCount;
    const bool counts = known && !Found[k]; // the first element of a name counts
    QString& text = counts ? Texts[k] : Ignored;
    text.resize(0);
    if (!ElementText(text, known)) {
        if (Xml.hasError())
            return std::nullopt; // told once the reading stops
        if (!Unresolved.isEmpty())
            return u"в записи %1 элемент %2 ссылается на сущность &%3;, текст которой "
                   "нельзя прочитать: файл с внешними сущностями не открывается (%4)."_s
                .arg(Records.size() + 1)
                .arg(FieldElement[k], Unresolved, Where());
        return u"в записи %1 элемент %2 содержит вложенные элементы (%3)."_s.arg(Records.size() + 1).arg(FieldElement[k], Where());
    }
    if (counts)
        Found[k] = true;
    return std::nullopt;
}

int ExchangeReader::Lookup(GrowingMap<QString, int>& cache, vedaris::Field field, const QString& name)
{
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.emplace(name, IndexChecked(C, Ui, field, name)).first;
    return it->second;
}

ExchangeReader::Codes ExchangeReader::CodesOf(const QString& level, const QString& type, const QString& school)
{
    Codes codes;
    codes.Level = Lookup(Levels, Level, level);
    codes.Type = Lookup(Types, DocType, type);
    // Records come in runs of one institution: the last name is asked first.
    if (!LastSchool || school != LastSchool->first)
        LastSchool = {school, SchoolCodeOf(C.SchoolList, school)};
    codes.School = LastSchool->second;
    if (codes.School < 0 && UnknownSchools[school]++ == 0)
        UnknownOrder.append(school);
    return codes;
}

Refusal ExchangeReader::RecordEnd()
{
    const qsizetype number = Records.size() + 1;
    for (int k = 1; k < FieldCount; ++k)
        if (!Found[k])
            return u"в записи %1 нет элемента %2 (%3)."_s.arg(number).arg(FieldElement[k], Where());
    const Codes codes = CodesOf(Texts[Level], Texts[DocType], Texts[School]);
    Texts[Level].setNum(codes.Level);
    Texts[DocType].setNum(codes.Type);
    Texts[School].setNum(codes.School);

    QByteArray line;
    qsizetype size = FieldCount - 1;
    for (const QString& t : Texts)
        size += t.size();
    line.reserve(size);
    for (int k = 0; k < FieldCount; ++k) {
        const QString& t = Texts[k];
        const auto name = [k] { return k == RegNum ? u"RegNum"_s : FieldElement[k]; };
        for (QChar ch : t)
            if (ch == QChar(char16_t(RecordSeparator)) || ch == u'\n' || ch == u'\r')
                return u"в записи %1 поле %2 содержит перевод строки или символ с кодом %3; "
                       "такое значение нельзя сохранить."_s
                    .arg(number)
                    .arg(name())
                    .arg(ch.unicode());
        const qsizetype bad = cp1251::TryEncode(t, Value);
        if (bad >= 0)
            return u"в записи %1 поле %2 содержит символ %3, которого нет в кодировке Windows-1251."_s.arg(number).arg(
                name(), cp1251::CharacterAt(t, bad));
        if (k)
            line.append(RecordSeparator);
        line.append(Value);
    }
    Records.append(std::move(line));
    return std::nullopt;
}

Refusal ExchangeReader::Read()
{
    bool ended = false;
    for (;;) {
        const auto token = Next();
        if (token == QXmlStreamReader::EndDocument) {
            // The parser ends the document where the root ends if the bytes
            // at hand end there too: what follows in a later block is read
            // all the same, so that no block boundary lets junk pass.
            ended = true;
            while (!Source.AtEnd() && Next() != QXmlStreamReader::Invalid) {
            }
            break;
        }
        if (token == QXmlStreamReader::Invalid)
            break;
        Refusal refusal;
        if (token == QXmlStreamReader::EndElement) {
            if (Depth == 2)
                refusal = RecordEnd();
            --Depth;
        } else if (token == QXmlStreamReader::DTD) {
            refusal = Declarations();
        } else if (token == QXmlStreamReader::StartElement) {
            ++Depth;
            if (Depth == 1)
                refusal = Root();
            else if (Depth == 2)
                refusal = RecordStart();
            else {
                refusal = Field();
                if (Xml.hasError())
                    break;
                --Depth;
            }
        }
        if (refusal)
            return refusal;
    }
    if (Xml.hasError() && !(ended && Xml.error() == QXmlStreamReader::PrematureEndOfDocumentError))
        return u"ошибка XML: %1 (%2)."_s.arg(Xml.errorString(), Where());
    if (!SawRoot)
        return u"в нем нет элемента diploms."_s;
    return std::nullopt;
}

// The layout the export writes, read without a parser: the prolog, each
// record's lines in their fixed order and indent, values escaped as the export
// escapes them. Anything else (another order, a comment, another entity, a
// byte the general reader would refuse or read otherwise) is not this layout,
// and the file goes to the general reader whole. It is read over the bytes at
// hand, which may end inside a record: that record is then Short, to be read
// again once more bytes have come.
class OwnLayout {
public:
    enum class Step { Taken, End, Short, Stray };
    // A value as it stands in the file, and the length it has unescaped.
    struct Value {
        QByteArrayView Raw;
        qsizetype Size = 0;
        bool Entities = false;
    };

    // The bytes at hand from the start of the window; `atEnd` when no more follow.
    void See(QByteArrayView window, bool atEnd)
    {
        Window = window;
        AtEnd = atEnd;
    }
    qsizetype Pos = 0; // where reading goes on in the window

    Step Prolog()
    {
        return Outcome(Take(ExportProlog), Pos);
    }
    // The next record into Values (Taken), or the end of diploms (End: the
    // caller makes sure nothing follows).
    Step Next()
    {
        const qsizetype start = Pos;
        const Got end = Take(ExportEpilog);
        if (end != Got::No)
            return end == Got::Yes ? Step::End : Step::Short;
        Got got = Take("  <diplom RegNum=\"");
        if (got == Got::Yes)
            got = ValueUpTo(Values[RegNum], "\">\r\n", true);
        for (int k = 1; k < FieldCount && got == Got::Yes; ++k) {
            got = Take(Open[k]);
            if (got == Got::Yes)
                got = ValueUpTo(Values[size_t(k)], Close[k], false);
        }
        if (got == Got::Yes)
            got = Take("  </diplom>\r\n");
        return Outcome(got, start);
    }

    // A value's bytes unescaped, through `scratch` when it holds an entity.
    static QByteArrayView Unescaped(const Value& v, QByteArray& scratch)
    {
        if (!v.Entities)
            return v.Raw;
        scratch.resize(v.Size);
        Unescape(v, scratch.data());
        return scratch;
    }
    // Writes a value's bytes unescaped at `to`; returns where they end.
    static char* Unescape(const Value& v, char* to)
    {
        if (!v.Entities) {
            if (!v.Raw.isEmpty())
                std::memcpy(to, v.Raw.data(), size_t(v.Raw.size()));
            return to + v.Raw.size();
        }
        for (qsizetype i = 0; i < v.Raw.size(); ++i) {
            if (v.Raw[i] != '&') {
                *to++ = v.Raw[i];
                continue;
            }
            const Entity* e = EntityAt(v.Raw.sliced(i));
            *to++ = e->Byte;
            i += e->Text.size() - 1;
        }
        return to;
    }

    std::array<Value, FieldCount> Values;

    // The fewest bytes a record takes: its markup, every value empty.
    static constexpr qsizetype LeastRecord()
    {
        qsizetype n = QByteArrayView("  <diplom RegNum=\"\">\r\n  </diplom>\r\n").size();
        for (int k = 1; k < FieldCount; ++k)
            n += Open[k].size() + Close[k].size();
        return n;
    }

private:
    enum class Got { Yes, Short, No };
    Step Outcome(Got got, qsizetype start)
    {
        if (got == Got::Yes)
            return Step::Taken;
        Pos = start;
        return got == Got::Short ? Step::Short : Step::Stray;
    }
    // The bytes at Pos are `text` (Yes), its beginning before the bytes at
    // hand end (Short), or something else.
    Got Take(QByteArrayView text)
    {
        const QByteArrayView rest = Window.sliced(Pos);
        if (rest.size() >= text.size()) {
            if (rest.first(text.size()) != text)
                return Got::No;
            Pos += text.size();
            return Got::Yes;
        }
        return !AtEnd && text.startsWith(rest) ? Got::Short : Got::No;
    }
    // The value up to `close`; its bytes are checked here, and it is
    // unescaped only where it is written.
    Got ValueUpTo(Value& value, QByteArrayView close, bool attribute)
    {
        const char* const base = Window.data();
        const void* stop = std::memchr(base + Pos, attribute ? '"' : '<', size_t(Window.size() - Pos));
        if (!stop)
            return AtEnd ? Got::No : Got::Short;
        const qsizetype end = static_cast<const char*>(stop) - base;
        const QByteArrayView after = Window.sliced(end);
        if (after.size() < close.size())
            return !AtEnd && close.startsWith(after) ? Got::Short : Got::No;
        if (!after.startsWith(close))
            return Got::No;
        const QByteArrayView raw = Window.sliced(Pos, end - Pos);
        // A byte the general reader reads as it stands, the entities aside: a
        // tab of an attribute comes back as a blank, "]]>" in text is an error.
        const std::array<bool, 256>& storable = Storable();
        const auto plainByte = [&](qsizetype i) {
            const char c = raw[i];
            return storable[static_cast<unsigned char>(c)] && !(attribute && (c == '\t' || c == '<')) &&
                   !(c == '>' && i >= 2 && raw[i - 1] == ']' && raw[i - 2] == ']');
        };
        value.Raw = raw;
        value.Size = raw.size();
        value.Entities = false;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (raw[i] == '&') {
                const Entity* e = EntityAt(raw.sliced(i));
                if (!e)
                    return Got::No;
                value.Entities = true;
                value.Size -= e->Text.size() - 1;
                i += e->Text.size() - 1;
            } else if (!plainByte(i)) {
                return Got::No;
            }
        }
        Pos = end + close.size();
        return Got::Yes;
    }

    struct Entity {
        QByteArrayView Text;
        char Byte;
    };
    // The entity the export writes that `at` starts with, or none.
    static const Entity* EntityAt(QByteArrayView at)
    {
        static constexpr Entity entities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#9;", '\t'}};
        for (const Entity& e : entities)
            if (at.startsWith(e.Text))
                return &e;
        return nullptr;
    }

    static constexpr QByteArrayView Open[FieldCount] = {
        {}, "    <Level>", "    <DocType>", "   <F>", "    <I>", "    <O>", "    <Start>", "    <Stop>",
        "    <Create>", "    <Ser>", "    <Num>", "    <Pasp>", "    <Spec>", "    <Spz>", "    <Kw>", "    <School>"};
    static constexpr QByteArrayView Close[FieldCount] = {
        {}, "</Level>\r\n", "</DocType>\r\n", "</F>\r\n", "</I>\r\n", "</O>\r\n", "</Start>\r\n", "</Stop>\r\n",
        "</Create>\r\n", "</Ser>\r\n", "</Num>\r\n", "</Pasp>\r\n", "</Spec>\r\n", "</Spz>\r\n", "</Kw>\r\n", "</School>\r\n"};

    // The bytes a record line can hold as they stand: Windows-1251 that comes
    // back byte for byte, no control but the tab, no separator.
    static const std::array<bool, 256>& Storable()
    {
        static const std::array<bool, 256> storable = [] {
            std::array<bool, 256> table{};
            for (int b = 0; b < 256; ++b) {
                const char byte = char(b);
                QByteArray back;
                const QString text = cp1251::Decode(QByteArrayView(&byte, 1));
                table[size_t(b)] = cp1251::TryEncode(text, back) < 0 && back == QByteArrayView(&byte, 1) &&
                                   (static_cast<unsigned char>(b) >= 0x20 || b == '\t') && b != RecordSeparator;
            }
            return table;
        }();
        return storable;
    }

    QByteArrayView Window;
    bool AtEnd = false;
};

// Tells the institutions the classifier lacks: the names in the order met,
// each with its number of records.
void TellSchoolsNotFound(UserInteraction& ui, const QList<std::pair<QString, qsizetype>>& unknown)
{
    if (unknown.isEmpty())
        return;
    QStringList items;
    for (const auto& [name, records] : unknown.mid(0, 20))
        items.append(u"\"%1\" — записей: %2"_s.arg(name).arg(records));
    ui.ShowMessage(u"В классификаторе нет учебных заведений с этими наименованиями; "
                   "их записи прочитаны с кодом учебного заведения -1:\n"_s
                   + ListSome(items, unknown.size()));
}

void ExchangeReader::TellUnknownSchools() const
{
    QList<std::pair<QString, qsizetype>> unknown;
    for (const QString& name : UnknownOrder)
        unknown.append({name, UnknownSchools.at(name)});
    TellSchoolsNotFound(Ui, unknown);
}

// The records of a file of the export's own layout, each line built where
// the store holds it. The names are turned into codes without a word: what
// the general reader would tell is told once the whole file is known to be
// of the layout, in the general reader's order.
class OwnRecords {
public:
    explicit OwnRecords(const Classifiers& c) : C(c) {}

    void Take(const OwnLayout& layout)
    {
        const auto& v = layout.Values;
        const Code& level = Find(Levels, OwnLayout::Unescaped(v[Level], Scratch), Level);
        const Code& type = Find(Types, OwnLayout::Unescaped(v[DocType], Scratch), DocType);
        Code& school = Find(Schools, OwnLayout::Unescaped(v[School], Scratch), School);
        if (school.Value < 0)
            ++school.Records;
        qsizetype size = FieldCount - 1;
        for (int k = 0; k < FieldCount; ++k)
            size += k == Level ? level.Text.size() : k == DocType ? type.Text.size() : k == School ? school.Text.size()
                                                                                               : v[size_t(k)].Size;
        char* p = Lines.AppendUnwritten(size);
        for (int k = 0; k < FieldCount; ++k) {
            if (k)
                *p++ = RecordSeparator;
            const QByteArray* code = k == Level ? &level.Text : k == DocType ? &type.Text : k == School ? &school.Text
                                                                                                     : nullptr;
            if (code) {
                std::memcpy(p, code->constData(), size_t(code->size()));
                p += code->size();
            } else {
                p = OwnLayout::Unescape(v[size_t(k)], p);
            }
        }
    }

    void Tell(UserInteraction& ui) const
    {
        for (const auto& [field, name] : ToTell)
            IndexChecked(C, ui, field, name);
        QList<std::pair<QString, qsizetype>> unknown;
        for (const Code* school : UnknownSchools)
            unknown.append({school->Name, school->Records});
        TellSchoolsNotFound(ui, unknown);
    }

    LineStore Lines;

private:
    // A name met, its code and the code's text in the line.
    struct Code {
        qint32 Value = -1;
        QByteArray Text;
        QString Name;
        qsizetype Records = 0; // of an institution the classifier lacks
    };
    using Codes = GrowingMap<QByteArray, Code>;

    Code& Find(Codes& codes, QByteArrayView name, int field)
    {
        // Looked up by the bytes where they lie; a name is copied once, when first met.
        const auto it = codes.find(QByteArray::fromRawData(name.data(), name.size()));
        if (it != codes.end())
            return it->second;
        Code code;
        code.Name = cp1251::Decode(name);
        if (field == School) {
            code.Value = SchoolCodeOf(C.SchoolList, code.Name);
        } else {
            const QStringList& names = field == Level ? C.LevelNames : C.DocTypeNames;
            // As IndexChecked finds it, told later through it.
            code.Value = code.Name.isEmpty() ? -1 : qint32(names.indexOf(code.Name));
            if (code.Value < 0)
                ToTell.emplace_back(Field(field), code.Name);
        }
        code.Text = QByteArray::number(code.Value);
        Code& added = codes.emplace(name.toByteArray(), std::move(code)).first->second;
        if (field == School && added.Value < 0)
            UnknownSchools.push_back(&added); // a map's entries stay where they are
        return added;
    }

    const Classifiers& C;
    Codes Levels, Types, Schools;
    std::vector<std::pair<Field, QString>> ToTell;
    std::vector<const Code*> UnknownSchools;
    QByteArray Scratch;
};

// Bytes of the file read at a time, and the most a record of the layout may
// take: a longer one is left to the general reader.
constexpr qsizetype OwnLayoutBlock = qsizetype(1) << 20;
constexpr qsizetype OwnLayoutLongest = qsizetype(64) << 20;

// Reads a device as the export's own layout, a block at a time; `each` gets
// every record. False at the first thing that is not the layout; a device
// that fails to read throws VedarisError naming `path`.
template <typename Each>
bool WalkOwnLayout(QIODevice& device, const QString& path, Each each)
{
    OwnLayout layout;
    QByteArray buffer(OwnLayoutBlock, Qt::Uninitialized);
    qsizetype end = 0;
    bool atEnd = false;
    const auto more = [&] {
        // What is left of the block goes to its front, the rest is filled.
        end -= layout.Pos;
        std::memmove(buffer.data(), buffer.constData() + layout.Pos, size_t(end));
        layout.Pos = 0;
        if (end == buffer.size()) {
            if (buffer.size() >= OwnLayoutLongest)
                return false;
            buffer.resize(buffer.size() * 2);
        }
        const qint64 got = device.read(buffer.data() + end, buffer.size() - end);
        if (got < 0)
            throw VedarisError(FileErrorText(u"прочитать"_s, path, SystemReason(device.errorString())));
        atEnd = got == 0;
        end += got;
        layout.See(QByteArrayView(buffer.constData(), end), atEnd);
        return true;
    };
    layout.See(QByteArrayView(), false);
    bool prolog = true;
    for (;;) {
        switch (prolog ? layout.Prolog() : layout.Next()) {
        case OwnLayout::Step::Short:
            if (!more())
                return false;
            break;
        case OwnLayout::Step::Stray:
            return false;
        case OwnLayout::Step::Taken:
            if (!prolog)
                each(layout);
            prolog = false;
            break;
        case OwnLayout::Step::End:
            // Nothing may follow.
            while (layout.Pos == end && !atEnd)
                more();
            return layout.Pos == end;
        }
    }
}

} // namespace

bool IsOwnExportLayout(QByteArrayView file)
{
    QByteArray bytes = file.toByteArray();
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    return WalkOwnLayout(device, QString(), [](const OwnLayout&) {});
}

bool ReadXmlDevice(OpenDocument& doc, const Classifiers& c, UserInteraction& ui, QIODevice& device, const QString& path)
{
    // A file this program exported is read directly as it streams, each line
    // built in the store; nothing is told until the whole file has been
    // found to be that layout. Otherwise the file is read again from its
    // start by the general reader.
    if (qobject_cast<QFile*>(&device) && !device.isSequential()) {
        OwnRecords records(c);
        const auto take = [&](const OwnLayout& layout) {
            // Room for as many records as the file could hold, once it has
            // one: the index is never copied to grow, and only what is used
            // of it is ever touched.
            if (records.Lines.isEmpty())
                records.Lines.reserve(device.size() / OwnLayout::LeastRecord() + 1);
            records.Take(layout);
        };
        if (WalkOwnLayout(device, path, take)) {
            doc.AppendRecords(std::move(records.Lines));
            records.Tell(ui);
            return true;
        }
        if (!device.seek(0))
            throw VedarisError(FileErrorText(u"прочитать"_s, path, SystemReason(device.errorString())));
    }
    ExchangeReader reader(device, path, c, ui);
    if (const Refusal why = reader.Read()) {
        ui.ShowMessage(u"Файл \"%1\" не открыт: %2"_s.arg(QDir::toNativeSeparators(path), *why));
        return false;
    }
    doc.AppendRecords(std::move(reader.Records));
    reader.TellUnknownSchools();
    return true;
}

bool ReadXmlFile(OpenDocument& doc, const Classifiers& c, UserInteraction& ui, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VedarisError(FileErrorText(u"открыть"_s, path, file.errorString()));
    return ReadXmlDevice(doc, c, ui, file, path);
}

} // namespace vedaris
