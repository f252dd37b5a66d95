/*
 * Orders a string list in place, one Russian QCollator serving all comparisons of a stable sort.
 */
#include "base/Collation.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace vedaris {

void SortRussian(QStringList& names)
{
    QCollator collator{QLocale(QLocale::Russian)};
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

} // namespace vedaris
