#pragma once

#include <QList>
#include <QString>

// The reference spreadsheet of specialties "MEKOspec.xls", read directly from
// its BIFF file: no spreadsheet program is needed.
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

// Reads cells A1 to C<last used row> of the first worksheet. A text cell gives
// its text, an empty cell the empty text, a number its decimal form ("12", not
// "12.0"). Throws VedarisError naming the file when it cannot be read.
SpecSheet ReadSpecSpreadsheet(const QString& path);

} // namespace vedaris
