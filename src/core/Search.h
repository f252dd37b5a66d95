#pragma once

#include "base/LineStore.h"
#include "core/Classifiers.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace vedaris {

class GridCells;

// A text looked for in the shown cells of records, letter case aside, with
// the result QString::contains would give on each cell's text: the named
// cells (level, type, institution, the unset personal number) are matched
// once per name, the others over their Windows-1251 bytes through a table of
// folded letters, so a search of a million records decodes nothing.
class CellSearch {
public:
    CellSearch(const GridCells& cells, const ColumnVisibility& shown, const QString& text);
    bool Holds(QByteArrayView line) const;

private:
    bool RawHolds(QByteArrayView field) const;
    bool NameHolds(const QString& name) const { return name.contains(Text, Qt::CaseInsensitive); }

    const GridCells& Cells;
    ColumnVisibility Shown;
    QString Text;
    // Each byte's folded letter, as a small number; the text in those numbers,
    // empty when it holds a letter no byte has (then no raw cell can hold it).
    std::array<quint8, 256> Fold{};
    QByteArray Needle;
    bool NeedleInBytes = true;
    std::vector<bool> LevelHolds, TypeHolds;
    QHash<qint32, bool> SchoolHolds;
    bool NotInClassifierHolds = false;
    bool UnsetPaspHolds = false;
};

// The grid search: F3 and the search button look down, Shift+F3 up.
enum class SearchDirection { Down, Up };

// Where the grid search lands, rows counted in the grid's current order.
// Down: the first row holding the text at or after `searchStartRow`, then
// from the top when nothing is found below. Up: the last row holding it
// above the row found last (searchStartRow - 1), then from the bottom up to
// that row. Moves searchStartRow past the row found, or to 0 when nothing is
// found at all, so the other direction goes on from the row found.
//
// `order` gives the record of each row; the records are looked through on
// every core in file order, and the row found is the one a single pass in
// row order would find. `progress` is told the records looked at.
std::optional<int> FindRow(const LineStore& lines, const std::vector<int>& order, const CellSearch& search,
                           int& searchStartRow, SearchDirection direction,
                           const std::function<void(qsizetype done)>& progress = {});

// The row the search looks at first, before any wrapping: searchStartRow
// down, the row above the one found last up (the bottom row when none was).
inline int SearchOrigin(int rows, int searchStartRow, SearchDirection direction)
{
    return direction == SearchDirection::Down ? std::clamp(searchStartRow, 0, rows)
                                              : std::clamp(searchStartRow - 1, 0, rows) - 1;
}

// The place of `row` in the order the search looks at the rows (0 for the
// first row looked at, rows - 1 for the last), and the row at a place.
inline int SearchRank(int row, int rows, int origin, SearchDirection direction)
{
    const int distance = direction == SearchDirection::Down ? row - origin : origin - row;
    return ((distance % rows) + rows) % rows;
}
inline int SearchRow(int rank, int rows, int origin, SearchDirection direction)
{
    const int row = direction == SearchDirection::Down ? origin + rank : origin - rank;
    return ((row % rows) + rows) % rows;
}

} // namespace vedaris
