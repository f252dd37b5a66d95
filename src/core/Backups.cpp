#include "core/Backups.h"

#include "base/PendingFile.h"
#include "base/ProgramData.h"
#include "base/TextFile.h"
#include "base/UserInteraction.h"
#include "base/VedarisError.h"
#include "core/DocumentFile.h"
#include "base/FileNames.h"
#include "core/Record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <cerrno>
#include <compare>
#include <cstring>
#include <limits>
#include <utility>
#include <new>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zstd.h>
#include <zstd_errors.h>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

const QString BackupCountKey = u"BackupCount"_s;
const QString DateFormat = u"yyyy-MM-dd"_s;
const QString TimeFormat = u"HH-mm-ss-zzz"_s;
constexpr int MaxRepeat = 999999; // the number after the moment has up to six digits
const QString Plain = u".diplom"_s;
const QString Compressed = u".diplom.zst"_s;
// A fast level: the backup is made in the time the save writes, at about a fifth of the document.
constexpr int CompressionLevel = 1;
constexpr qsizetype Chunk = qsizetype(1) << 20;
// A part of a backup for every so many bytes of the document, up to a few,
// compressed side by side.
constexpr qint64 SplitDocument = qint64(8) << 20;
constexpr qint64 MaxParts = 2;
// Above this floor a backup holds no more than this many times its own size
// (see LargestBackupContent); one that compresses further is padded.
constexpr qint64 ContentFloor = qint64(64) << 20;
constexpr qint64 ContentRatio = 4096;

// The moment in a name as the clock on the wall showed it: names compare by
// it, so an hour that repeats when the clocks go back still orders by name.
struct Moment {
    QDate Date;
    QTime Time;
    int Repeat = 0;
    auto operator<=>(const Moment& other) const
    {
        if (Date != other.Date)
            return Date.toJulianDay() <=> other.Date.toJulianDay();
        if (Time != other.Time)
            return Time.msecsSinceStartOfDay() <=> other.Time.msecsSinceStartOfDay();
        return Repeat <=> other.Repeat;
    }
};

std::optional<Moment> ParseBackupName(const QString& fileName, const QString& documentBase)
{
    // \z, not $: "$" lets a name end in a line feed, and a file of the
    // user's so named would be listed, and pruned, as a backup.
    static const QRegularExpression tail(
        uR"(^_([0-9]{4}-[0-9]{2}-[0-9]{2})_([0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{3})(?:-([0-9]{1,6}))?\.diplom(?:\.zst)?\z)"_s);
    if (!fileName.startsWith(documentBase))
        return std::nullopt;
    const QRegularExpressionMatch m = tail.match(QStringView(fileName).mid(documentBase.size()));
    if (!m.hasMatch())
        return std::nullopt;
    const Moment moment{QDate::fromString(m.captured(1), DateFormat), QTime::fromString(m.captured(2), TimeFormat),
                        m.captured(3).toInt()};
    if (!moment.Date.isValid() || !moment.Time.isValid())
        return std::nullopt;
    return moment;
}

QString BackupName(const QString& documentBase, const Moment& m)
{
    return documentBase + u'_' + m.Date.toString(DateFormat) + u'_' + m.Time.toString(TimeFormat)
           + (m.Repeat > 0 ? u'-' + QString::number(m.Repeat) : QString()) + Compressed;
}

struct Found {
    BackupInfo Info;
    Moment Key;
};

QList<Found> FindBackups(const QString& document)
{
    const QString base = QFileInfo(document).completeBaseName();
    QList<Found> found;
    // A document whose name begins with a dot has hidden backups.
    const QFileInfoList files =
        QDir(BackupFolderOf(document)).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& f : files)
        if (const auto key = ParseBackupName(f.fileName(), base))
            found.append({{f.absoluteFilePath(), QDateTime(key->Date, key->Time), key->Repeat, f.size(),
                           f.fileName().endsWith(Compressed)},
                          *key});
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.Key > b.Key; });
    return found;
}

[[noreturn]] void BackupFailed(const QString& path, const QString& reason)
{
    throw VedarisError(u"Файл не сохранен: не удалось сделать резервную копию \"%1\" (%2)."_s.arg(
        QDir::toNativeSeparators(path), reason));
}

[[noreturn]] void BackupFailed(const QString& path, int error)
{
    BackupFailed(path, SystemErrorText(error));
}

// The moment a new backup takes: that of the save or, when the newest backup
// is not older, the next name after it.
struct Naming {
    Moment At;
    explicit Naming(const QString& document, const QDateTime& now) : At{now.date(), now.time()}
    {
        const QList<Found> existing = FindBackups(document);
        if (!existing.isEmpty() && !(existing.first().Key < At)) {
            At = existing.first().Key;
            Next();
        }
    }
    // The next number, or past the last one the next millisecond.
    void Next()
    {
        if (At.Repeat < MaxRepeat) {
            At.Repeat = std::max(At.Repeat, 1) + 1;
            return;
        }
        const QDateTime later = QDateTime(At.Date, At.Time, Qt::UTC).addMSecs(1);
        At = {later.date(), later.time(), 0};
    }
};

// Makes the backup folder; false when it was there already.
bool MakeFolder(const QString& folder)
{
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0)
        return true;
    const int error = errno;
    const QFileInfo there(folder);
    if (error == EEXIST && there.isDir())
        return false;
    BackupFailed(folder, error == EEXIST ? ENOTDIR : error);
}

// A copy under a name not taken yet, or the system's reason why not.
void CopyWhole(const QString& from, const QString& to, const QString& what)
{
    PendingFile copy(to);
    if (!copy.CopyFrom(from) || !copy.Commit(to, false))
        throw VedarisError(u"Файл не сохранен: не удалось сделать %1 \"%2\" (%3)."_s.arg(
            what, QDir::toNativeSeparators(to), SystemErrorText(copy.Error())));
}

// "name.diplom.1.temp", "name.diplom.2.temp", ...: the first name not taken.
QString FreeCopyName(const QString& path)
{
    for (int n = 1;; ++n) {
        const QString candidate = path + u'.' + QString::number(n) + u".temp"_s;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace

int BackupCount()
{
    bool ok = false;
    const int count = UserSettings()->value(BackupCountKey, DefaultBackupCount).toInt(&ok);
    return ok ? std::clamp(count, 0, 1000) : DefaultBackupCount;
}

void SetBackupCount(int count)
{
    UserSettings()->setValue(BackupCountKey, std::clamp(count, 0, 1000));
}

QString BackupFolderOf(const QString& document)
{
    return QFileInfo(document).absoluteDir().filePath(u".vedaris-backup"_s);
}

QList<BackupInfo> ListBackups(const QString& document)
{
    QList<BackupInfo> list;
    for (const Found& f : FindBackups(document))
        list.append(f.Info);
    return list;
}

BackupInProgress::BackupInProgress(const QString& document, const QDateTime& now)
    : Document(document), Now(now), Folder(BackupFolderOf(document))
{
    Source = ::open(QFile::encodeName(document).constData(), O_RDONLY | O_CLOEXEC);
    if (Source < 0) {
        if (errno == ENOENT)
            return;
        BackupFailed(document, errno);
    }
    struct stat st {};
    if (::fstat(Source, &st) != 0) {
        const int error = errno;
        ::close(std::exchange(Source, -1));
        BackupFailed(document, error);
    }
    if (st.st_size == 0) {
        ::close(std::exchange(Source, -1));
        return;
    }
    Mode = unsigned(st.st_mode);
    SourceSize = st.st_size;
    try {
        MadeFolder = MakeFolder(Folder);
        const QString name = QDir(Folder).filePath(BackupName(QFileInfo(document).completeBaseName(), {now.date(), now.time()}));
        Pending = std::make_unique<PendingFile>(name);
        if (!Pending->IsOpen())
            Fail(name, SystemErrorText(Pending->Error()));
    } catch (...) {
        ::close(std::exchange(Source, -1));
        throw;
    }
    try {
        Worker = std::thread([this] {
            try {
                Compress();
            } catch (const std::bad_alloc&) {
                OutOfMemory = true;
            }
        });
    } catch (const std::system_error&) {
        // No room for a thread's stack: the command runs out of memory, and says so.
        ::close(std::exchange(Source, -1));
        Discard();
        throw std::bad_alloc();
    }
}

BackupInProgress::~BackupInProgress()
{
    Stop = true;
    if (Worker.joinable())
        Worker.join();
    Pending.reset();
    if (Source >= 0)
        ::close(Source);
    if (MadeFolder && !Placed)
        QDir().rmdir(Folder);
}

void BackupInProgress::Discard()
{
    // The unfinished copy goes first, so that the folder made for it can go too.
    Pending.reset();
    if (MadeFolder)
        QDir().rmdir(Folder);
    MadeFolder = false;
}

void BackupInProgress::Fail(const QString& path, const QString& reason)
{
    Discard();
    BackupFailed(path, reason);
}

namespace {

// A part of the document compressed into one frame that states its size;
// the empty reason when it went well. Throws std::bad_alloc for want of memory.
template <typename Sink>
QString CompressPart(int source, qint64 from, qint64 size, const std::atomic<bool>& stop, Sink&& sink)
{
    const std::unique_ptr<ZSTD_CCtx, size_t (*)(ZSTD_CCtx*)> c(ZSTD_createCCtx(), ZSTD_freeCCtx);
    if (!c)
        throw std::bad_alloc();
    ZSTD_CCtx_setParameter(c.get(), ZSTD_c_compressionLevel, CompressionLevel);
    ZSTD_CCtx_setParameter(c.get(), ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setPledgedSrcSize(c.get(), static_cast<unsigned long long>(size));
    QByteArray in(Chunk, Qt::Uninitialized);
    QByteArray out(qsizetype(ZSTD_CStreamOutSize()), Qt::Uninitialized);
    qint64 at = from;
    const qint64 end = from + size;
    for (;;) {
        if (stop)
            return SystemErrorText(ECANCELED);
        const ssize_t n = at < end ? ::pread(source, in.data(), size_t(std::min<qint64>(Chunk, end - at)), off_t(at)) : 0;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return SystemErrorText(errno);
        }
        at += n;
        const ZSTD_EndDirective mode = n == 0 ? ZSTD_e_end : ZSTD_e_continue;
        ZSTD_inBuffer input{in.constData(), size_t(n), 0};
        for (;;) {
            ZSTD_outBuffer output{out.data(), size_t(out.size()), 0};
            const size_t left = ZSTD_compressStream2(c.get(), &output, &input, mode);
            if (ZSTD_isError(left)) {
                switch (ZSTD_getErrorCode(left)) {
                case ZSTD_error_srcSize_wrong: return u"файл изменился, пока копия делалась"_s;
                case ZSTD_error_memory_allocation: throw std::bad_alloc();
                default: return u"ошибка сжатия: "_s + QString::fromLatin1(ZSTD_getErrorName(left));
                }
            }
            if (output.pos > 0) {
                const QString failed = sink(out.constData(), qsizetype(output.pos));
                if (!failed.isEmpty())
                    return failed;
            }
            if (mode == ZSTD_e_end ? left == 0 : input.pos == input.size)
                break;
        }
        if (n == 0)
            return {};
    }
}

} // namespace

// On its own thread, and one more for every further part of a large
// document: touches nothing but the descriptors, its temporaries, Reason and OutOfMemory.
// The library's own helper threads are not used: where memory runs short they
// fail in ways the library does not always survive.
void BackupInProgress::Compress()
{
    qint64 written = 0;
    const auto toFile = [&](const char* data, qsizetype size) {
        written += size;
        return Pending->Write(data, size) ? QString() : SystemErrorText(Pending->Error());
    };
    // A skippable frame first, holding the size of the whole document: what
    // the reader makes its block of. The zstd tool passes over it.
    char head[16] = {'\x50', '\x2a', '\x4d', '\x18', 8, 0, 0, 0};
    for (int b = 0; b < 8; ++b)
        head[8 + b] = char(quint64(SourceSize) >> (8 * b));
    if (const QString failed = toFile(head, sizeof head); !failed.isEmpty())
        return void(Reason = failed);
    // A large document in parts compressed side by side: the first straight
    // into the file, each other into a hidden temporary of its own beside it,
    // copied after it in order.
    const int parts = int(std::clamp<qint64>(SourceSize / SplitDocument, 1, MaxParts));
    const auto begin = [&](int part) { return SourceSize / parts * part; };
    struct Part {
        std::unique_ptr<PendingFile> File;
        QString Failed;
        bool OutOfMemory = false;
        std::thread Thread;
    };
    std::vector<Part> rest(size_t(parts - 1));
    const auto compress = [&](int k) {
        Part& part = rest[size_t(k - 1)];
        try {
            part.File = std::make_unique<PendingFile>(Pending->Path());
            if (!part.File->IsOpen()) {
                part.Failed = SystemErrorText(part.File->Error());
                return;
            }
            part.Failed = CompressPart(Source, begin(k), (k + 1 == parts ? SourceSize : begin(k + 1)) - begin(k), Stop,
                                       [&](const char* data, qsizetype size) {
                                           return part.File->Write(data, size) ? QString()
                                                                               : SystemErrorText(part.File->Error());
                                       });
        } catch (const std::bad_alloc&) {
            part.OutOfMemory = true;
        }
    };
    for (int k = 1; k < parts; ++k) {
        try {
            rest[size_t(k - 1)].Thread = std::thread(compress, k);
        } catch (const std::system_error&) {
            // no thread for it: made after the first
        }
    }
    QString failed = CompressPart(Source, 0, parts > 1 ? begin(1) : SourceSize, Stop, toFile);
    bool outOfMemory = false;
    for (int k = 1; k < parts; ++k) {
        Part& part = rest[size_t(k - 1)];
        if (part.Thread.joinable())
            part.Thread.join();
        else if (failed.isEmpty() && !outOfMemory)
            compress(k);
        outOfMemory = outOfMemory || part.OutOfMemory;
        if (failed.isEmpty())
            failed = part.Failed;
        if (failed.isEmpty() && !outOfMemory && !Pending->AppendCopyOf(*part.File))
            failed = SystemErrorText(Pending->Error());
        if (part.File)
            written += QFileInfo(part.File->Path()).size();
        part.File.reset();
    }
    if (outOfMemory)
        throw std::bad_alloc();
    // A document of one line repeated compresses past what a reader takes
    // for true: a skippable frame of zeros after it (the readers pass over
    // it) keeps its size believable.
    const qint64 needed = SourceSize > ContentFloor ? (SourceSize + ContentRatio - 1) / ContentRatio : 0;
    if (failed.isEmpty() && written < needed) {
        const qint64 pad = std::max<qint64>(needed - written - 8, 0);
        QByteArray skip(8 + pad, '\0');
        const char frame[8] = {'\x51', '\x2a', '\x4d', '\x18', char(pad), char(pad >> 8), char(pad >> 16), char(pad >> 24)};
        std::memcpy(skip.data(), frame, sizeof frame);
        failed = toFile(skip.constData(), skip.size());
    }
    // The document kept is the one that was there when the save began.
    struct stat st {};
    if (failed.isEmpty() && (::fstat(Source, &st) != 0 || st.st_size != SourceSize))
        failed = u"файл изменился, пока копия делалась"_s;
    // Durable here, while the save still writes, and as private as the document.
    if (failed.isEmpty() && !Pending->SetMode(Mode))
        failed = SystemErrorText(Pending->Error());
    if (failed.isEmpty() && ::fsync(Pending->Descriptor()) != 0)
        failed = SystemErrorText(errno);
    Reason = failed;
}

QString BackupInProgress::Place()
{
    if (Source < 0 || Placed)
        return {};
    if (Worker.joinable())
        Worker.join();
    ::close(std::exchange(Source, -1));
    if (OutOfMemory) {
        Discard();
        throw std::bad_alloc();
    }
    const QDir dir(Folder);
    const QString base = QFileInfo(Document).completeBaseName();
    Naming name(Document, Now);
    if (!Reason.isEmpty())
        Fail(dir.filePath(BackupName(base, name.At)), Reason);
    // The name is taken by the file taking it, so that two saves never share one.
    for (int attempts = 1;; ++attempts, name.Next()) {
        const QString target = dir.filePath(BackupName(base, name.At));
        if (Pending->Commit(target, false)) {
            Placed = true;
            Pending.reset();
            return target;
        }
        if (Pending->Error() != EEXIST || attempts == 1000)
            Fail(target, SystemErrorText(Pending->Error()));
    }
}

QString KeepBackup(const QString& document, const QDateTime& now)
{
    BackupInProgress backup(document, now);
    return backup.Place();
}

QStringList PruneBackups(const QString& document, int keep, const QString& made)
{
    QStringList failed;
    const QList<Found> found = FindBackups(document);
    int kept = made.isEmpty() ? 0 : 1;
    for (const Found& f : found) {
        if (f.Info.Path == made)
            continue;
        if (kept < keep) {
            ++kept;
            continue;
        }
        if (!QFile::remove(f.Info.Path))
            failed.append(f.Info.Path);
    }
    return failed;
}

QString FormerCopyOf(const QString& source, const QString& target)
{
    if (!QFileInfo::exists(target))
        return {};
    const QString temp = target + u".temp"_s;
    if (!QFileInfo::exists(temp))
        return temp;
    return target != source ? FreeCopyName(target) : QString();
}

QString FormerCopyText(const QString& file, const QString& copy)
{
    if (copy.isEmpty())
        return {};
    return u"Прежний файл \"%1\" сохранен как \"%2\"."_s.arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(copy));
}

SaveCopies::SaveCopies(const QString& source, const QString& target, int keep, const QDateTime& now)
    : Target(target), KeepCount(keep)
{
    try {
        // The ".temp" copy keeps the state before the first save and is never
        // touched again. It is a copy, not a rename: until the new content is
        // complete the document itself stays on disk as it was.
        // Another register of the target's name is never lost either.
        if (const QString copy = FormerCopyOf(source, target); !copy.isEmpty()) {
            CopyWhole(target, copy, u"копию"_s);
            Made.append(copy);
            FormerCopy = copy;
        }
        if (keep > 0) {
            const QString folder = BackupFolderOf(target);
            const bool hadFolder = QFileInfo(folder).isDir();
            Making = std::make_unique<BackupInProgress>(target, now);
            if (!hadFolder && QFileInfo(folder).isDir())
                MadeFolder = folder;
        }
    } catch (...) {
        TakeBack();
        throw;
    }
}

SaveCopies::~SaveCopies()
{
    if (!Done)
        TakeBack();
}

void SaveCopies::TakeBack()
{
    Making.reset(); // stopped, and what it wrote gone
    if (!Backup.isEmpty())
        QFile::remove(Backup);
    if (!MadeFolder.isEmpty())
        QDir().rmdir(MadeFolder);
    for (const QString& path : std::as_const(Made))
        QFile::remove(path);
}

void SaveCopies::Finish()
{
    if (!Making)
        return;
    try {
        Backup = Making->Place();
        Making.reset();
    } catch (...) {
        TakeBack();
        throw;
    }
}

QStringList SaveCopies::Keep()
{
    Finish();
    Done = true;
    return KeepCount > 0 ? PruneBackups(Target, KeepCount, Backup) : QStringList();
}

qint64 LargestBackupContent(qint64 compressed)
{
    // Records compress about fivefold; a document of one line repeated, some
    // thousandfold. More than that is a size no save of ours states, and a
    // block of it is never made.
    return std::max(ContentFloor, std::min(compressed, std::numeric_limits<qint64>::max() / ContentRatio) * ContentRatio);
}

BackupReader::BackupReader(const QString& path) : Path(path), File(path)
{
    if (!File.open(QIODevice::ReadOnly))
        throw VedarisError(FileErrorText(u"открыть"_s, path, SystemReason(File.errorString())));
    if (!path.endsWith(Compressed)) {
        Total = File.size();
        return;
    }
    Decoder.reset(ZSTD_createDCtx());
    if (!Decoder)
        throw std::bad_alloc();
    // Ours begin with a skippable frame that holds the size of the whole
    // document, the frames after it the parts; one compressed by other means
    // is one frame whose header states its size.
    unsigned char head[18]; // the largest frame header
    const qint64 got = File.peek(reinterpret_cast<char*>(head), sizeof head);
    if (got < 0)
        throw VedarisError(FileErrorText(u"прочитать"_s, path, SystemReason(File.errorString())));
    unsigned long long size = 0;
    static constexpr unsigned char sized[8] = {0x50, 0x2a, 0x4d, 0x18, 8, 0, 0, 0};
    if (got >= 16 && std::memcmp(head, sized, sizeof sized) == 0) {
        for (int b = 0; b < 8; ++b)
            size |= static_cast<unsigned long long>(head[8 + b]) << (8 * b);
        File.skip(16);
        Parts = true;
    } else {
        size = ZSTD_getFrameContentSize(head, size_t(got));
        if (size == ZSTD_CONTENTSIZE_ERROR)
            Damaged(u"это не сжатая копия"_s);
        if (size == ZSTD_CONTENTSIZE_UNKNOWN)
            Damaged(u"размер документа в ней не указан"_s);
    }
    if (size > static_cast<unsigned long long>(LargestBackupContent(File.size())))
        Damaged(u"в ней указан размер %1 байт, а такой документ в копию этого размера не помещается"_s.arg(size));
    Total = qint64(size);
}

void BackupReader::FreeDecoder::operator()(ZSTD_DCtx* d) const
{
    ZSTD_freeDCtx(d);
}

void BackupReader::Damaged(const QString& reason) const
{
    throw VedarisError(u"Резервная копия \"%1\" повреждена: %2."_s.arg(QDir::toNativeSeparators(Path), reason));
}

bool BackupReader::FillInput()
{
    Input.resize(Chunk);
    const qint64 got = File.read(Input.data(), Input.size());
    if (got < 0)
        throw VedarisError(FileErrorText(u"прочитать"_s, Path, SystemReason(File.errorString())));
    Input.resize(qsizetype(got));
    InputPos = 0;
    InputEnded = got == 0;
    return got > 0;
}

qsizetype BackupReader::Read(char* to, qsizetype room)
{
    if (!Decoder) {
        const qint64 got = File.read(to, room);
        if (got < 0)
            throw VedarisError(FileErrorText(u"прочитать"_s, Path, SystemReason(File.errorString())));
        return qsizetype(got);
    }
    if (Ended || room <= 0)
        return 0;
    ZSTD_outBuffer output{to, size_t(room), 0};
    while (output.pos == 0) {
        if (InputPos == Input.size() && !FillInput())
            Damaged(u"она обрывается"_s);
        ZSTD_inBuffer input{Input.constData(), size_t(Input.size()), size_t(InputPos)};
        const size_t left = ZSTD_decompressStream(Decoder.get(), &output, &input);
        if (ZSTD_isError(left))
            Damaged(QString::fromLatin1(ZSTD_getErrorName(left)));
        if (left != 0 && output.pos == 0 && qsizetype(input.pos) == InputPos)
            Damaged(u"она не читается дальше"_s); // no step forward: never loop on it
        InputPos = qsizetype(input.pos);
        if (left == 0) {
            // The end of a frame: the next part follows, or nothing at all.
            if (InputPos < Input.size() || FillInput()) {
                if (!Parts)
                    Damaged(u"после сжатых данных есть лишние байты"_s);
                continue;
            }
            Ended = true;
            break;
        }
    }
    Produced += qint64(output.pos);
    if (Produced > Total || (Ended && Produced != Total))
        Damaged(u"размер документа в ней не совпадает с указанным"_s);
    return qsizetype(output.pos);
}

QByteArray ReadBackup(const QString& path)
{
    if (!path.endsWith(Compressed))
        return ReadWholeFile(path);
    BackupReader reader(path);
    // The records stay where they were read, as with the document's own file.
    QByteArray block(reader.Size(), Qt::Uninitialized);
    qsizetype size = 0;
    while (size < block.size()) {
        const qsizetype got = reader.Read(block.data() + size, block.size() - size);
        if (got == 0)
            break;
        size += got;
    }
    char after = 0;
    if (size != block.size() || reader.Read(&after, 1) != 0)
        throw VedarisError(u"Резервная копия \"%1\" повреждена: размер документа в ней не совпадает с указанным."_s.arg(
            QDir::toNativeSeparators(path)));
    return block;
}

namespace {

// Record lines as IsDiplomRecordLine tells them, in a stream of pieces: a
// line ends at LF, CR LF or a lone CR, as the reader ends them.
class RecordCounter {
public:
    void Feed(const char* p, const char* end)
    {
        while (p < end) {
            if (AfterCr) {
                AfterCr = false;
                if (*p == '\n' && ++p == end)
                    break;
            }
            const char* e = p;
            while (e < end && *e != '\n' && *e != '\r')
                ++e;
            if (e > p) {
                if (!InLine) {
                    InLine = true;
                    Header = *p == '<';
                }
                if (Header && !Separator && std::memchr(p, RecordSeparator, size_t(e - p)))
                    Separator = true;
            }
            if (e == end)
                break;
            EndLine();
            AfterCr = *e == '\r';
            p = e + 1;
        }
    }
    qsizetype Finish()
    {
        EndLine();
        return Records;
    }

private:
    void EndLine()
    {
        Records += InLine && !(Header && !Separator);
        InLine = Header = Separator = false;
    }

    qsizetype Records = 0;
    bool InLine = false;
    bool Header = false;
    bool Separator = false;
    bool AfterCr = false;
};

} // namespace

qsizetype CountBackupRecords(const QString& path)
{
    BackupReader reader(path);
    RecordCounter counter;
    QByteArray piece(Chunk, Qt::Uninitialized);
    while (const qsizetype got = reader.Read(piece.data(), piece.size()))
        counter.Feed(piece.constData(), piece.constData() + got);
    return counter.Finish();
}

void OpenBackup(OpenDocument& doc, const Classifiers& c, UserInteraction& ui, const QString& document,
                const BackupInfo& backup)
{
    OpenBackup(doc, c, ui, document, backup, ReadBackup(backup.Path));
}

void OpenBackup(OpenDocument& doc, const Classifiers& c, UserInteraction& ui, const QString& document,
                const BackupInfo& backup, QByteArray content)
{
    LoadDocument(doc, c, ui, document, [&] {
        doc.AppendRecords(DiplomRecordsOf(std::move(content)));
        return true;
    });
    doc.SetDisplayName(FileNameNoExt(document) + u" (копия от "_s + backup.Saved.toString(u"dd.MM.yyyy HH:mm:ss"_s)
                       + u')');
    doc.SetModified(true);
}

} // namespace vedaris
