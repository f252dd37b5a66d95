#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// A specialty as the specialty file "MEKOspec.xml" holds it, and what its
// grade text means: the record editor offers these, the specialty editor
// writes them.
namespace vedaris {

// One line of the specialty file: code~name~qualifications~grades.
struct SpecRow {
    QString Code;
    QString Name;
    QString Qualifications;
    QString Grades;
    bool operator==(const SpecRow&) const = default;
};
// The text before each of the first three "~" gives code, name and
// qualifications; all that remains is the grade (so a line short of
// separators leaves its text in the grade, which then does not convert).
SpecRow SplitSpecFileLine(QStringView line);
// What a grade text means, the one rule for both editors: "2-4" and "4-2" give
// 2, 3, 4; "5" gives 5; in a range a missing or non-numeric bound counts as 0,
// so "3-" gives 0 to 3 and "-", "0" and "0-0" give "-". Empty optional when a
// text without "-" is no number or a bound lies outside 0 to 99: such a grade
// can be neither offered nor stored.
std::optional<QStringList> ExpandGrades(const QString& grades);

} // namespace vedaris
