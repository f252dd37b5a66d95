#pragma once

#include "core/Record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <utility>

// The grid's columns and what its cells show of a record.
namespace vedaris {

struct Classifiers;

// The 16 columns of the document grid, in their design order.
struct GridColumnInfo {
    const char* ObjectName;
    const char16_t* Caption;
    const char16_t* OptionCaption; // the check box of the column dialog
};
extern const std::array<GridColumnInfo, 16> GridColumns;

// Grid column -> record field for the columns that show a field as it stands.
constexpr Field ColumnField[16] = {RegNum, Level, DocType, F, I, O, Start, Stop, Create, Ser, Num, Pasp, Spec, Spz, Kw, School};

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

} // namespace vedaris
