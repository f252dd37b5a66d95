#include "core/Backups.h"

#include "base/PendingFile.h"
#include "base/ProgramData.h"
#include "base/TextFile.h"
#include "base/UserInteraction.h"
#include "base/VedarisError.h"
#include "core/DocumentFile.h"
#include "core/GridFill.h"
#include "core/Record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <cerrno>
#include <compare>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

const QString BackupCountKey = u"BackupCount"_s;
const QString DateFormat = u"yyyy-MM-dd"_s;
const QString TimeFormat = u"HH-mm-ss-zzz"_s;
constexpr int MaxRepeat = 999999; // the number after the moment has up to six digits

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
    static const QRegularExpression tail(
        uR"(^_([0-9]{4}-[0-9]{2}-[0-9]{2})_([0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{3})(?:-([0-9]{1,6}))?\.diplom$)"_s);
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
           + (m.Repeat > 0 ? u'-' + QString::number(m.Repeat) : QString()) + u".diplom"_s;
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
            found.append({{f.absoluteFilePath(), QDateTime(key->Date, key->Time), key->Repeat, f.size()}, *key});
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.Key > b.Key; });
    return found;
}

[[noreturn]] void BackupFailed(const QString& path, int error)
{
    throw VedarisError(u"Файл не сохранен: не удалось сделать резервную копию \"%1\" (%2)."_s.arg(
        QDir::toNativeSeparators(path), SystemErrorText(error)));
}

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

QString KeepBackup(const QString& document, const QDateTime& now)
{
    const QFileInfo info(document);
    if (!info.exists() || info.size() == 0)
        return {};
    const QString folder = BackupFolderOf(document);
    const bool madeFolder = MakeFolder(folder);
    const QString base = info.completeBaseName();
    // The moment of this save; when the newest backup is not older (a clock
    // that ticks coarsely or was turned back), the one after it.
    Moment moment{now.date(), now.time()};
    // The name after: the next number, or past the last one the next millisecond.
    const auto next = [&] {
        if (moment.Repeat < MaxRepeat) {
            moment.Repeat = std::max(moment.Repeat, 1) + 1;
            return;
        }
        const QDateTime later = QDateTime(moment.Date, moment.Time, Qt::UTC).addMSecs(1);
        moment = {later.date(), later.time(), 0};
    };
    const QList<Found> existing = FindBackups(document);
    if (!existing.isEmpty() && !(existing.first().Key < moment)) {
        moment = existing.first().Key;
        next();
    }
    // The name is taken by making the file, so that two saves never share one.
    QDir dir(folder);
    // A save never writes into the document: it puts a new file in its
    // place. So a second name for the file as it stands is a backup that
    // costs nothing, and stays as it is; where the disk has no such names,
    // the bytes are copied.
    const QByteArray from = QFile::encodeName(document);
    QString failedAt;
    int error = EEXIST;
    for (int attempts = 0; attempts < 1000; ++attempts, next()) {
        const QString target = dir.filePath(BackupName(base, moment));
        const QByteArray to = QFile::encodeName(target);
        if (::link(from.constData(), to.constData()) == 0)
            return target;
        if (errno == EEXIST)
            continue;
        PendingFile copy(target);
        failedAt = target;
        if (!copy.CopyFrom(document)) {
            error = copy.Error();
            break;
        }
        for (; attempts < 1000; ++attempts, next()) {
            failedAt = dir.filePath(BackupName(base, moment));
            if (copy.Commit(failedAt, false))
                return failedAt;
            error = copy.Error();
            if (error != EEXIST)
                break;
        }
        break;
    }
    // The unfinished copy is gone by now, so the folder made for it can go too.
    if (madeFolder)
        QDir().rmdir(folder);
    BackupFailed(failedAt.isEmpty() ? dir.filePath(BackupName(base, moment)) : failedAt, error);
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

SaveCopies::SaveCopies(const QString& source, const QString& target, int keep, const QDateTime& now)
    : Target(target), KeepCount(keep)
{
    try {
        // The ".temp" copy keeps the state before the first save and is never
        // touched again. It is a copy, not a rename: until the new content is
        // complete the document itself stays on disk as it was.
        const QString temp = target + u".temp"_s;
        if (QFileInfo::exists(target) && !QFileInfo::exists(temp)) {
            CopyWhole(target, temp, u"копию"_s);
            Made.append(temp);
        } else if (target != source && QFileInfo::exists(target)) {
            const QString copy = FreeCopyName(target); // another register of that name is never lost
            CopyWhole(target, copy, u"копию"_s);
            Made.append(copy);
        }
        if (keep > 0) {
            const QString folder = BackupFolderOf(target);
            const bool hadFolder = QFileInfo(folder).isDir();
            Backup = KeepBackup(target, now);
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
    if (!Backup.isEmpty())
        QFile::remove(Backup);
    if (!MadeFolder.isEmpty())
        QDir().rmdir(MadeFolder);
    for (const QString& path : std::as_const(Made))
        QFile::remove(path);
}

QStringList SaveCopies::Keep()
{
    Done = true;
    return KeepCount > 0 ? PruneBackups(Target, KeepCount, Backup) : QStringList();
}

qsizetype CountDocumentRecords(const QString& path)
{
    LineReader reader(path);
    QByteArrayView line;
    qsizetype records = 0;
    while (reader.Next(line))
        records += IsDiplomRecordLine(line);
    return records;
}

void OpenBackup(OpenDocument& doc, const Classifiers& c, UserInteraction& ui, const QString& document,
                const BackupInfo& backup)
{
    LoadDocument(doc, c, ui, document, [&] {
        ReadDiplomFile(doc, backup.Path);
        return true;
    });
    doc.SetDisplayName(FileNameNoExt(document) + u" (копия от "_s + backup.Saved.toString(u"dd.MM.yyyy HH:mm:ss"_s)
                       + u')');
    doc.SetModified(true);
}

} // namespace vedaris
