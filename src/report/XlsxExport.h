#pragma once

#include "core/Classifiers.h"
#include "core/OpenDocument.h"
#include "report/GridView.h"

namespace vedaris {

class UserInteraction;

// A sheet holds 1 048 576 rows: the header and this many records.
inline constexpr qsizetype XlsxRowsPerSheet = 1048575;

// Writes the records of `view` as an Excel workbook: a bold, frozen header
// row, issue dates as date cells (dd.mm.yyyy), every other cell as the text
// the grid shows (so numbers keep their leading zeros), columns fitted; a
// register longer than a sheet goes on in "Реестр (2)" and so on. Rows are
// written as they come, so a million records take little memory. The file
// appears only once complete; throws VedarisError when it cannot be written.
void WriteXlsx(const QString& path, const OpenDocument& doc, const Classifiers& classifiers, const GridView& view,
               UserInteraction& ui, qsizetype rowsPerSheet = XlsxRowsPerSheet);

} // namespace vedaris
