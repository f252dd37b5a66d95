#pragma once

#include "core/Classifiers.h"

#include <QDate>

#include <optional>

// The periods in which institution names are in force: a name of a group from
// its valid-from date up to the valid-from date of the group's next name.
namespace vedaris {

struct SchoolPeriod {
    QDate From;
    QDate Until;
};
inline const QDate OpenEnd = QDate(2100, 1, 1);

// No period for a code that SchoolList lacks: such a record keeps its code.
// The period an entry's name is in force: from its date to the next date of its group.
SchoolPeriod PeriodOfName(const SchoolTable& schools, const TSchoolInfo& entry);
std::optional<SchoolPeriod> GetSchoolPeriod(const SchoolTable& schools, qint32 code);
qint32 SchoolCodeAtDate(const SchoolTable& schools, qint32 code, const QDate& date);

} // namespace vedaris
