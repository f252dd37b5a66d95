/*
 * Works out when institution names are in force, from the valid-from dates of the entries sharing
 * a group. A code leads to its first entry, and that entry's group supplies the dates to compare.
 * Nothing is cached: every call scans the table it is given.
 */
#include "core/SchoolPeriods.h"

#include <QHash>

#include <utility>

namespace vedaris {

SchoolPeriod PeriodOfName(const SchoolTable& schools, const TSchoolInfo& entry)
{
    // A name is in force up to the day the group's next name comes in.
    SchoolPeriod period{entry.ValidFrom, OpenEnd};
    for (qsizetype i : schools.GroupMembers(entry.Group)) {
        const QDate& from = schools[i].ValidFrom;
        // Strict comparison passes over the entry itself and others sharing its date. With names
        // from 2000, 2005 and 2010, the first ends in 2005.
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
        // A name counts only from the day after its valid-from date; on that day itself the
        // earlier code is returned. Without an earlier name the result stays -1.
        if (s.ValidFrom < date && s.ValidFrom > best) {
            best = s.ValidFrom;
            result = s.Code;
        }
    }
    return result;
}

bool InForceThrough(const SchoolTable& schools, const TSchoolInfo& entry, const QDate& from, const QDate& until)
{
    const auto period = GetSchoolPeriod(schools, entry.Code);
    return period && period->From <= from && period->Until >= until;
}

QSet<qsizetype> InForceOn(const SchoolTable& schools, const QDate& cutOff)
{
    QHash<qint32, qsizetype> latest;
    for (qsizetype i = 0; i < schools.size(); ++i) {
        const TSchoolInfo& s = schools[i];
        if (s.ValidFrom > cutOff)
            continue;
        auto it = latest.find(s.Group);
        // `>=` lets a later entry with the same date replace the earlier one.
        if (it == latest.end())
            latest.insert(s.Group, i);
        else if (s.ValidFrom >= schools[*it].ValidFrom)
            *it = i;
    }
    QSet<qsizetype> kept;
    for (qsizetype i : std::as_const(latest))
        kept.insert(i);
    return kept;
}

} // namespace vedaris
