/*
 * Splits a line of the specialty file into its fields and turns a grade text into the choices it
 * stands for; the split checks nothing, so a malformed grade is rejected only when it is expanded.
 */
#include "core/Specialty.h"

#include "base/Parse.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vedaris {

SpecRow SplitSpecFileLine(QStringView line)
{
    SpecRow row;
    qsizetype start = 0;
    for (QString* field : {&row.Code, &row.Name, &row.Qualifications}) {
        const qsizetype sep = line.indexOf(u'~', start);
        if (sep < 0)
            break;
        *field = line.sliced(start, sep - start).toString();
        start = sep + 1;
    }
    // Here start is at most the line's length, even after a closing "~", so the slice stays in
    // bounds. "A~B" gives Code "A" and Grades "B".
    row.Grades = line.sliced(start).toString();
    return row;
}

std::optional<QStringList> ExpandGrades(const QString& grades)
{
    int low = 0;
    int high = 0;
    const qsizetype dash = grades.indexOf(u'-');
    if (dash < 0) {
        const auto n = ParseInt(grades);
        if (!n)
            return std::nullopt;
        low = high = *n;
    } else {
        const int a = ParseInt(QStringView(grades).first(dash)).value_or(0);
        const int b = ParseInt(QStringView(grades).sliced(dash + 1)).value_or(0);
        low = std::min(a, b);
        high = std::max(a, b);
    }
    // With the bounds ordered, these two tests cover both, and they cap the loop below at 100
    // choices.
    if (low < 0 || high > 99)
        return std::nullopt;
    if (low == 0 && high == 0)
        return QStringList{u"-"_s};
    QStringList choices;
    for (int g = low; g <= high; ++g)
        choices.append(QString::number(g));
    return choices;
}

} // namespace vedaris
