#pragma once

#include <QStringList>

namespace vedaris {

// Sorts names as the lists of the program show them: Russian collation, equal
// names in their given order.
void SortRussian(QStringList& names);

} // namespace vedaris
