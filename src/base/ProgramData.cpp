#include "base/ProgramData.h"

#include "base/TextFile.h"
#include "base/VedarisError.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace vedaris {

namespace {

const QString FilesFolderKey = QStringLiteral("FilesFolder");
const QString RecentFilesKey = QStringLiteral("RecentFiles");

QString WithSlash(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    return clean.endsWith(u'/') ? clean : clean + u'/';
}

// The program's prefix: /usr for /usr/bin/vedaris.
QString Prefix()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
}

// Copies every file of `from` (and its subfolders) that `to` lacks.
void CopyMissing(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        throw VedarisError(FileErrorText(QStringLiteral("создать папку для"), to, QStringLiteral("нет доступа")));
    const QDir source(from);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = QDir(to).filePath(source.relativeFilePath(file));
        if (QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).path());
        QFile in(file);
        if (!in.copy(target))
            throw VedarisError(QStringLiteral("Не удалось скопировать справочник \"%1\" в \"%2\": %3")
                                   .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(target),
                                        SystemReason(in.errorString())));
        // The shipped files are read-only; the user's copy is the user's to change.
        QFile(target).setPermissions(QFile(target).permissions() | QFile::WriteOwner | QFile::ReadOwner);
    }
}

} // namespace

void SetProgramName()
{
    QCoreApplication::setApplicationName(QStringLiteral("vedaris"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEDARIS_VERSION));
}

FilesFolderChoice DefaultFilesFolderChoice(const QString& option)
{
    FilesFolderChoice c;
    c.Option = option;
    c.Setting = UserSettings()->value(FilesFolderKey).toString();
    c.BesideProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/Files");
    c.Shipped = Prefix() + QStringLiteral("/share/vedaris/Files");
    c.UserData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Files");
    return c;
}

QString ChooseFilesFolder(const FilesFolderChoice& choice)
{
    if (!choice.Option.isEmpty())
        return WithSlash(choice.Option);
    if (!choice.Setting.isEmpty())
        return WithSlash(choice.Setting);
    const QFileInfo beside(choice.BesideProgram);
    if (!choice.BesideProgram.isEmpty() && beside.isDir() && beside.isWritable())
        return WithSlash(choice.BesideProgram);
    if (QFileInfo(choice.Shipped).isDir())
        CopyMissing(choice.Shipped, choice.UserData);
    return WithSlash(choice.UserData);
}

std::unique_ptr<QSettings> UserSettings()
{
    return std::make_unique<QSettings>(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                                           QStringLiteral("/vedaris.conf"),
                                       QSettings::IniFormat);
}

QStringList RecentFiles(const QSettings& settings)
{
    return settings.value(RecentFilesKey).toStringList().mid(0, RecentFileLimit);
}

void RememberRecentFile(QSettings& settings, const QString& path)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    QStringList list = RecentFiles(settings);
    list.removeAll(file);
    list.prepend(file);
    settings.setValue(RecentFilesKey, list.mid(0, RecentFileLimit));
}

void ForgetRecentFile(QSettings& settings, const QString& path)
{
    QStringList list = RecentFiles(settings);
    list.removeAll(path);
    settings.setValue(RecentFilesKey, list);
}

QString HelperProgram(const QString& name)
{
    const QString beside = QCoreApplication::applicationDirPath() + u'/' + name;
    if (QFileInfo::exists(beside))
        return beside;
    return Prefix() + QStringLiteral("/libexec/vedaris/") + name;
}

} // namespace vedaris
