#pragma once

#include "base/CsvTable.h"

#include <QByteArray>
#include <QString>

// A list the institution already keeps, read as rows of text cells whatever
// program wrote it. Comma-separated files are read here; workbooks (.xls,
// .xlsx, .ods) by the spreadsheet helper "vedaris-xls" in a process of its
// own, so that a damaged or hostile one ends only the helper.
namespace vedaris {

// The first sheet of a .xls, .xlsx or .ods workbook, or the rows of a .csv
// file (or .txt, as Excel saves "Unicode text"), chosen by the file's extension, as text cells: text as it stands,
// whole numbers without a fraction, dates as dd.mm.yyyy, trimmed as
// TrimTable does. Throws VedarisError with one Russian message naming the
// file when it cannot be read, is damaged, or is larger than a list can be.
TableRows ReadTableFile(const QString& path);

// The extensions ReadTableFile knows, for a file dialog's filter.
QString TableFileFilter();

// How the helper hands a sheet back on its standard output.
QByteArray PackTable(const TableRows& rows);
// Throws VedarisError naming the file when the bytes are not a whole table.
TableRows UnpackTable(const QByteArray& bytes, const QString& path);

} // namespace vedaris
