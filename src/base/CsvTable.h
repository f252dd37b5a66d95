#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// Tables of text cells as lists come from outside: a spreadsheet's first
// sheet or a comma-separated file, row by row.
namespace vedaris {

using TableRows = QList<QStringList>;

// What a list may hold: more is a damaged file or no list at all, and is
// refused before it can take the machine's memory.
inline constexpr qsizetype MaxTableCellChars = qsizetype(1) << 20; // one cell
inline constexpr qsizetype MaxTableCells = 5'000'000;              // the whole sheet
inline constexpr qsizetype MaxTableRows = 1'048'576;               // as many as a spreadsheet has
inline constexpr qsizetype MaxTableColumns = 16'384;
inline constexpr qint64 MaxTableFileBytes = qint64(256) << 20;     // read or unpacked

// Drops the empty cells at the end of every row and the empty rows at the end
// of the table: a spreadsheet pads them, a file's last line break leaves one.
void TrimTable(TableRows& rows);

enum class CsvEncoding { Utf8, Utf8Bom, Utf16, Windows1251 };

struct CsvTable {
    TableRows Rows;
    CsvEncoding Encoding = CsvEncoding::Utf8;
    QChar Separator = u';';
};

// Reads a comma-separated list: UTF-8 with or without its byte-order mark,
// UTF-16 with its mark, or else Windows-1251 (bytes that are not valid UTF-8);
// the separator is the one of ";", tab and "," found most often on the header
// line outside quotes (";" first on a tie, as Excel writes it in Russian),
// or the one a first line "sep=X" names, as Excel marks it;
// fields in double quotes may hold separators, line breaks and doubled quotes;
// lines end with CR LF, LF or CR. Rows come trimmed as TrimTable does.
// Throws VedarisError naming `path` (and the line) when the file is no list:
// a quote left open, a cell or a table past the limits above.
CsvTable ParseCsv(QByteArrayView bytes, const QString& path);

} // namespace vedaris
