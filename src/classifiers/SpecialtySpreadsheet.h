#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The reference spreadsheet of specialties "MEKOspec.xls". Its BIFF file is
// read by FreeXL, which is not safe on damaged files (it can crash, overrun
// its buffers or hang), so the program never reads it in its own process: a
// small helper, "vedaris-xls", reads the sheet and hands the cells back.
namespace vedaris {

// Columns A to C of one row: code, specialty name, qualification.
struct SpecSheetRow {
    QString Code;
    QString Name;
    QString Qualification;
};

struct SpecSheet {
    // The row of the first worksheet's last used cell; 0 for an empty sheet.
    qint32 SpecRowCount = 0;
    // Rows 1 to SpecRowCount (index 0 is row 1), cells as their texts.
    QList<SpecSheetRow> SpecTable;

    // How many rows, from the first, the editor consults: all but the last
    // used row, yet row 1 when it is the only one.
    qsizetype ConsultedRows() const;
};

// An ".xls" sheet holds at most this many rows; a larger dimension is damage.
inline constexpr unsigned int MaxSheetRows = 65536;

// Reads cells A1 to C<last used row> of the first worksheet through the
// helper. A text cell gives its text, an empty cell the empty text, a number
// its decimal form ("12", not "12.0"). Throws VedarisError naming the file
// when it cannot be read, also when the helper crashes or runs out of time.
SpecSheet ReadSpecSpreadsheet(const QString& path);

// The helper program and the time it is given. By default "vedaris-xls" of
// this installation and 30 seconds; tests point elsewhere.
struct SpreadsheetReader {
    QString Program;
    int TimeoutMs = 30000;
};
SpreadsheetReader DefaultSpreadsheetReader();
void SetSpreadsheetReader(const SpreadsheetReader& reader);

// Runs the helper with `arguments` and gives what it wrote on standard output.
// Throws VedarisError naming `path` when it cannot start, crashes, runs out of
// time, writes too much or says it failed (its own message then).
QByteArray RunSpreadsheetHelper(const QStringList& arguments, const QString& path);

// How the helper hands the sheet back on its standard output.
QByteArray PackSpecSheet(const SpecSheet& sheet);
// Throws VedarisError naming the file when the bytes are not a whole sheet.
SpecSheet UnpackSpecSheet(const QByteArray& bytes, const QString& path);

} // namespace vedaris
