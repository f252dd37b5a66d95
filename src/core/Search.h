#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace vedaris {

// The grid search: the next row, from `searchStartRow` on in the grid's current
// order, that holds `text` (ignoring case) in one of its visible cells; once
// more from the top when nothing is found below. Moves searchStartRow past the
// row found, or to 0 when nothing is found at all.
std::optional<int> SearchRows(int rowCount, int columnCount, const std::function<bool(int column)>& visible,
                              const std::function<QString(int row, int column)>& cellText, const QString& text,
                              int& searchStartRow);

} // namespace vedaris
