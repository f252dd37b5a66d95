#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace vedaris {

// The grid search: the next row, from `searchStartRow` on in the grid's current
// order, for which `rowHolds` is true; then from the top when nothing is found
// below (those rows only: the rest were just looked at). Moves searchStartRow
// past the row found, or to 0 when nothing is found at all. An empty text
// never matches and changes nothing.
std::optional<int> SearchRows(int rowCount, const QString& text, const std::function<bool(int row)>& rowHolds,
                              int& searchStartRow);

// The same rule for a search that looked at every row at once: given the
// first holding row at or after searchStartRow and the first one before it.
std::optional<int> SearchLanding(std::optional<int> fromStart, std::optional<int> beforeStart, int& searchStartRow);

} // namespace vedaris
