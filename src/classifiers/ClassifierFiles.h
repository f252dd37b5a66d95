#pragma once

#include "classifiers/Classifiers.h"
#include "core/VedarisError.h"

#include <QList>
#include <QString>
#include <QStringList>

// Readers and writers of the "MEKO..." files of the classifier folder. They are
// line-oriented Windows-1251 text despite the ".xml" in their names.
namespace vedaris {

class UserInteraction;

// Level and type files: <Item id="N" name="..."/> items; the first occurrence of a code wins.
QStringList ReadItemFile(const QString& path);
// Institution file: a header line, then "code group dd.mm.yyyy name" lines.
QList<TSchoolInfo> ReadSchoolFile(const QString& path);

struct SchoolAttributes {
    qint32 SchoolCode = 1;
    qint32 Year = 2008;
    QStringList Problems; // lines that could not be used; their defaults stand
};
inline constexpr qint32 EarliestYear = 1991;
SchoolAttributes ReadAttribFile(const QString& path);
void WriteAttribFile(const QString& path, qint32 schoolCode, qint32 year);

ColumnVisibility ReadColumnsFile(const QString& path);
void WriteColumnsFile(const QString& path, const ColumnVisibility& visible);

// One line of the specialty file: code~name~qualifications~grades.
struct SpecRow {
    QString Code;
    QString Name;
    QString Qualifications;
    QString Grades;
};
// The text before each of the first three "~" gives code, name and
// qualifications; all that remains is the grade (so a line short of
// separators leaves its text in the grade, which then does not convert).
SpecRow SplitSpecFileLine(QStringView line);
QList<SpecRow> ReadSpecFile(const QString& path);
// What a grade text means, the one rule for both editors: "2-4" and "4-2" give
// 2, 3, 4; "5" gives 5; in a range a missing or non-numeric bound counts as 0,
// so "3-" gives 0 to 3 and "-", "0" and "0-0" give "-". Empty optional when a
// text without "-" is no number or a bound lies outside 0 to 99: such a grade
// can be neither offered nor stored.
std::optional<QStringList> ExpandGrades(const QString& grades);

// Loads the classifier folder in its fixed order. A mandatory file missing or
// unreadable throws ClassifierFolderError: the program cannot go on.
// Problems with the optional files are told through `ui`.
class ClassifierFolderError : public VedarisError {
public:
    using VedarisError::VedarisError;
};

Classifiers LoadClassifiers(const QString& filesFolder, UserInteraction& ui, ColumnVisibility& columns);

} // namespace vedaris
