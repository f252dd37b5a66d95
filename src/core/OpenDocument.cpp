#include "core/OpenDocument.h"

#include "core/GridFill.h"
#include "core/Record.h"

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace vedaris {

OpenDocument::OpenDocument(const OpenDocument& other)
{
    CopyFrom(other);
}

OpenDocument::OpenDocument(OpenDocument&& other) noexcept
    : Lines(std::move(other.Lines)), Keys(std::move(other.Keys)), Created(other.Created),
      FileName(std::move(other.FileName)), Changed(other.Changed), Display(std::move(other.Display)),
      Generation(other.Generation)
{
}

OpenDocument& OpenDocument::operator=(const OpenDocument& other)
{
    if (this != &other) {
        Refill refill(*this);
        CopyFrom(other);
    }
    return *this;
}

OpenDocument& OpenDocument::operator=(OpenDocument&& other) noexcept
{
    if (this != &other) {
        Refill refill(*this);
        Lines = std::move(other.Lines);
        Keys = std::move(other.Keys);
        Created = other.Created;
        FileName = std::move(other.FileName);
        Changed = other.Changed;
        Display = std::move(other.Display);
        Generation = other.Generation;
    }
    return *this;
}

void OpenDocument::CopyFrom(const OpenDocument& other)
{
    Lines = other.Lines;
    Keys = other.Keys;
    Created = other.Created;
    FileName = other.FileName;
    Changed = other.Changed;
    Display = other.Display;
    Generation = other.Generation;
}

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

void OpenDocument::CreateLists()
{
    Refill refill(*this);
    Lines = {};
    Keys = {};
    Created = true;
    ++Generation;
}

void OpenDocument::Close()
{
    Refill refill(*this);
    FileName.clear();
    Display.clear();
    Changed = false;
    Lines = {};
    Keys = {};
    Created = false;
    ++Generation;
}

void OpenDocument::AppendRecords(QList<QByteArray> lines)
{
    Refill refill(*this);
    if (Lines.isEmpty())
        Lines = std::move(lines);
    else
        Lines.append(std::move(lines));
}

void OpenDocument::SetRecord(qsizetype record, QByteArray line)
{
    Lines[record] = std::move(line);
    if (Observer && RefillDepth == 0)
        Observer->RecordChanged(record);
}

void OpenDocument::SetKeys(QList<QByteArray> keys)
{
    Keys = std::move(keys);
}

void OpenDocument::Append(const QByteArray& line)
{
    Insert(Lines.size(), line);
}

void OpenDocument::Insert(qsizetype record, const QByteArray& line)
{
    if (Observer && RefillDepth == 0)
        Observer->BeginInsert(record);
    Lines.insert(record, line);
    if (record <= Keys.size())
        Keys.insert(record, FullKey(SplitRecord(line)));
    Changed = true;
    if (Observer && RefillDepth == 0)
        Observer->EndInsert(record);
}

void OpenDocument::Restore(QList<QByteArray> lines)
{
    Refill refill(*this);
    Lines = std::move(lines);
    QList<QByteArray> keys;
    keys.reserve(Lines.size());
    for (const QByteArray& line : std::as_const(Lines))
        keys.append(FullKey(SplitRecord(line)));
    Keys = std::move(keys);
    Changed = true;
}

void OpenDocument::Replace(qsizetype record, const QByteArray& line)
{
    Lines[record] = line;
    if (record < Keys.size())
        Keys[record] = FullKey(SplitRecord(line));
    Changed = true;
    if (Observer && RefillDepth == 0)
        Observer->RecordChanged(record);
}

void OpenDocument::Remove(qsizetype record)
{
    if (Observer && RefillDepth == 0)
        Observer->BeginRemove(record);
    Lines.removeAt(record);
    if (record < Keys.size())
        Keys.removeAt(record);
    Changed = true;
    if (Observer && RefillDepth == 0)
        Observer->EndRemove(record);
}

std::vector<qsizetype> RewrittenRecords(const QList<QByteArray>& before, const QList<QByteArray>& after, qsizetype limit)
{
    std::vector<qsizetype> rewritten;
    for (qsizetype i = 0; i < before.size() && qsizetype(rewritten.size()) < limit; ++i)
        // A line left alone is still the same shared bytes.
        if (before[i].constData() != after[i].constData() && before[i] != after[i])
            rewritten.push_back(i);
    return rewritten;
}

void OpenDocument::TakeChecked(OpenDocument&& checked)
{
    constexpr qsizetype ToldOneByOne = 1000; // beyond this a reset is quicker for the grid
    const bool sameShape = Observer && RefillDepth == 0 && checked.Lines.size() == Lines.size();
    const std::vector<qsizetype> rewritten =
        sameShape ? RewrittenRecords(Lines, checked.Lines, ToldOneByOne + 1) : std::vector<qsizetype>();
    if (!sameShape || qsizetype(rewritten.size()) > ToldOneByOne) {
        *this = std::move(checked);
        return;
    }
    // Taken without a word to the observer, which is then told each rewritten record.
    DocumentObserver* const observer = std::exchange(Observer, nullptr);
    *this = std::move(checked);
    Observer = observer;
    for (qsizetype i : rewritten)
        Observer->RecordChanged(i);
}

QString WindowCaption(const OpenDocument& doc)
{
    if (!doc.IsOpen())
        return u"Ведарис"_s;
    return u"Ведарис - \""_s + doc.DisplayName() + u'"';
}

QString RecordCountText(const OpenDocument& doc)
{
    return doc.DiplomList().isEmpty() ? QString() : u"Записей: "_s + QString::number(doc.DiplomList().size());
}

} // namespace vedaris
