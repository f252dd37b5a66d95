#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The fill of the grid from DiplomList and the checks it makes on the way.
namespace vedaris {

struct Classifiers;
class OpenDocument;
class UserInteraction;

// One thing the fill or the cleaning found in a record, for the window's list.
struct Problem {
    enum Kind { Duplicate, NoName, RecodedToNone, Cleaned };
    Kind What;
    qsizetype Record; // 0-based, in DiplomList
    QString Text;
};

struct FillReport {
    QString ErrorReportPath;             // "Error.txt" when it was kept
    QString ErrorReportRefusal;          // why "Error.txt" was not written, when it would replace a register
    qsizetype DuplicateLines = 0;
    QStringList Unshowable;              // records that cannot be shown in full
    QList<qsizetype> RecodedToNone;      // 0-based records whose institution became -1
    // Every problem, duplicates first, up to ProblemLimit of them; ProblemCount counts all.
    QList<Problem> Problems;
    qsizetype ProblemCount = 0;
    static constexpr qsizetype ProblemLimit = 10000;
    void Add(Problem::Kind kind, qsizetype record, const QString& text);
};

// Fills the grid data from DiplomList: re-codes institutions by issue date,
// finds the duplicates, writes "Error.txt" in the current folder (or deletes
// it when there is no duplicate) and hands it to the user. Never stops on a
// record it cannot show; such records are listed in one message.
FillReport DrawDiplomsList_dotDiplot(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui);

// A list of up to `shown` items, then how many more there are.
QString ListSome(const QStringList& items, qsizetype total, qsizetype shown = 20);

} // namespace vedaris
