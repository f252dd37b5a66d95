/*
 * Offers the names of a school table for a date and filter, and turns a picked name back into its
 * code.
 */
#include "classifiers/SchoolNames.h"

#include "core/SchoolPeriods.h"

namespace vedaris {

QStringList SchoolNamesInForce(const SchoolTable& schools, const QDate& date, const QString& filter)
{
    QStringList names;
    for (const TSchoolInfo& s : schools) {
        if (!filter.isEmpty() && !s.Name.contains(filter))
            continue;
        if (date.isValid() && !InForceThrough(schools, s, date, date))
            continue;
        names.append(s.Name);
    }
    return names;
}

qint32 CodeOfPickedName(const SchoolTable& schools, const QString& name)
{
    qint32 code = -1;
    // The loop does not stop at a match, so a later entry with the same name overwrites the code.
    for (const TSchoolInfo& s : schools)
        if (s.Name == name)
            code = s.Code;
    return code;
}

} // namespace vedaris
