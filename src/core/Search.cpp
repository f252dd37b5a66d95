#include "core/Search.h"

namespace vedaris {

std::optional<int> SearchRows(int rowCount, int columnCount, const std::function<bool(int)>& visible,
                              const std::function<QString(int, int)>& cellText, const QString& text, int& searchStartRow)
{
    const QString wanted = text.toLower();
    if (wanted.isEmpty())
        return std::nullopt;
    const auto scan = [&](int from) -> std::optional<int> {
        for (int row = from; row < rowCount; ++row)
            for (int col = 0; col < columnCount; ++col)
                if (visible(col) && cellText(row, col).toLower().contains(wanted)) {
                    searchStartRow = row + 1;
                    return row;
                }
        return std::nullopt;
    };
    if (const auto row = scan(searchStartRow))
        return row;
    searchStartRow = 0;
    return scan(0);
}

} // namespace vedaris
