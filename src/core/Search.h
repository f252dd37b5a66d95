#pragma once

#include <optional>

namespace vedaris {

// Where the grid search lands, given the first row (in the grid's current
// order) holding the text at or after `searchStartRow`, and the first one
// before it: the row from searchStartRow on, then from the top when nothing is
// found below. Moves searchStartRow past the row found, or to 0 when nothing
// is found at all. An empty text never matches and is not searched.
std::optional<int> SearchLanding(std::optional<int> fromStart, std::optional<int> beforeStart, int& searchStartRow);

} // namespace vedaris
