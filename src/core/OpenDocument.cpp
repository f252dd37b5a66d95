/*
 * Keeps the open document's record lines and its file state, and wraps changes to the records in
 * calls to the observer. Single changes are told as they happen, while a Refill turns whatever
 * happens during its life into one reset. RefillDepth links the two: while it is above zero, the
 * single-record methods stay silent. Starting or closing lists also raises Generation and lets go
 * of the file's lock.
 */
#include "core/OpenDocument.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vedaris {

OpenDocument::OpenDocument(const OpenDocument& other)
{
    CopyFrom(other);
}

// Observer and RefillDepth keep their defaults: they belong to the object being watched, not to
// its contents.
OpenDocument::OpenDocument(OpenDocument&& other) noexcept
    : Lines(std::move(other.Lines)), Created(other.Created),
      FileName(std::move(other.FileName)), Changed(other.Changed), Display(std::move(other.Display)),
      Generation(other.Generation), ReadOnlyOpen(other.ReadOnlyOpen), Disk(std::move(other.Disk)),
      LockingOn(other.LockingOn), Lock(std::move(other.Lock))
{
}

OpenDocument& OpenDocument::operator=(const OpenDocument& other)
{
    if (this != &other) {
        // Built before the first member changes and destroyed after the last, so the observer
        // hears BeginReset with the old records and EndReset with the new ones.
        Refill refill(*this);
        CopyFrom(other);
    }
    return *this;
}

OpenDocument& OpenDocument::operator=(OpenDocument&& other) noexcept
{
    // Without this test, assigning a document to itself would move its lines onto themselves.
    if (this != &other) {
        Refill refill(*this);
        Lines = std::move(other.Lines);
        Created = other.Created;
        FileName = std::move(other.FileName);
        Changed = other.Changed;
        Display = std::move(other.Display);
        Generation = other.Generation;
        ReadOnlyOpen = other.ReadOnlyOpen;
        Disk = std::move(other.Disk);
        LockingOn = other.LockingOn;
        Lock = std::move(other.Lock);
    }
    return *this;
}

void OpenDocument::CopyFrom(const OpenDocument& other)
{
    Lines = other.Lines;
    Created = other.Created;
    FileName = other.FileName;
    Changed = other.Changed;
    Display = other.Display;
    Generation = other.Generation;
    ReadOnlyOpen = other.ReadOnlyOpen;
    Disk = other.Disk;
    LockingOn = other.LockingOn;
    Lock = other.Lock;
}

// Only the outermost Refill speaks: depth 0 to 1 calls BeginReset, 1 to 2 and back to 1 call
// nothing, 1 to 0 calls EndReset. The observer must stay the same in between, or the two calls
// would not pair up.
OpenDocument::Refill::Refill(OpenDocument& doc) : Doc(doc)
{
    if (Doc.RefillDepth++ == 0 && Doc.Observer)
        Doc.Observer->BeginReset();
}

OpenDocument::Refill::~Refill()
{
    if (--Doc.RefillDepth == 0 && Doc.Observer)
        Doc.Observer->EndReset();
}

// The file name, display name and modified flag keep their values; the caller sets them for the
// new document.
void OpenDocument::CreateLists()
{
    Refill refill(*this);
    Lines = {};
    Created = true;
    ++Generation;
    ForgetFile();
}

void OpenDocument::Close()
{
    Refill refill(*this);
    FileName.clear();
    Display.clear();
    Changed = false;
    Lines = {};
    Created = false;
    ++Generation;
    ForgetFile();
}

void OpenDocument::ForgetFile()
{
    ReadOnlyOpen = false;
    SourceLeft = false;
    Disk = {};
    // Drops only this document's share; the lock lasts while a copy still holds it. LockingOn is a
    // setting and survives.
    Lock.reset();
}

void OpenDocument::AppendRecords(LineStore lines)
{
    Refill refill(*this);
    // An empty document takes over the whole store, with no line appended one by one.
    if (Lines.isEmpty()) {
        Lines = std::move(lines);
        return;
    }
    Lines.reserve(Lines.size() + lines.size());
    for (QByteArrayView line : lines)
        Lines.append(line);
}

void OpenDocument::SetRecord(qsizetype record, QByteArrayView line)
{
    Lines.replace(record, line);
    if (Observer && RefillDepth == 0)
        Observer->RecordChanged(record);
}

// The fixed 4 MiB keeps small documents from being compacted over little: with 100 MiB of lines,
// the copy is made once more than 154 MiB are held.
void OpenDocument::CompactRecords()
{
    // Only when the old bytes are half as many as the lines again: a few
    // re-coded records are not worth a copy of the file.
    if (Lines.HeldBytes() > Lines.LineBytes() * 3 / 2 + (qsizetype(4) << 20))
        Lines.Compact();
}

void OpenDocument::Append(QByteArrayView line)
{
    Insert(Lines.size(), line);
}

// The observer is called on both sides of the change, and record may equal the number of lines,
// which is how Append adds at the end.
void OpenDocument::Insert(qsizetype record, QByteArrayView line)
{
    if (Observer && RefillDepth == 0)
        Observer->BeginInsert(record);
    Lines.insert(record, line);
    Changed = true;
    if (Observer && RefillDepth == 0)
        Observer->EndInsert(record);
}

// Generation stays as it was, since these are not fresh lists.
void OpenDocument::Restore(LineStore lines)
{
    Refill refill(*this);
    Lines = std::move(lines);
    Changed = true;
}

void OpenDocument::Replace(qsizetype record, QByteArrayView line)
{
    Lines.replace(record, line);
    Changed = true;
    if (Observer && RefillDepth == 0)
        Observer->RecordChanged(record);
}

void OpenDocument::Remove(qsizetype record)
{
    if (Observer && RefillDepth == 0)
        Observer->BeginRemove(record);
    Lines.removeAt(record);
    Changed = true;
    if (Observer && RefillDepth == 0)
        Observer->EndRemove(record);
}

// Both stores are read at the same index without a check, so after must have at least as many
// lines as before.
std::vector<qsizetype> RewrittenRecords(const LineStore& before, const LineStore& after, qsizetype limit)
{
    std::vector<qsizetype> rewritten;
    for (qsizetype i = 0; i < before.size() && qsizetype(rewritten.size()) < limit; ++i)
        // A line left alone is still the same shared bytes.
        if (before[i].data() != after[i].data() && before[i] != after[i])
            rewritten.push_back(i);
    return rewritten;
}

// Chooses between single notices and one reset. With no observer, within a Refill or with another
// number of records, it is a plain move assignment, whose own Refill tells the reset if one is
// due.
void OpenDocument::TakeChecked(OpenDocument&& checked)
{
    constexpr qsizetype ToldOneByOne = 1000; // beyond this a reset is quicker for the grid
    const bool sameShape = Observer && RefillDepth == 0 && checked.Lines.size() == Lines.size();
    // Compared before the move, while the old lines still exist. The limit is one above the
    // threshold so that 1000 rewritten lines, told singly, can be told from 1001, which become a
    // reset.
    const std::vector<qsizetype> rewritten =
        sameShape ? RewrittenRecords(Lines, checked.Lines, ToldOneByOne + 1) : std::vector<qsizetype>();
    if (!sameShape || qsizetype(rewritten.size()) > ToldOneByOne) {
        *this = std::move(checked);
        return;
    }
    // Taken without a word to the observer, which is then told each rewritten record.
    DocumentObserver* const observer = std::exchange(Observer, nullptr);
    *this = std::move(checked);
    // The assignment's Refill saw no observer and called no reset. The move is noexcept, so this
    // line is always reached and the observer is not lost.
    Observer = observer;
    for (qsizetype i : rewritten)
        Observer->RecordChanged(i);
}

void ReturnFreeMemory()
{
#ifdef __GLIBC__
    // Zero asks for no spare room to be kept at the top of the heap. Without glibc the function
    // does nothing.
    malloc_trim(0);
#endif
}

void GiveBackFreedTops()
{
#ifdef __GLIBC__
    // A fixed threshold also keeps the C library from raising it after a large free.
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

// Whether a document is open is judged by its file name, but the caption shows the display name,
// so both have to be set.
QString WindowCaption(const OpenDocument& doc)
{
    if (!doc.IsOpen())
        return u"Ведарис"_s;
    return u"Ведарис - \""_s + doc.DisplayName() + u'"' + (doc.ReadOnly() ? u" (только чтение)"_s : QString());
}

// Depends on the records alone: an open document without any gives an empty text too.
QString RecordCountText(const OpenDocument& doc)
{
    return doc.DiplomList().isEmpty() ? QString() : u"Записей: "_s + QString::number(doc.DiplomList().size());
}

} // namespace vedaris
