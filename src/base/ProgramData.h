#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

// Where both programs find the reference folder "Files" and keep the user's
// settings. An installed program never writes under its own prefix: the
// shipped folder is copied to the user's data folder and used from there.
namespace vedaris {

// The name both programs go by for the user's folders (~/.local/share/vedaris,
// ~/.config/vedaris); window titles do not show it.
void SetProgramName();

// What the main thread keeps per thread is set up at the start, while memory
// is plentiful: the regular expressions' stack is a thread_local whose
// destructor the C library registers at its first use, and a registration
// that finds no memory ends the program, where later (the backups' names
// after a save) the command would only have failed.
void PrepareMainThread();

// Before the application object: Qt's event loops run on its own dispatcher,
// not on GLib's, whose threads end the program when memory runs out (a print
// dialog's file list runs one) where a command would only have failed.
void PrepareProcess();

// The candidates for the classifier folder, in the order they are tried.
struct FilesFolderChoice {
    QString Option;        // --files
    QString Setting;       // "FilesFolder" in the user's settings
    QString BesideProgram; // "Files" beside the executable, as a build folder has it
    QString Shipped;       // the package's read-only copy
    QString UserData;      // the user's own copy
};
FilesFolderChoice DefaultFilesFolderChoice(const QString& option);

// The classifier folder, with a closing '/': the option, else the setting,
// else "Files" beside the program when it is there and writable, else the
// user's copy, into which every shipped file it lacks is copied first (the
// user's own files are never overwritten). Throws VedarisError when that copy
// fails.
QString ChooseFilesFolder(const FilesFolderChoice& choice);

// The user's settings file.
std::unique_ptr<QSettings> UserSettings();

// The documents last opened or saved, most recent first.
inline constexpr int RecentFileLimit = 8;
QStringList RecentFiles(const QSettings& settings);
void RememberRecentFile(QSettings& settings, const QString& path);
void ForgetRecentFile(QSettings& settings, const QString& path);

// The helper that reads "MEKOspec.xls": beside the program in a build folder,
// in the package's libexec folder once installed.
QString HelperProgram(const QString& name);

} // namespace vedaris
