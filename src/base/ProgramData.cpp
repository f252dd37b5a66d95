/*
 * Gives the process its name, finds the folder of reference files and the helper program, and
 * keeps the user's settings with the list of recent documents. SetProgramName has to come before
 * the user's folders are asked for, since QStandardPaths builds them from the application name.
 * DefaultFilesFolderChoice only gathers candidate paths; ChooseFilesFolder looks at the disk and
 * may copy files. Recent documents are read and written through a QSettings object that the caller
 * holds.
 */
#include "base/ProgramData.h"

#include <QRegularExpression>

#include "base/TextFile.h"
#include "base/VedarisError.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

const QString FilesFolderKey = u"FilesFolder"_s;
const QString RecentFilesKey = u"RecentFiles"_s;

QString WithSlash(const QString& folder)
{
    // A relative folder is resolved against the working directory. cleanPath drops a closing slash
    // except for the root, hence the test below that keeps "/" from becoming "//".
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    return clean.endsWith(u'/') ? clean : clean + u'/';
}

// The program's prefix: /usr for /usr/bin/vedaris.
QString Prefix()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/.."_s);
}

// Copies every file of `from` (and its subfolders) that `to` lacks.
void CopyMissing(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        throw VedarisError(FileErrorText(u"создать папку для"_s, to, u"нет доступа"_s));
    const QDir source(from);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The path relative to the source keeps subfolders: "a/b.txt" under `from` lands at
        // "a/b.txt" under `to`.
        const QString target = QDir(to).filePath(source.relativeFilePath(file));
        // What is there stays as it is, so a repeated run only adds missing files.
        if (QFileInfo::exists(target))
            continue;
        // The result is not looked at: without the folder the copy below fails and throws.
        QDir().mkpath(QFileInfo(target).path());
        QFile in(file);
        if (!in.copy(target))
            throw VedarisError(u"Не удалось скопировать справочник \"%1\" в \"%2\": %3"_s
                                   .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(target),
                                        SystemReason(in.errorString())));
        // The shipped files are read-only; the user's copy is the user's to change.
        QFile(target).setPermissions(QFile(target).permissions() | QFile::WriteOwner | QFile::ReadOwner);
    }
}

} // namespace

void SetProgramName()
{
    QCoreApplication::setApplicationName(u"vedaris"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(VEDARIS_VERSION));
}

void PrepareProcess()
{
    qputenv("QT_NO_GLIB", "1");
}

void PrepareMainThread()
{
    // The match itself is what counts, as building the expression runs none.
    static const QRegularExpression any(u"."_s);
    (void)any.match(u"x"_s);
}

FilesFolderChoice DefaultFilesFolderChoice(const QString& option)
{
    FilesFolderChoice c;
    c.Option = option;
    // A missing key gives an empty string, which ChooseFilesFolder passes over.
    c.Setting = UserSettings()->value(FilesFolderKey).toString();
    c.BesideProgram = QCoreApplication::applicationDirPath() + u"/Files"_s;
    c.Shipped = Prefix() + u"/share/vedaris/Files"_s;
    c.UserData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/Files"_s;
    return c;
}

QString ChooseFilesFolder(const FilesFolderChoice& choice)
{
    // An option or a setting is taken as given, without a look at whether the folder exists.
    if (!choice.Option.isEmpty())
        return WithSlash(choice.Option);
    if (!choice.Setting.isEmpty())
        return WithSlash(choice.Setting);
    const QFileInfo beside(choice.BesideProgram);
    if (!choice.BesideProgram.isEmpty() && beside.isDir() && beside.isWritable())
        return WithSlash(choice.BesideProgram);
    // Done each time the choice gets this far, so a file newly added to the shipped folder reaches
    // the user's copy too. With no shipped folder nothing is copied and the user's path is still
    // returned.
    if (QFileInfo(choice.Shipped).isDir())
        CopyMissing(choice.Shipped, choice.UserData);
    return WithSlash(choice.UserData);
}

std::unique_ptr<QSettings> UserSettings()
{
    return std::make_unique<QSettings>(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                                           u"/vedaris.conf"_s,
                                       QSettings::IniFormat);
}

QStringList RecentFiles(const QSettings& settings)
{
    // Cut on reading as well, so a longer list in the settings file still yields at most
    // RecentFileLimit entries.
    return settings.value(RecentFilesKey).toStringList().mid(0, RecentFileLimit);
}

void RememberRecentFile(QSettings& settings, const QString& path)
{
    // Made absolute, so that a file opened by a relative path is not listed twice.
    const QString file = QFileInfo(path).absoluteFilePath();
    QStringList list = RecentFiles(settings);
    // Removed before it is put in front, so a known file moves up instead of repeating. A new one
    // added to 8 makes 9, and the cut below drops the oldest.
    list.removeAll(file);
    list.prepend(file);
    settings.setValue(RecentFilesKey, list.mid(0, RecentFileLimit));
}

void ForgetRecentFile(QSettings& settings, const QString& path)
{
    QStringList list = RecentFiles(settings);
    // Compared as plain text: the path must be spelled as the list holds it.
    list.removeAll(path);
    settings.setValue(RecentFilesKey, list);
}

QString HelperProgram(const QString& name)
{
    // The copy beside the program wins when both exist; the libexec path is returned without a
    // check that anything is there.
    const QString beside = QCoreApplication::applicationDirPath() + u'/' + name;
    if (QFileInfo::exists(beside))
        return beside;
    return Prefix() + u"/libexec/vedaris/"_s + name;
}

} // namespace vedaris
