#include "base/TextFile.h"

#include "base/Cp1251.h"
#include "base/VedarisError.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

// The file a commit replaces, held open across the rename: its pages (the
// whole file, cached since it was read) are then let go when this is closed,
// on a thread of its own, and not by the rename on the caller's.
class ReplacedFile {
public:
    explicit ReplacedFile(const QString& path)
    {
#ifdef Q_OS_LINUX
        const QByteArray name = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size < (1 << 20))
            return;
        Fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
#else
        Q_UNUSED(path);
#endif
    }
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;
    ~ReplacedFile()
    {
        if (Fd < 0)
            return;
        const int fd = Fd;
        try {
            std::thread([fd] { ::close(fd); }).detach();
        } catch (...) {
            ::close(fd); // no thread to be had: closed here
        }
    }

private:
    int Fd = -1;
};
constexpr qsizetype BlockSize = 1 << 20;
}

QString SystemReason(const QString& reported)
{
    // Qt names some failures only "Unknown error"; the system's own reason is clearer.
    if (reported.isEmpty() || reported == u"Unknown error")
        return errno ? QString::fromLocal8Bit(std::strerror(errno)) : u"неизвестная ошибка"_s;
    return reported;
}

QString CreateFailureReason(const QString& path, const QString& reported)
{
    // Qt words a file or a folder it may not write in its own English
    // ("Existing file ... is not writable"); the system names the reason itself.
    const QByteArray name = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const bool exists = ::access(name.constData(), F_OK) == 0;
    if (::access((exists ? name : folder).constData(), W_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return SystemReason(reported);
}

QString FileErrorText(const QString& action, const QString& path, const QString& reason)
{
    return u"Не удалось %1 файл \"%2\": %3"_s.arg(action, QDir::toNativeSeparators(path), reason);
}

ReadOnlyFile::ReadOnlyFile(const QString& path) : FilePath(path)
{
    const QByteArray name = QFile::encodeName(path);
    do
        Fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    while (Fd < 0 && errno == EINTR);
    struct stat st {};
    if (Fd >= 0 && ::fstat(Fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(Fd);
        Fd = -1;
        errno = EISDIR;
    }
    if (Fd < 0)
        throw VedarisError(FileErrorText(u"открыть"_s, path, QString::fromLocal8Bit(std::strerror(errno))));
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (Fd >= 0)
        ::close(Fd);
}

qsizetype ReadOnlyFile::Read(char* to, qsizetype size)
{
    for (;;) {
        const ssize_t got = ::read(Fd, to, size_t(size));
        if (got >= 0)
            return qsizetype(got);
        if (errno != EINTR)
            throw VedarisError(FileErrorText(u"прочитать"_s, FilePath, QString::fromLocal8Bit(std::strerror(errno))));
    }
}

qint64 ReadOnlyFile::Size() const
{
    struct stat st {};
    return ::fstat(Fd, &st) == 0 ? qint64(st.st_size) : 0;
}

LineReader::LineReader(const QString& path) : FilePath(path), File(std::in_place, path) {}

// The bytes are the one block, already whole: nothing is copied or read.
LineReader::LineReader(QByteArrayView bytes, const QString& name)
    : FilePath(name), Buffer(QByteArray::fromRawData(bytes.data(), bytes.size())), AtEnd(true)
{
}

QByteArray ReadWholeFile(const QString& path)
{
    ReadOnlyFile file(path);
    // Read to its end, not to the size it had: a file may grow or shrink meanwhile.
    // Made to the size, not resized: a resize takes room to grow, up to twice the file.
    QByteArray bytes(std::max<qsizetype>(file.Size(), 0) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size())
            bytes.resize(size + std::max(size / 2, BlockSize));
        const qsizetype got = file.Read(bytes.data() + size, bytes.size() - size);
        if (got == 0)
            break;
        size += got;
    }
    bytes.truncate(size);
    if (bytes.capacity() > size + size / 8 + BlockSize)
        bytes.squeeze(); // a file that grew while read; the usual one is read to the byte
    return bytes;
}

bool LineReader::Fill()
{
    if (AtEnd)
        return false;
    Buffer.remove(0, Pos);
    for (Seek* seek : {&Lf, &Cr}) {
        if (seek->At >= 0)
            seek->At -= Pos;
        seek->Searched = std::max<qsizetype>(0, seek->Searched - Pos);
    }
    Pos = 0;
    const qsizetype old = Buffer.size();
    Buffer.resize(old + BlockSize);
    const qsizetype got = File->Read(Buffer.data() + old, BlockSize);
    Buffer.resize(old + got);
    if (got == 0)
        AtEnd = true;
    return got > 0;
}

qsizetype LineReader::Find(char c, Seek& seek)
{
    if (seek.At >= Pos)
        return seek.At;
    const qsizetype from = std::max(Pos, seek.Searched);
    const void* found =
        from < Buffer.size() ? std::memchr(Buffer.constData() + from, c, size_t(Buffer.size() - from)) : nullptr;
    seek.At = found ? static_cast<const char*>(found) - Buffer.constData() : -1;
    seek.Searched = found ? seek.At + 1 : Buffer.size();
    return seek.At;
}

bool LineReader::Next(QByteArrayView& line)
{
    // LF, CR LF and a lone CR (old Mac files) each end a line. The next LF
    // and CR are found once and kept until the lines pass them, so a file of
    // lone CRs is not searched for an LF to its block's end at every line.
    for (;;) {
        const char* data = Buffer.constData();
        const qsizetype size = Buffer.size();
        const qsizetype nl = Find('\n', Lf);
        const qsizetype scanEnd = nl >= 0 ? nl : size;
        const qsizetype crAt = Find('\r', Cr);
        qsizetype end = -1;
        qsizetype next = -1;
        if (crAt >= 0 && crAt < scanEnd) {
            end = crAt;
            if (end + 1 < size) {
                next = end + 1 + (data[end + 1] == '\n');
            } else if (AtEnd) {
                next = end + 1;
            } else {
                Fill(); // an LF may follow in the next block
                continue;
            }
        } else if (nl >= 0) {
            end = nl;
            next = nl + 1;
        } else if (!Fill()) {
            if (Pos >= Buffer.size())
                return false;
            end = next = Buffer.size();
        } else {
            continue;
        }
        line = QByteArrayView(Buffer.constData() + Pos, end - Pos);
        Pos = next;
        ++Number;
        return true;
    }
}

std::unique_ptr<QSaveFile> OpenSaveFile(const QString& path)
{
    return std::make_unique<QSaveFile>(path);
}

TextFileWriter::TextFileWriter(const QString& path) : TextFileWriter(path, OpenSaveFile(path)) {}

TextFileWriter::TextFileWriter(const QString& path, std::unique_ptr<QSaveFile> file) : FilePath(path), File(std::move(file))
{
    if (!File->open(QIODevice::WriteOnly))
        throw VedarisError(FileErrorText(u"создать"_s, path, CreateFailureReason(path, File->errorString())));
    Buffer.reserve(BlockSize + 4096);
}

void TextFileWriter::Fail(const QString& reason)
{
    File.reset(); // the unfinished copy goes; the file on disk stays as it was
    throw VedarisError(FileErrorText(u"записать"_s, FilePath, reason));
}

TextFileWriter::~TextFileWriter()
{
    if (File)
        File->cancelWriting();
}

void TextFileWriter::Flush()
{
    if (Buffer.isEmpty())
        return;
    Put(Buffer);
    Buffer.truncate(0); // keeps the room: clear() would free it and the next block grow it anew
}

void TextFileWriter::Put(QByteArrayView bytes)
{
    // The disk starts on what is written while the rest is made, so the
    // commit's sync waits for the last few megabytes only. A hint: the sync
    // of the commit is what tells a failure.
    constexpr qint64 WritebackStep = qint64(8) << 20;
    while (!bytes.isEmpty()) {
        const QByteArrayView piece = bytes.first(std::min<qsizetype>(bytes.size(), WritebackStep));
        if (File->write(piece.data(), piece.size()) != piece.size())
            Fail(SystemReason(File->errorString()));
        Written += piece.size();
        bytes = bytes.sliced(piece.size());
#ifdef Q_OS_LINUX
        if (Written - WritebackStarted >= WritebackStep && File->flush()) {
            ::sync_file_range(File->handle(), WritebackStarted, Written - WritebackStarted, SYNC_FILE_RANGE_WRITE);
            WritebackStarted = Written;
        }
#endif
    }
}

void TextFileWriter::WriteLine(QByteArrayView bytes)
{
    Buffer.append(bytes);
    Buffer.append("\r\n", 2);
    if (Buffer.size() >= BlockSize)
        Flush();
}

void TextFileWriter::Write(QByteArrayView bytes)
{
    if (bytes.size() >= BlockSize) { // a block of its own is written as it is, not copied first
        Flush();
        Put(bytes);
        return;
    }
    Buffer.append(bytes);
    if (Buffer.size() >= BlockSize)
        Flush();
}

void TextFileWriter::WriteLine(QStringView text, const QString& where)
{
    WriteLine(cp1251::Encode(text, where));
}

void TextFileWriter::Commit()
{
    Flush();
    // The file device keeps a buffer of its own: its flush, not the commit,
    // is where a full disk shows.
    if (!File->flush())
        Fail(SystemReason(File->errorString()));
    {
        const ReplacedFile replaced(FilePath);
        if (!File->commit())
            Fail(SystemReason(File->errorString()));
    }
    File.reset();
    const qint64 onDisk = QFileInfo(FilePath).size();
    if (onDisk != Written)
        throw VedarisError(FileErrorText(u"записать"_s, FilePath,
                                         u"на диске %1 байт из %2"_s.arg(onDisk).arg(Written)));
}

void WriteTextFile(const QString& path, const QStringList& lines)
{
    TextFileWriter writer(path);
    const QString where = u"Файл \"%1\""_s.arg(QDir::toNativeSeparators(path));
    for (const QString& line : lines)
        writer.WriteLine(line, where);
    writer.Commit();
}

} // namespace vedaris
