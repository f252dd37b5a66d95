#include "core/RecordCheck.h"

#include "base/Cp1251.h"
#include "base/InOrderRuns.h"
#include "base/Parse.h"
#include "core/Record.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

// The duplicate key of a document as one 64-bit number; equal numbers are
// then told apart by the fields themselves.
quint64 KeyHash64(int docType, QByteArrayView series, QByteArrayView numberKey)
{
    constexpr quint64 K = 0x9E3779B97F4A7C15ULL;
    quint64 h = (quint64(quint32(docType)) << 32 | quint64(series.size()) << 16 | quint64(numberKey.size())) * K;
    for (QByteArrayView part : {series, numberKey}) {
        const char* p = part.data();
        for (qsizetype n = part.size(); n > 0; p += 8, n -= 8) {
            quint64 w = 0;
            std::memcpy(&w, p, size_t(std::min<qsizetype>(n, 8)));
            h = (h ^ w) * K;
            h ^= h >> 29;
        }
        h = (h ^ 0xFF) * K;
    }
    return h ^ (h >> 32);
}

// A type code that is no number matches no document: it gets a key of its own kind.
constexpr int NoType = std::numeric_limits<int>::min();

const QString SchoolCaption = u"Учреждение образования"_s;

} // namespace

DocumentKeyIndex::DocumentKeyIndex(std::vector<const LineStore*> lists) : Lists(std::move(lists))
{
    for (const LineStore* l : Lists) {
        Starts.push_back(Total);
        Total += l->size();
    }
    Sorted.resize(size_t(Total));
    HashOf.resize(size_t(Total));
    Shared.assign(size_t(Total), 0);
    InOrderRuns(Total, 16384, [&](int, qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const RecordFields f = SplitRecord(Record(i));
            HashOf[size_t(i)] = KeyHash64(ParseInt(f[DocType]).value_or(NoType), f[Ser], NumberKey(f[Num]));
        }
    });
    // Dealt into parts by the first bits of their hashes, each part then
    // sorted on a core of its own, small enough to stay in its cache: the
    // whole is sorted by hash. About one record a slot of the directory, so
    // that a lookup reads two places, not the twenty of a binary search.
    constexpr int PartBits = 8;
    constexpr size_t Parts = size_t(1) << PartBits;
    DirectoryBits = PartBits;
    while (DirectoryBits < 26 && (qsizetype(1) << DirectoryBits) < Total)
        ++DirectoryBits;
    std::vector<qsizetype> start(Parts + 1, 0);
    for (quint64 h : HashOf)
        ++start[size_t(h >> (64 - PartBits)) + 1];
    for (size_t p = 0; p < Parts; ++p)
        start[p + 1] += start[p];
    {
        std::vector<qsizetype> next(start.begin(), start.end() - 1);
        for (qsizetype i = 0; i < Total; ++i)
            Sorted[size_t(next[size_t(HashOf[size_t(i)] >> (64 - PartBits))]++)] = {HashOf[size_t(i)], i};
    }
    Directory.resize((size_t(1) << DirectoryBits) + 1);
    Directory.back() = quint32(Total);
    InOrderRuns(qsizetype(Parts), 1, [&](int, qsizetype from, qsizetype to) {
        for (size_t p = size_t(from); p < size_t(to); ++p) {
            const auto first = Sorted.begin() + start[p], last = Sorted.begin() + start[p + 1];
            std::sort(first, last, [](const Entry& a, const Entry& b) { return a.Hash < b.Hash; });
            // The slots of the directory that this part's hashes begin with are this part's alone.
            size_t slot = p << (DirectoryBits - PartBits);
            for (auto it = first; it != last; ++it) {
                if (it != first && it->Hash == (it - 1)->Hash)
                    Shared[size_t(it->Record)] = Shared[size_t((it - 1)->Record)] = 1;
                for (const size_t own = size_t(it->Hash >> (64 - DirectoryBits)); slot <= own; ++slot)
                    Directory[slot] = quint32(it - Sorted.begin());
            }
            for (const size_t end = (p + 1) << (DirectoryBits - PartBits); slot < end; ++slot)
                Directory[slot] = quint32(start[p + 1]);
        }
    });
}

QByteArrayView DocumentKeyIndex::Record(qsizetype i) const
{
    const size_t list = size_t(std::upper_bound(Starts.begin(), Starts.end(), i) - Starts.begin()) - 1;
    return (*Lists[list])[i - Starts[list]];
}

bool DocumentKeyIndex::Holds(int docType, QByteArrayView series, QByteArrayView number, qsizetype self) const
{
    const QByteArrayView numberKey = NumberKey(number);
    const quint64 h = KeyHash64(docType, series, numberKey);
    if (self >= 0 && HashOf[size_t(self)] == h && !Shared[size_t(self)])
        return false; // the record's own key, which no other record has
    const size_t bucket = size_t(h >> (64 - DirectoryBits));
    const auto end = Sorted.begin() + Directory[bucket + 1];
    auto it = std::lower_bound(Sorted.begin() + Directory[bucket], end, h,
                               [](const Entry& e, quint64 v) { return e.Hash < v; });
    for (; it != end && it->Hash == h; ++it) {
        if (it->Record == self)
            continue;
        const RecordFields f = SplitRecord(Record(it->Record));
        if (f[Ser] == series && NumberKey(f[Num]) == numberKey && ParseInt(f[DocType]) == docType)
            return true;
    }
    return false;
}

namespace {

// A copy of the characters, not a share of the text: the count of a text
// that every core shares would be one place they all wait for.
void CopyInto(QString& to, QStringView from)
{
    to.resize(from.size());
    std::copy(from.begin(), from.end(), to.data());
}

} // namespace

void EntryOfRecordInto(RecordEntry& e, const RecordFields& f, const Classifiers& c)
{
    const auto select = [](const QStringList& names, QByteArrayView code, int& index, QString& shown) {
        const int i = ParseInt(code).value_or(-1);
        index = i >= 0 && i < names.size() ? i : -1;
        CopyInto(shown, index >= 0 ? QStringView(names[index]) : QStringView());
    };
    select(c.DocTypeNames, f[DocType], e.DocType, e.DocTypeText);
    select(c.LevelNames, f[Level], e.Level, e.LevelText);
    const std::pair<QString*, Field> texts[] = {
        {&e.RegNum, RegNum}, {&e.F, F},         {&e.I, I},           {&e.O, O},       {&e.Ser, Ser},
        {&e.Num, Num},       {&e.Start, Start}, {&e.Stop, Stop},     {&e.Spec, Spec}, {&e.Spz, Spz},
        {&e.Kw, Kw},
        // The editor shows a stored date as dd.mm.yyyy, and a text that is none as it stands.
        {&e.Issued, Create},
    };
    for (const auto& [text, field] : texts)
        cp1251::DecodeInto(*text, f[field]);
    if (f[Pasp].isEmpty() || f[Pasp] == UnsetPasp)
        CopyInto(e.Pasp, UnsetPaspText);
    else
        cp1251::DecodeInto(e.Pasp, f[Pasp]);
}

RecordEntry EntryOfRecord(const RecordFields& f, const Classifiers& c)
{
    RecordEntry e;
    EntryOfRecordInto(e, f, c);
    return e;
}

namespace {

RecordVerdict Judge(RecordEntry& e, const Classifiers& c, QByteArrayView line, const DocumentLookup& exists)
{
    const RecordFields f = SplitRecord(line);
    EntryOfRecordInto(e, f, c);
    const EntryCheck check = CheckRecordEntry(e, EditOrigin{}, exists, DateForm::Stored);
    if (!check.Accepted) {
        RecordVerdict v{false, check.Message, check.Focus, EntryFieldCaption(check.Focus)};
        // The editor refuses an empty field without a word; a code that names
        // nothing in its list is such a field there.
        if (v.Message.isEmpty() && check.Focus == EntryField::DocType && !f[DocType].isEmpty())
            v.Message = u"Типа документа с кодом \"%1\" нет в классификаторе."_s.arg(cp1251::Decode(f[DocType]));
        else if (v.Message.isEmpty() && check.Focus == EntryField::Level && !f[Level].isEmpty())
            v.Message = u"Уровня образования с кодом \"%1\" нет в классификаторе."_s.arg(cp1251::Decode(f[Level]));
        else if (v.Message.isEmpty())
            v.Message = u"Не заполнено поле «%1»."_s.arg(v.FieldName);
        return v;
    }
    // The editor has no field for the institution: the add command gives the
    // current one, which the classifier holds.
    const auto school = ParseInt(f[School]);
    if (!school || !c.SchoolList.FirstOfCode(*school))
        return {false, u"Учреждения образования с кодом \"%1\" нет в классификаторе."_s.arg(cp1251::Decode(f[School])),
                EntryField::RegNum, SchoolCaption};
    return {};
}

} // namespace

RecordVerdict JudgeRecord(const Classifiers& c, QByteArrayView line, const DocumentLookup& exists)
{
    RecordEntry e;
    return Judge(e, c, line, exists);
}

DocumentLookup LookupIn(const DocumentKeyIndex& list, qsizetype self)
{
    return [&list, self](int docType, QByteArrayView series, QByteArrayView number) {
        return list.Holds(docType, series, number, self);
    };
}

QList<RecordProblem> CheckRecords(const Classifiers& c, const DocumentKeyIndex& list,
                                  const std::function<void(qsizetype, qsizetype)>& progress)
{
    // Every core takes the next piece of records as it is done with one, so
    // a core another program holds up does not hold the others; the pieces'
    // findings are taken in record order.
    constexpr qsizetype Piece = 2048;
    const qsizetype n = list.size();
    const qsizetype pieces = (n + Piece - 1) / Piece;
    const qsizetype perRound = qsizetype(RunSlots()) * 16; // a step of the progress
    std::vector<std::vector<RecordProblem>> found(static_cast<size_t>(std::min(pieces, perRound)));
    QList<RecordProblem> problems;
    for (qsizetype round = 0; round < pieces; round += perRound) {
        const qsizetype last = std::min(round + perRound, pieces);
        std::atomic<qsizetype> next{round};
        InOrderRuns(qsizetype(RunSlots()), 1, [&](int, qsizetype, qsizetype) {
            RecordEntry e;
            for (qsizetype k; (k = next.fetch_add(1)) < last;) {
                std::vector<RecordProblem>& out = found[size_t(k - round)];
                out.clear();
                for (qsizetype i = k * Piece; i < std::min(n, (k + 1) * Piece); ++i) {
                    RecordVerdict v = Judge(e, c, list.Record(i), LookupIn(list, i));
                    if (!v.Passed)
                        out.push_back({i, std::move(v)});
                }
            }
        });
        for (qsizetype k = round; k < last; ++k)
            for (RecordProblem& p : found[size_t(k - round)])
                problems.append(std::move(p));
        if (progress)
            progress(std::min(n, last * Piece), n);
    }
    return problems;
}

} // namespace vedaris
