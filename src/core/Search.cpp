#include "core/Search.h"

namespace vedaris {

std::optional<int> SearchLanding(std::optional<int> fromStart, std::optional<int> beforeStart, int& searchStartRow)
{
    const std::optional<int> row = fromStart ? fromStart : beforeStart;
    searchStartRow = row ? *row + 1 : 0;
    return row;
}

} // namespace vedaris
