#pragma once

#include "base/VedarisError.h"
#include "core/Classifiers.h"
#include "core/Specialty.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// Readers and writers of the "MEKO..." files of the classifier folder. They are
// line-oriented Windows-1251 text despite the ".xml" in their names. Each
// reader also takes a file's bytes already in memory, with the name of the
// file they stand for, as its messages name it.
namespace vedaris {

class SchoolInteraction;

// Classifier files are Windows-1251 text. One that a text editor saved as
// UTF-8 or UTF-16 would read as other letters (or as no items at all), so its
// readers refuse it with ClassifierFolderError naming the file and the first
// line that shows it. Windows-1251 text with letters in it is practically never
// valid UTF-8, so a file that is UTF-8 throughout is taken for one.
class UnicodeCheck {
public:
    explicit UnicodeCheck(const QString& path) : Path(path) {}
    // Each line as it is read; a UTF-16 or UTF-8 mark on line 1 throws at once.
    void Line(QByteArrayView line, qint64 number);
    // Throws when every line was UTF-8 and one of them held more than ASCII.
    void Finish() const;

private:
    QString Path;
    bool AllUtf8 = true;
    qint64 FirstWide = 0; // the first line with a byte above ASCII
};

// Level and type files: <Item id="N" name="..."/> items; the first occurrence of a code wins.
QStringList ReadItemFile(const QString& path);
QStringList ReadItemFile(QByteArrayView bytes, const QString& name);
// Institution file: a header line, then "code group dd.mm.yyyy name" lines.
QList<TSchoolInfo> ReadSchoolFile(const QString& path);
QList<TSchoolInfo> ReadSchoolFile(QByteArrayView bytes, const QString& name);

struct SchoolAttributes {
    qint32 SchoolCode = 1;
    qint32 Year = 2008;
    QStringList Problems; // lines that could not be used; their defaults stand
};
inline constexpr qint32 EarliestYear = 1991;
SchoolAttributes ReadAttribFile(const QString& path);
SchoolAttributes ReadAttribFile(QByteArrayView bytes, const QString& name);
void WriteAttribFile(const QString& path, qint32 schoolCode, qint32 year);
// Writes the folder's attributes file, and only once it is written takes the
// attributes into `c`: a refused write leaves both as they were.
void StoreSchoolAttributes(Classifiers& c, qint32 schoolCode, qint32 year);

ColumnVisibility ReadColumnsFile(const QString& path);
ColumnVisibility ReadColumnsFile(QByteArrayView bytes, const QString& name);
void WriteColumnsFile(const QString& path, const ColumnVisibility& visible);

QList<SpecRow> ReadSpecFile(const QString& path);
QList<SpecRow> ReadSpecFile(QByteArrayView bytes, const QString& name);

// Loads the classifier folder in its fixed order. A mandatory file missing or
// unreadable throws ClassifierFolderError: the program cannot go on.
// Problems with the optional files are told through `ui`.
class ClassifierFolderError : public VedarisError {
public:
    using VedarisError::VedarisError;
};

Classifiers LoadClassifiers(const QString& filesFolder, SchoolInteraction& ui, ColumnVisibility& columns);

} // namespace vedaris
