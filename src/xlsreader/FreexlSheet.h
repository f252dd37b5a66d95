#pragma once

#include "classifiers/SpecialtySpreadsheet.h"

// The direct FreeXL read of "MEKOspec.xls", for the helper process only: a
// damaged file may bring the calling process down.
namespace vedaris {

// Throws VedarisError naming the file when it cannot be read or claims more
// rows than a sheet can hold.
SpecSheet ReadSpecSpreadsheetInProcess(const QString& path);

} // namespace vedaris
