#pragma once

#include "base/LineStore.h"
#include "core/FileState.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace vedaris {

class DocumentLock;

// Who follows the open document's records: the grid model. A change is told
// before it is made and after, as Qt's models need; a reset says every record
// may have changed.
class DocumentObserver {
public:
    virtual ~DocumentObserver() = default;
    virtual void BeginReset() = 0;
    virtual void EndReset() = 0;
    virtual void BeginInsert(qsizetype record) = 0; // one record, at the end or where it was
    virtual void EndInsert(qsizetype record) = 0;
    virtual void RecordChanged(qsizetype record) = 0;
    virtual void BeginRemove(qsizetype record) = 0;
    virtual void EndRemove(qsizetype record) = 0;
};

// The one open document file. Record lines are kept as their Windows-1251
// bytes, views into the file as it was read: a million records fit in about
// the size of the file. The mutators below are the only way to change it:
// they tell the observer.
class OpenDocument {
public:
    OpenDocument() = default;
    // A copy is a document of its own, with no observer; assigning one keeps
    // this document's observer and tells it a reset.
    OpenDocument(const OpenDocument& other);
    OpenDocument(OpenDocument&& other) noexcept;
    OpenDocument& operator=(const OpenDocument& other);
    OpenDocument& operator=(OpenDocument&& other) noexcept;
    ~OpenDocument() = default;

    const LineStore& DiplomList() const { return Lines; } // record lines in file order
    bool ListsCreated() const { return Created; }
    const QString& CurrentFileName() const { return FileName; }  // empty while no file is open
    bool Modified() const { return Changed; }
    const QString& DisplayName() const { return Display; }       // the name the caption shows
    bool IsOpen() const { return !FileName.isEmpty(); }
    // Counts the times the lists were started afresh (New, Open, Close): what
    // names records by their place holds only while this stays the same.
    quint64 ListsGeneration() const { return Generation; }

    void SetObserver(DocumentObserver* observer) { Observer = observer; }

    // New, Open and the legacy import start with fresh empty lists.
    void CreateLists();
    // No file open: empty lists, no name, no changes.
    void Close();
    void SetFileName(const QString& path) { FileName = path; }
    void SetDisplayName(const QString& name) { Display = name; }
    void SetModified(bool modified) { Changed = modified; }

    // Another program holds the file: the document is shown and edited, but
    // saved only under another name. Fresh lists start writable.
    bool ReadOnly() const { return ReadOnlyOpen; }
    void SetReadOnly(bool readOnly) { ReadOnlyOpen = readOnly; }
    // A legacy file whose import was broken off: none of its records are in
    // the document, so its save leaves the file where it is. Fresh lists start without.
    bool SourceLeftOut() const { return SourceLeft; }
    void SetSourceLeftOut(bool left) { SourceLeft = left; }
    // The file the document saves to, as it was read or last written.
    const FileState& OnDisk() const { return Disk; }
    void SetOnDisk(const FileState& state) { Disk = state; }
    // Whether this document holds the lock of its file while open (the
    // desktop program, the command-line save); one only read holds none.
    bool Locking() const { return LockingOn; }
    void SetLocking(bool locking) { LockingOn = locking; }
    // The lock held, shared with the document's copies; fresh lists and
    // Close let it go.
    void HoldLock(std::shared_ptr<DocumentLock> lock) { Lock = std::move(lock); }
    bool HoldsLock() const { return Lock != nullptr; }

    // Reading a file and the grid fill: records appended, re-coded or
    // cleaned in place. None of them sets Modified.
    void AppendRecords(LineStore lines);
    void SetRecord(qsizetype record, QByteArrayView line);
    // After many records were set: the old lines' bytes are let go.
    void CompactRecords();

    // The clerk's changes, one record at a time: the document is modified.
    void Append(QByteArrayView line);
    void Replace(qsizetype record, QByteArrayView line);
    void Remove(qsizetype record);
    // Undo: a removed record back at its place, and every record as it was
    // before a cleaning.
    void Insert(qsizetype record, QByteArrayView line);
    void Restore(LineStore lines);

    // A checked copy of this document (the save's, the error check's) takes
    // its place. The records are the same ones in the same order, so only the
    // lines the check rewrote are told, one by one; many of them are told as
    // one reset, as is a copy of another shape.
    void TakeChecked(OpenDocument&& checked);

    // Many changes the observer is told as one reset (a fill, a cleaning). Nests.
    class Refill {
    public:
        explicit Refill(OpenDocument& doc);
        ~Refill();
        Refill(const Refill&) = delete;
        Refill& operator=(const Refill&) = delete;

    private:
        OpenDocument& Doc;
    };

private:
    void CopyFrom(const OpenDocument& other);
    // Fresh lists or none: no lock, nothing known of a file.
    void ForgetFile();

    LineStore Lines;
    bool Created = false;
    QString FileName;
    bool Changed = false;
    QString Display;
    DocumentObserver* Observer = nullptr;
    int RefillDepth = 0;
    quint64 Generation = 0;
    bool ReadOnlyOpen = false;
    bool SourceLeft = false;
    FileState Disk;
    bool LockingOn = false;
    std::shared_ptr<DocumentLock> Lock;
};

// The records whose lines differ between two states of the same records, in
// order, at most `limit` of them.
std::vector<qsizetype> RewrittenRecords(const LineStore& before, const LineStore& after, qsizetype limit);

// What the work of a command freed goes back to the system: the C library
// keeps it otherwise in the pools of the threads that worked, tens of MB
// after a fill of a large document.
void ReturnFreeMemory();
// For a program that holds a document open: what a thread frees at the top
// of its pool goes back to the system as it is freed. ReturnFreeMemory gives
// back only the main thread's top, and the C library otherwise keeps up to
// twice its largest freed block at the top of each worker's pool, tens of MB
// over the workers after a fill of millions of records.
void GiveBackFreedTops();

// "Ведарис" with no file open, "Ведарис - \"name\"" with one, followed by
// " (только чтение)" for a document another program holds.
QString WindowCaption(const OpenDocument& doc);
// Status panel 0: "Записей: n", empty for an empty list.
QString RecordCountText(const OpenDocument& doc);

} // namespace vedaris
