#pragma once

#include "core/Classifiers.h"

#include <QDate>
#include <QStringList>

namespace vedaris {

// The names of SchoolList in force on `date` (both ends of a name's period
// count, so on the day of a renaming both names are), in list order, holding
// `filter` when it is not empty (exact characters). Every name when `date` is no date.
QStringList SchoolNamesInForce(const SchoolTable& schools, const QDate& date, const QString& filter = QString());

// The code a picked name stands for: of the entries bearing it, the last in list order; -1 for none.
qint32 CodeOfPickedName(const SchoolTable& schools, const QString& name);

} // namespace vedaris
