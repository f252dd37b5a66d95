#pragma once

#include "base/CsvTable.h"
#include "classifiers/SpecialtySpreadsheet.h"

// The direct FreeXL read of "MEKOspec.xls", for the helper process only: a
// damaged file may bring the calling process down.
namespace vedaris {

// Throws VedarisError naming the file when it cannot be read or claims more
// rows than a sheet can hold.
SpecSheet ReadSpecSpreadsheetInProcess(const QString& path);

// Every used cell of the first worksheet, dates as dd.mm.yyyy, trimmed as
// TrimTable does.
TableRows ReadXlsTableInProcess(const QString& path);

} // namespace vedaris
