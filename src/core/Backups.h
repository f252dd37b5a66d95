#pragma once

#include "core/Classifiers.h"
#include "core/OpenDocument.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Earlier versions of a document, kept by every save in the folder
// ".vedaris-backup" beside it: "<name>_<time it was saved>.diplom", so a
// backup is itself a document the program opens.
namespace vedaris {

class UserInteraction;

inline constexpr int DefaultBackupCount = 10;
// How many versions a save keeps, from the user's settings; 0 keeps none.
int BackupCount();
void SetBackupCount(int count);

struct BackupInfo {
    QString Path;
    QDateTime Saved; // when that version was written
    qint64 Size = 0;
};

QString BackupFolderOf(const QString& document);
// The backups of a document, newest first.
QList<BackupInfo> ListBackups(const QString& document);
// Keeps the document as it stands on disk in its backup folder (a second
// name for the file where the disk allows it, else a copy); a file that is
// missing or empty has nothing to keep. Throws VedarisError when the
// copy cannot be made, before anything of the document is touched. Returns
// the backup made, empty when none was.
QString KeepBackup(const QString& document);
// Removes all but the `keep` newest backups; the files it could not remove.
QStringList PruneBackups(const QString& document, int keep);

// The record lines of a document file.
qsizetype CountDocumentRecords(const QString& path);

// Opens a backup in place of the document it belongs to, unsaved: a save
// writes it over the document (whose current version is kept first).
void OpenBackup(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui, const QString& document,
                const BackupInfo& backup);

} // namespace vedaris
