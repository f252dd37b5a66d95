#include "core/Search.h"

namespace vedaris {

std::optional<int> SearchRows(int rowCount, const QString& text, const std::function<bool(int)>& rowHolds, int& searchStartRow)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto scan = [&](int from, int to) -> std::optional<int> {
        for (int row = from; row < to; ++row)
            if (rowHolds(row)) {
                searchStartRow = row + 1;
                return row;
            }
        return std::nullopt;
    };
    const int start = std::min(searchStartRow, rowCount);
    if (const auto row = scan(start, rowCount))
        return row;
    searchStartRow = 0;
    return scan(0, start);
}

} // namespace vedaris
