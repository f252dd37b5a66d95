#include "base/PendingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

const QString Marker = u".vedaris-tmp-"_s;

// The place's name, short enough that the temporary's name stays within what
// a folder entry may hold (255 bytes).
QString ShortName(const QString& name)
{
    QString shortName = name;
    while (QFile::encodeName(shortName).size() > 180)
        shortName.chop(shortName.size() > 1 && shortName.at(shortName.size() - 1).isLowSurrogate() ? 2 : 1);
    return shortName;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

QString SystemErrorText(int error)
{
    return error ? QString::fromLocal8Bit(std::strerror(error)) : u"неизвестная ошибка"_s;
}

PendingFile::PendingFile(const QString& target)
{
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    RemoveStaleTemporaries(folder);
    const QString stem = QDir(folder).filePath(u'.' + ShortName(info.fileName()) + Marker
                                               + QString::number(::getpid()));
    for (int n = 1; n < 1000; ++n) {
        const QString path = n == 1 ? stem : stem + u'-' + QString::number(n);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            LastError = errno;
            return;
        }
        // Locked for as long as it is written; a cleaner that came between
        // the creation and the lock has taken the name away, so another is made.
        struct stat st {};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        Fd = fd;
        FilePath = path;
        return;
    }
    LastError = EEXIST;
}

PendingFile::~PendingFile()
{
    // Removed while still locked, so that no cleaner takes it for a leftover.
    if (!Placed && !FilePath.isEmpty())
        ::unlink(QFile::encodeName(FilePath).constData());
    if (Fd >= 0)
        ::close(Fd);
}

bool PendingFile::Failed(int error)
{
    LastError = error ? error : EIO;
    return false;
}

bool PendingFile::CopyFrom(const QString& from)
{
    if (Fd < 0)
        return false;
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Failed(errno);
    struct stat st {};
    if (::fstat(in, &st) != 0) {
        const int e = errno;
        ::close(in);
        return Failed(e);
    }
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in, block.data(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || (n > 0 && !WriteAll(Fd, block.constData(), size_t(n)))) {
            const int e = errno;
            ::close(in);
            return Failed(e);
        }
        if (n == 0)
            break;
    }
    ::close(in);
    // A copy is no easier to read than its original.
    if (::fchmod(Fd, st.st_mode & 07777) != 0)
        return Failed(errno);
    return true;
}

bool PendingFile::Write(const char* data, qsizetype size)
{
    if (Fd < 0)
        return false;
    return WriteAll(Fd, data, size_t(size)) || Failed(errno);
}

bool PendingFile::AppendCopyOf(const PendingFile& other)
{
    if (Fd < 0 || other.Fd < 0)
        return false;
    off_t from = 0;
    // In the kernel where the disk allows it, else through a buffer.
    for (;;) {
        const ssize_t n = ::copy_file_range(other.Fd, &from, Fd, nullptr, size_t(1) << 30, 0);
        if (n > 0)
            continue;
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return Failed(errno);
        break;
    }
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::pread(other.Fd, block.data(), size_t(block.size()), from);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failed(errno);
        if (n == 0)
            return true;
        if (!WriteAll(Fd, block.constData(), size_t(n)))
            return Failed(errno);
        from += n;
    }
}

bool PendingFile::SetMode(unsigned mode)
{
    if (Fd < 0)
        return false;
    return ::fchmod(Fd, mode_t(mode & 07777)) == 0 || Failed(errno);
}

bool PendingFile::Commit(const QString& target, bool replace)
{
    if (Fd < 0)
        return false;
    if (::fsync(Fd) != 0)
        return Failed(errno);
    const QByteArray from = QFile::encodeName(FilePath);
    const QByteArray to = QFile::encodeName(target);
    if (replace) {
        if (::rename(from.constData(), to.constData()) != 0)
            return Failed(errno);
    } else if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return Failed(errno);
        // Disks that cannot refuse a taken name in the rename: a second name
        // is refused there, or, where there are no second names, the name is
        // looked at first.
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
        } else {
            if (errno == EEXIST)
                return Failed(errno);
            struct stat st {};
            if (::lstat(to.constData(), &st) == 0)
                return Failed(EEXIST);
            if (::rename(from.constData(), to.constData()) != 0)
                return Failed(errno);
        }
    }
    Placed = true;
    FilePath.clear();
    return true;
}

void RemoveStaleTemporaries(const QString& folder)
{
    static const QRegularExpression name(u"^\\..*\\.vedaris-tmp-[0-9]+(?:-[0-9]+)?\\z"_s); // \z: no line feed after it
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (!entry.startsWith(u'.') || !entry.contains(Marker) || !name.match(entry).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(dir.filePath(entry));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        // Unlocked: its writer is gone. Still the same file by that name: removed.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::lstat(path.constData(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlink(path.constData());
        ::close(fd);
    }
}

} // namespace vedaris
