#pragma once

#include "base/VedarisError.h"
#include "core/Classifiers.h"
#include "core/Specialty.h"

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
// Writes the folder's attributes file, and only once it is written takes the
// attributes into `c`: a refused write leaves both as they were.
void StoreSchoolAttributes(Classifiers& c, qint32 schoolCode, qint32 year);

ColumnVisibility ReadColumnsFile(const QString& path);
void WriteColumnsFile(const QString& path, const ColumnVisibility& visible);

QList<SpecRow> ReadSpecFile(const QString& path);

// Loads the classifier folder in its fixed order. A mandatory file missing or
// unreadable throws ClassifierFolderError: the program cannot go on.
// Problems with the optional files are told through `ui`.
class ClassifierFolderError : public VedarisError {
public:
    using VedarisError::VedarisError;
};

Classifiers LoadClassifiers(const QString& filesFolder, UserInteraction& ui, ColumnVisibility& columns);

} // namespace vedaris
