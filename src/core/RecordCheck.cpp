#include "core/RecordCheck.h"

#include "base/Cp1251.h"
#include "base/InOrderRuns.h"
#include "base/Parse.h"
#include "core/Record.h"

#include <algorithm>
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
    InOrderRuns(Total, 16384, [&](int, qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const RecordFields f = SplitRecord(Record(i));
            Sorted[size_t(i)] = {KeyHash64(ParseInt(f[DocType]).value_or(NoType), f[Ser], NumberKey(f[Num])), i};
        }
    });
    ParallelSort(Sorted.begin(), Sorted.end(), [](const Entry& a, const Entry& b) { return a.Hash < b.Hash; });
    // About one record a slot: a lookup then reads two places, not the
    // twenty of a binary search over a million.
    DirectoryBits = 1;
    while (DirectoryBits < 26 && (qsizetype(1) << DirectoryBits) < Total)
        ++DirectoryBits;
    Directory.assign((size_t(1) << DirectoryBits) + 1, 0);
    for (const Entry& e : Sorted)
        ++Directory[size_t(e.Hash >> (64 - DirectoryBits)) + 1];
    for (size_t b = 1; b < Directory.size(); ++b)
        Directory[b] += Directory[b - 1];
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

RecordEntry EntryOfRecord(const RecordFields& f, const Classifiers& c)
{
    const auto text = [](QByteArrayView v) { return cp1251::Decode(v); };
    const auto select = [](const QStringList& names, QByteArrayView code, int& index, QString& shown) {
        const int i = ParseInt(code).value_or(-1);
        index = i >= 0 && i < names.size() ? i : -1;
        shown = index >= 0 ? names[index] : QString();
    };
    RecordEntry e;
    select(c.DocTypeNames, f[DocType], e.DocType, e.DocTypeText);
    select(c.LevelNames, f[Level], e.Level, e.LevelText);
    e.RegNum = text(f[RegNum]);
    e.F = text(f[F]);
    e.I = text(f[I]);
    e.O = text(f[O]);
    e.Ser = text(f[Ser]);
    e.Num = text(f[Num]);
    // The editor shows a stored date as dd.mm.yyyy, and a text that is none as it stands.
    e.Issued = text(f[Create]);
    e.Start = text(f[Start]);
    e.Stop = text(f[Stop]);
    e.Pasp = f[Pasp].isEmpty() || f[Pasp] == UnsetPasp ? UnsetPaspText : text(f[Pasp]);
    e.Spec = text(f[Spec]);
    e.Spz = text(f[Spz]);
    e.Kw = text(f[Kw]);
    return e;
}

RecordVerdict JudgeRecord(const Classifiers& c, QByteArrayView line, const DocumentLookup& exists)
{
    const RecordFields f = SplitRecord(line);
    RecordEntry e = EntryOfRecord(f, c);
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

DocumentLookup LookupIn(const DocumentKeyIndex& list, qsizetype self)
{
    return [&list, self](int docType, QByteArrayView series, QByteArrayView number) {
        return list.Holds(docType, series, number, self);
    };
}

QList<RecordProblem> CheckRecords(const Classifiers& c, const DocumentKeyIndex& list,
                                  const std::function<void(qsizetype, qsizetype)>& progress)
{
    QList<RecordProblem> problems;
    std::vector<std::vector<RecordProblem>> found(static_cast<size_t>(RunSlots()));
    InOrderRuns(
        list.size(), 8192,
        [&](int slot, qsizetype from, qsizetype to) {
            std::vector<RecordProblem>& out = found[size_t(slot)];
            out.clear();
            for (qsizetype i = from; i < to; ++i) {
                RecordVerdict v = JudgeRecord(c, list.Record(i), LookupIn(list, i));
                if (!v.Passed)
                    out.push_back({i, std::move(v)});
            }
        },
        [&](int slot, qsizetype, qsizetype to) {
            for (RecordProblem& p : found[size_t(slot)])
                problems.append(std::move(p));
            if (progress)
                progress(to, list.size());
        });
    return problems;
}

} // namespace vedaris
