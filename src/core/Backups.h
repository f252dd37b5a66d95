#pragma once

#include "core/Classifiers.h"
#include "core/OpenDocument.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <thread>

struct ZSTD_DCtx_s;
typedef struct ZSTD_DCtx_s ZSTD_DCtx;

// Earlier versions of a document, kept by every save in the folder
// ".vedaris-backup" beside it: "<name>_<moment of the save>.diplom.zst", with
// "-2", "-3"... after the moment when several saves share it. A backup is the
// document compressed (zstd: a skippable frame holding the document's size,
// then one frame, or for a large document two compressed side by side, each
// stating its size and checksum), made on a thread of its own while the save writes; backups of older
// program versions are plain copies, "<name>_<moment>.diplom", and are listed
// and restored alike. The moment is the save's, never the file's own time,
// and backups are ordered by the name alone.
namespace vedaris {

class PendingFile;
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
    qint64 Size = 0;  // on disk
    bool Compressed = false;
};

QString BackupFolderOf(const QString& document);
// The backups of a document, newest first.
QList<BackupInfo> ListBackups(const QString& document);

// A backup being made: the document as it stands when this is made is read
// through its open file (a save that puts a new file in its place meanwhile
// changes nothing of it) and compressed into a hidden temporary in the
// backup folder, on a thread of its own.
class BackupInProgress {
public:
    // Throws VedarisError with the system's reason when the backup cannot be
    // begun, leaving nothing of it behind. A file that is missing or empty
    // has nothing to keep.
    BackupInProgress(const QString& document, const QDateTime& now);
    // Stops and removes what is not in its place yet (and the folder made for it).
    ~BackupInProgress();
    BackupInProgress(const BackupInProgress&) = delete;
    BackupInProgress& operator=(const BackupInProgress&) = delete;
    // Waits for the compressed copy, made durable, and puts it in the backup
    // folder under the moment `now`, or just after the newest backup when
    // that is not earlier (a coarse or a turned-back clock), so that the new
    // one is always the newest. Throws VedarisError with the reason when it
    // cannot, leaving nothing behind. Returns the backup made, empty when
    // there was nothing to keep.
    QString Place();

private:
    void Compress();
    [[noreturn]] void Fail(const QString& path, const QString& reason);
    void Discard();

    QString Document;
    QDateTime Now;
    QString Folder;
    bool MadeFolder = false;
    int Source = -1;
    unsigned Mode = 0;
    qint64 SourceSize = 0;
    std::unique_ptr<PendingFile> Pending;
    std::thread Worker;
    std::atomic<bool> Stop{false};
    QString Reason; // why the compression failed, empty when it did not
    bool OutOfMemory = false; // it failed for want of memory: the command's own out-of-memory report
    bool Placed = false;
};

// Keeps the document as it stands on disk in its backup folder, compressed:
// BackupInProgress, waited for at once. Returns the backup made, empty when none was.
QString KeepBackup(const QString& document, const QDateTime& now = QDateTime::currentDateTime());
// Removes all but the `keep` newest backups, never `made`; the files it could
// not remove.
QStringList PruneBackups(const QString& document, int keep, const QString& made = QString());

// Where a save of the document `source` into `target` keeps what `target`
// holds: its ".temp" copy while it has none, else, when `target` is another
// file than the document's, the first free "<target>.N.temp"; empty when
// nothing is copied.
QString FormerCopyOf(const QString& source, const QString& target);
// What the clerk is told of such a copy: "Прежний файл "…" сохранен как "…".";
// empty when no copy was made.
QString FormerCopyText(const QString& file, const QString& copy);

// What a save keeps of the file it replaces, made before the file is
// touched: the ".temp" copy of the state before the first save, a copy of
// another register of the target's name that a converted file would replace,
// and a backup when `keep` is above 0, compressed while the save writes.
// Unless the save is done (Keep), all of it goes again, the backup folder too
// when this made it: a save that fails leaves the folder as it was.
class SaveCopies {
public:
    // Throws VedarisError when a copy cannot be made or begun.
    SaveCopies(const QString& source, const QString& target, int keep,
               const QDateTime& now = QDateTime::currentDateTime());
    ~SaveCopies();
    SaveCopies(const SaveCopies&) = delete;
    SaveCopies& operator=(const SaveCopies&) = delete;
    // Waits for the backup and puts it in its place: called before the new
    // file takes the target's, so that a backup that cannot be made fails
    // the save. Throws VedarisError, having taken every copy back.
    void Finish();
    // The save is done: the copies stay and all but the `keep` newest
    // backups go. Returns those that could not be removed.
    QStringList Keep();
    // The copy of what the target held (FormerCopyOf), empty when none was made.
    const QString& Former() const { return FormerCopy; }

private:
    void TakeBack();

    QString Target;
    QString FormerCopy;
    int KeepCount = 0;
    QStringList Made;
    std::unique_ptr<BackupInProgress> Making;
    QString Backup;
    QString MadeFolder;
    bool Done = false;
};

// The largest document a compressed backup of `compressed` bytes may hold:
// more is a hostile or broken size that no save of ours writes.
qint64 LargestBackupContent(qint64 compressed);

// A backup read as the document it keeps: the file itself, or decompressed.
// Throws VedarisError naming the backup when it cannot be read, is damaged,
// or states a size it cannot hold.
class BackupReader {
public:
    explicit BackupReader(const QString& path);
    BackupReader(const BackupReader&) = delete;
    BackupReader& operator=(const BackupReader&) = delete;
    // The size of the document kept.
    qint64 Size() const { return Total; }
    // Up to `room` next bytes of the document; 0 at its end.
    qsizetype Read(char* to, qsizetype room);

private:
    [[noreturn]] void Damaged(const QString& reason) const;
    bool FillInput();

    QString Path;
    QFile File;
    struct FreeDecoder {
        void operator()(ZSTD_DCtx* d) const;
    };
    std::unique_ptr<ZSTD_DCtx, FreeDecoder> Decoder; // none for a plain backup
    QByteArray Input;
    qsizetype InputPos = 0;
    bool InputEnded = false;
    bool Ended = false;
    bool Parts = false; // our own: a size, then the parts' frames
    qint64 Total = 0;
    qint64 Produced = 0;
};

// The document a backup keeps, in one block of its size.
QByteArray ReadBackup(const QString& path);
// The record lines of a backup.
qsizetype CountBackupRecords(const QString& path);

// Opens a backup in place of the document it belongs to, unsaved: a save
// writes it over the document (whose current version is kept first).
void OpenBackup(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui, const QString& document,
                const BackupInfo& backup);
// The same with the backup already read (ReadBackup): the window reads it
// before the open document is closed, whose save may remove the copy.
void OpenBackup(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui, const QString& document,
                const BackupInfo& backup, QByteArray content);

} // namespace vedaris
