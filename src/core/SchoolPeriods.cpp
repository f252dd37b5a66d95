#include "core/SchoolPeriods.h"

namespace vedaris {

SchoolPeriod PeriodOfName(const SchoolTable& schools, const TSchoolInfo& entry)
{
    // A name is in force up to the day the group's next name comes in.
    SchoolPeriod period{entry.ValidFrom, OpenEnd};
    for (qsizetype i : schools.GroupMembers(entry.Group)) {
        const QDate& from = schools[i].ValidFrom;
        if (from > period.From && from < period.Until)
            period.Until = from;
    }
    return period;
}

std::optional<SchoolPeriod> GetSchoolPeriod(const SchoolTable& schools, qint32 code)
{
    const TSchoolInfo* first = schools.FirstOfCode(code);
    if (!first)
        return std::nullopt;
    return PeriodOfName(schools, *first);
}

qint32 SchoolCodeAtDate(const SchoolTable& schools, qint32 code, const QDate& date)
{
    const TSchoolInfo* first = schools.FirstOfCode(code);
    if (!first)
        return -1;
    QDate best(1899, 12, 29);
    qint32 result = -1;
    for (qsizetype i : schools.GroupMembers(first->Group)) {
        const TSchoolInfo& s = schools[i];
        if (s.ValidFrom < date && s.ValidFrom > best) {
            best = s.ValidFrom;
            result = s.Code;
        }
    }
    return result;
}

} // namespace vedaris
