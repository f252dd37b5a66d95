#pragma once

#include "core/Classifiers.h"

#include <QDate>
#include <QSet>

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

// Whether an entry's name is in force on every day from `from` to `until`,
// both ends included, by the period GetSchoolPeriod gives for the entry's
// code: on the day of a renaming both the old and the new name are. A date
// is `from` and `until` at once; a year is its 01.01 and 31.12.
bool InForceThrough(const SchoolTable& schools, const TSchoolInfo& entry, const QDate& from, const QDate& until);

// The entries in force on `cutOff`: per group the latest valid-from date not
// after it; of entries sharing that date the last in list order. One name per
// group, so unlike InForceThrough the day of a renaming has the new name only.
QSet<qsizetype> InForceOn(const SchoolTable& schools, const QDate& cutOff);

} // namespace vedaris
