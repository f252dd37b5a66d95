#pragma once

#include "core/Classifiers.h"
#include "core/OpenDocument.h"
#include "core/Record.h"

#include <QHash>
#include <QString>

#include <array>
#include <vector>

#include <array>

namespace vedaris {

class UserInteraction;

// The 16 columns of the document grid, in their design order.
struct GridColumnInfo {
    const char* ObjectName;
    const char16_t* Caption;
    const char16_t* OptionCaption; // the check box of the column dialog
};
extern const std::array<GridColumnInfo, 16> GridColumns;

// What the grid shows for a record, computed when asked. Names of levels, types
// and institutions are looked up once here, not per cell.
class GridCells {
public:
    explicit GridCells(const Classifiers& classifiers);

    QString Text(const RecordFields& fields, int column) const;
    // The one field a column's cell is made of: its text depends on nothing else.
    static Field FieldOf(int column);
    // Whether the column shows its field as it stands (no name looked up for it).
    static bool ShowsField(int column) { return column != 1 && column != 2 && column != 11 && column != 15; }
    void AppendUtf8(QByteArray& out, const RecordFields& fields, int column) const;
    // The 16 cells in UTF-8, separated by tabs and ended by LF: one line of `show`.
    void AppendRowUtf8(QByteArray& out, const RecordFields& fields) const;

private:
    friend class CellSearch;
    struct Cell {
        QByteArrayView Raw;            // a field shown as it stands
        const QString* Name = nullptr; // or a looked-up name
        const QByteArray* NameUtf8 = nullptr;
    };
    Cell Resolve(const RecordFields& fields, int column) const;
    char* WriteShown(char* p, QByteArrayView raw) const;

    const Classifiers& C;
    QList<QByteArray> LevelUtf8;
    QList<QByteArray> TypeUtf8;
    QHash<qint32, std::pair<const QString*, QByteArray>> Schools;
    QByteArray NotInClassifierUtf8;
    QByteArray UnsetPaspUtf8;
    qsizetype LongestNameUtf8 = 0;
    // Each byte of a raw cell as `show` writes it: its UTF-8, or the two-byte
    // escape of tab, CR, LF and the backslash; padded to four bytes.
    struct ShownByte {
        char Bytes[4];
        quint8 Size;
    };
    std::array<ShownByte, 256> Shown{};
};

// A text looked for in the shown cells of records, letter case aside, with
// the result QString::contains would give on each cell's text: the named
// cells (level, type, institution, the unset personal number) are matched
// once per name, the others over their Windows-1251 bytes through a table of
// folded letters, so a search of a million records decodes nothing.
class CellSearch {
public:
    CellSearch(const GridCells& cells, const ColumnVisibility& shown, const QString& text);
    bool Holds(QByteArrayView line) const;

private:
    bool RawHolds(QByteArrayView field) const;
    bool NameHolds(const QString& name) const { return name.contains(Text, Qt::CaseInsensitive); }

    const GridCells& Cells;
    ColumnVisibility Shown;
    QString Text;
    // Each byte's folded letter, as a small number; the text in those numbers,
    // empty when it holds a letter no byte has (then no raw cell can hold it).
    std::array<quint8, 256> Fold{};
    QByteArray Needle;
    bool NeedleInBytes = true;
    std::vector<bool> LevelHolds, TypeHolds;
    QHash<qint32, bool> SchoolHolds;
    bool NotInClassifierHolds = false;
    bool UnsetPaspHolds = false;
};

// Key of a record for the duplicate report: its DocumentKey with the institution.
QByteArray FullKey(const RecordFields& fields);
// KeyHash(FullKey(fields)), without making the key; `key` is the buffer it
// is written in, one for each thread of a fill.
quint32 FullKeyHash(const RecordFields& fields);
quint32 FullKeyHash(const RecordFields& fields, QByteArray& key);

// Name of a type code for a report line: the classifier's name, or the code itself.
QByteArray TypeNameForReport(const QStringList& docTypeNames, QByteArrayView typeCode);
// A line of a duplicate report: "<type>, серия: <series>, номер: <number>".
QByteArray DuplicateReportLine(const QStringList& docTypeNames, const RecordFields& fields);

// One thing the fill or the cleaning found in a record, for the window's list.
struct Problem {
    enum Kind { Duplicate, NoName, RecodedToNone, Cleaned };
    Kind What;
    qsizetype Record; // 0-based, in DiplomList
    QString Text;
};

struct FillReport {
    QString ErrorReportPath;             // "Error.txt" when it was kept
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

// Cleans the text fields of every record, then refills (logic of ErrorCheckClick).
FillReport ErrorCheck(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui);

// A list of up to `shown` items, then how many more there are.
QString ListSome(const QStringList& items, qsizetype total, qsizetype shown = 20);

} // namespace vedaris
