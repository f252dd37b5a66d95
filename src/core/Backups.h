#pragma once

#include "core/Classifiers.h"
#include "core/OpenDocument.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Earlier versions of a document, kept by every save in the folder
// ".vedaris-backup" beside it: "<name>_<moment of the save>.diplom", with
// "-2", "-3"... after the moment when several saves share it, so a backup is
// itself a document the program opens. The moment is the save's, never the
// file's own time, and backups are ordered by the name alone.
namespace vedaris {

class UserInteraction;

inline constexpr int DefaultBackupCount = 10;
// How many versions a save keeps, from the user's settings; 0 keeps none.
int BackupCount();
void SetBackupCount(int count);

struct BackupInfo {
    QString Path;
    // The moment in its name: the save that replaced this version (with
    // backups of older program versions, when the version itself was written).
    QDateTime Saved;
    int Repeat = 0; // the number after the moment, 0 when there is none
    qint64 Size = 0;
};

QString BackupFolderOf(const QString& document);
// The backups of a document, newest first.
QList<BackupInfo> ListBackups(const QString& document);
// Keeps the document as it stands on disk in its backup folder (a second
// name for the file where the disk allows it, else a copy) under the moment
// `now`, or just after the newest backup when that is not earlier (a coarse
// or a turned-back clock), so that the new one is always the newest. A file
// that is missing or empty has nothing to keep. Throws VedarisError with the
// system's reason when the backup cannot be made, leaving nothing of it
// behind. Returns the backup made, empty when none was.
QString KeepBackup(const QString& document, const QDateTime& now = QDateTime::currentDateTime());
// Removes all but the `keep` newest backups, never `made`; the files it could
// not remove.
QStringList PruneBackups(const QString& document, int keep, const QString& made = QString());

// What a save keeps of the file it replaces, made before the file is
// touched: the ".temp" copy of the state before the first save, a copy of
// another register of the target's name that a converted file would replace,
// and a backup when `keep` is above 0. Unless the save is done (Keep), all of
// it goes again, the backup folder too when this made it: a save that fails
// leaves the folder as it was.
class SaveCopies {
public:
    // Throws VedarisError when a copy cannot be made.
    SaveCopies(const QString& source, const QString& target, int keep,
               const QDateTime& now = QDateTime::currentDateTime());
    ~SaveCopies();
    SaveCopies(const SaveCopies&) = delete;
    SaveCopies& operator=(const SaveCopies&) = delete;
    // The save is done: the copies stay and all but the `keep` newest
    // backups go. Returns those that could not be removed.
    QStringList Keep();

private:
    void TakeBack();

    QString Target;
    int KeepCount = 0;
    QStringList Made;
    QString Backup;
    QString MadeFolder;
    bool Done = false;
};

// The record lines of a document file.
qsizetype CountDocumentRecords(const QString& path);

// Opens a backup in place of the document it belongs to, unsaved: a save
// writes it over the document (whose current version is kept first).
void OpenBackup(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui, const QString& document,
                const BackupInfo& backup);

} // namespace vedaris
