#include "core/Backups.h"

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

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

const QString BackupCountKey = u"BackupCount"_s;
const QString TimeFormat = u"yyyy-MM-dd_HH-mm-ss-zzz"_s;

// The name's parts after "<name>_": the time, and a number when two versions
// share one millisecond.
struct BackupName {
    QDateTime Saved;
    int Repeat = 0;
};

std::optional<BackupName> ParseBackupName(const QString& fileName, const QString& documentBase)
{
    static const QRegularExpression tail(
        uR"(^_(\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d-\d{3})(?:-(\d+))?\.diplom$)"_s);
    if (!fileName.startsWith(documentBase))
        return std::nullopt;
    const QRegularExpressionMatch m = tail.match(QStringView(fileName).mid(documentBase.size()));
    if (!m.hasMatch())
        return std::nullopt;
    BackupName name{QDateTime::fromString(m.captured(1), TimeFormat), m.captured(2).toInt()};
    if (!name.Saved.isValid())
        return std::nullopt;
    return name;
}

struct Found {
    BackupInfo Info;
    int Repeat = 0;
};

QList<Found> FindBackups(const QString& document)
{
    const QString base = QFileInfo(document).completeBaseName();
    QList<Found> found;
    const QFileInfoList files = QDir(BackupFolderOf(document)).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& f : files)
        if (const auto name = ParseBackupName(f.fileName(), base))
            found.append({{f.absoluteFilePath(), name->Saved, f.size()}, name->Repeat});
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.Info.Saved != b.Info.Saved ? a.Info.Saved > b.Info.Saved : a.Repeat > b.Repeat;
    });
    return found;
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

QString KeepBackup(const QString& document)
{
    const QFileInfo info(document);
    if (!info.exists() || info.size() == 0)
        return {};
    const QString folder = BackupFolderOf(document);
    const auto fail = [&](const QString& path, const QString& reason) {
        throw VedarisError(u"Файл не сохранен: не удалось сделать резервную копию \"%1\" (%2)."_s
                               .arg(QDir::toNativeSeparators(path), reason));
    };
    if (!QDir().mkpath(folder))
        fail(folder, SystemReason(u"Unknown error"_s));
    const QString stem = QDir(folder).filePath(info.completeBaseName() + u'_'
                                               + info.lastModified().toString(TimeFormat));
    QString target = stem + u".diplom"_s;
    for (int repeat = 1; QFileInfo::exists(target); ++repeat)
        target = stem + u'-' + QString::number(repeat) + u".diplom"_s;
    // A save never writes into the document: it puts a new file in its
    // place. So a second name for the file as it stands is a backup that
    // costs nothing, and stays as it is; where the disk has no such names,
    // the bytes are copied.
    if (::link(QFile::encodeName(document).constData(), QFile::encodeName(target).constData()) == 0)
        return target;
    QFile file(document);
    if (!file.copy(target))
        fail(target, SystemReason(file.errorString()));
    return target;
}

QStringList PruneBackups(const QString& document, int keep)
{
    QStringList failed;
    const QList<Found> found = FindBackups(document);
    for (qsizetype i = keep; i < found.size(); ++i)
        if (!QFile::remove(found[i].Info.Path))
            failed.append(found[i].Info.Path);
    return failed;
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
