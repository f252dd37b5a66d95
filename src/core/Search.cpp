#include "core/Search.h"

namespace vedaris {

std::optional<int> SearchRows(int rowCount, const QString& text, const std::function<bool(int)>& rowHolds, int& searchStartRow)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto scan = [&](int from, int to) -> std::optional<int> {
        for (int row = from; row < to; ++row)
            if (rowHolds(row))
                return row;
        return std::nullopt;
    };
    const int start = std::min(searchStartRow, rowCount);
    if (const auto row = scan(start, rowCount))
        return SearchLanding(row, std::nullopt, searchStartRow);
    return SearchLanding(std::nullopt, scan(0, start), searchStartRow);
}

std::optional<int> SearchLanding(std::optional<int> fromStart, std::optional<int> beforeStart, int& searchStartRow)
{
    const std::optional<int> row = fromStart ? fromStart : beforeStart;
    searchStartRow = row ? *row + 1 : 0;
    return row;
}

} // namespace vedaris
