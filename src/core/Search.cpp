/*
 * Finds the next grid row whose shown cells contain a text. CellSearch does the costly work once,
 * in its constructor: it folds the text into byte numbers and matches every classifier name, so
 * Holds only looks up answers or compares bytes. FindRow gives each record its place in the search
 * order, tests records in parallel runs, and turns the smallest matching place back into a row.
 * Holds is called from several runs at once, so it must not modify the object.
 */
#include "core/Search.h"

#include "base/Cp1251.h"
#include "base/InOrderRuns.h"
#include "base/Parse.h"
#include "core/GridCells.h"
#include "core/Record.h"

#include <limits>

namespace vedaris {

CellSearch::CellSearch(const GridCells& cells, const ColumnVisibility& shown, const QString& text)
    : Cells(cells), Shown(shown), Text(text)
{
    // Bytes whose letters fold alike share a number: the smallest such byte.
    QHash<char16_t, quint8> first;
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const char16_t folded = cp1251::Decode(QByteArrayView(&byte, 1)).at(0).toCaseFolded().unicode();
        auto it = first.constFind(folded);
        // Bytes are met in ascending order, so the first to arrive names the group: 'A' (65) and
        // 'a' (97) both get 65.
        if (it == first.constEnd())
            it = first.insert(folded, quint8(b));
        Fold[size_t(b)] = *it;
    }
    for (QChar ch : text) {
        const auto it = first.constFind(ch.toCaseFolded().unicode());
        if (it == first.constEnd()) {
            NeedleInBytes = false;
            break;
        }
        Needle.append(char(*it));
    }
    for (const QString& name : cells.C.LevelNames)
        LevelHolds.push_back(NameHolds(name));
    for (const QString& name : cells.C.DocTypeNames)
        TypeHolds.push_back(NameHolds(name));
    for (auto it = cells.Schools.cbegin(); it != cells.Schools.cend(); ++it)
        SchoolHolds.insert(it.key(), NameHolds(*it->first));
    NotInClassifierHolds = NameHolds(NotInClassifierText);
    UnsetPaspHolds = NameHolds(UnsetPaspText);
}

bool CellSearch::RawHolds(QByteArrayView field) const
{
    // A needle cut short by a letter without a byte must not be compared, which NeedleInBytes
    // prevents. Holds has already turned away an empty text, so n[0] exists.
    if (!NeedleInBytes || Needle.size() > field.size())
        return false;
    const qsizetype m = Needle.size();
    const auto* f = reinterpret_cast<const quint8*>(field.data());
    const auto* n = reinterpret_cast<const quint8*>(Needle.constData());
    for (qsizetype i = 0; i + m <= field.size(); ++i) {
        if (Fold[f[i]] != n[0])
            continue;
        qsizetype k = 1;
        while (k < m && Fold[f[i + k]] == n[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

bool CellSearch::Holds(QByteArrayView line) const
{
    if (Text.isEmpty())
        return false;
    const RecordFields f = SplitRecord(line);
    const auto named = [](const std::vector<bool>& holds, QByteArrayView code) {
        const auto n = ParseInt(code);
        // A code that does not parse or lies outside the list matches nothing.
        return n && *n >= 0 && size_t(*n) < holds.size() && holds[size_t(*n)];
    };
    for (int col = 0; col < 16; ++col) {
        if (!Shown[col])
            continue;
        const QByteArrayView value = f[ColumnField[col]];
        bool holds = false;
        switch (col) {
        case 1:
            holds = named(LevelHolds, value);
            break;
        case 2:
            holds = named(TypeHolds, value);
            break;
        case 11:
            holds = IsUnsetPasp(value) ? UnsetPaspHolds : RawHolds(value);
            break;
        case 15:
            // A code that parses but is unknown is matched against the not-in-classifier text; one
            // that does not parse never matches.
            if (const auto code = ParseInt(value)) {
                const auto it = SchoolHolds.constFind(*code);
                holds = it == SchoolHolds.constEnd() ? NotInClassifierHolds : *it;
            }
            break;
        default:
            holds = RawHolds(value);
        }
        if (holds)
            return true;
    }
    return false;
}
std::optional<int> FindRow(const LineStore& lines, const std::vector<int>& order, const CellSearch& search,
                           int& searchStartRow, SearchDirection direction,
                           const std::function<void(qsizetype)>& progress)
{
    const int rows = int(order.size());
    std::optional<int> found;
    // With no rows the modulo in SearchRank would divide by zero.
    if (rows > 0) {
        const int origin = SearchOrigin(rows, searchStartRow, direction);
        std::vector<int> rankOf(order.size());
        InOrderRuns(rows, 65536, [&](int, qsizetype from, qsizetype to) {
            // Inverts `order`, from record to search place. It must hold each record from 0 to
            // rows - 1 once, which also keeps parallel runs from writing the same element. With 5
            // rows, going down from row 3, rows 3, 4, 0, 1, 2 get places 0 to 4.
            for (qsizetype row = from; row < to; ++row)
                rankOf[size_t(order[size_t(row)])] = SearchRank(int(row), rows, origin, direction);
        });
        // Every core looks through a run of records for the row the search
        // meets first; the runs' finds are taken together.
        constexpr int None = std::numeric_limits<int>::max();
        std::vector<int> runs(static_cast<size_t>(RunSlots()), None);
        int best = None;
        InOrderRuns(
            rows, 65536,
            [&](int slot, qsizetype from, qsizetype to) {
                int first = None;
                for (qsizetype record = from; record < to; ++record) {
                    const int rank = rankOf[size_t(record)];
                    // A row the search meets after the best found need not be looked at.
                    if (rank < first && search.Holds(lines[record]))
                        first = rank;
                }
                runs[size_t(slot)] = first;
            },
            [&](int slot, qsizetype, qsizetype to) {
                // The minimum is the same whichever run supplies it, so splitting the work cannot
                // change the row found.
                best = std::min(best, runs[size_t(slot)]);
                if (progress)
                    progress(to);
            });
        if (best != None)
            found = SearchRow(best, rows, origin, direction);
    }
    // After a find in row 4 this is 5: down goes on at row 5, while up starts at 5 - 2 = 3.
    searchStartRow = found ? *found + 1 : 0;
    return found;
}

} // namespace vedaris
