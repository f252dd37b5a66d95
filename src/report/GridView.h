#pragma once

#include "core/OpenDocument.h"

#include <vector>

// What of the register a print or a spreadsheet holds: the grid's columns in
// the order they are shown and its records in the order of its rows.
namespace vedaris {

struct GridView {
    std::vector<int> Columns; // grid columns, in the order shown
    std::vector<int> Records; // DiplomList positions, in the order of the rows

    // Every column, the records in file order.
    static GridView WholeDocument(const OpenDocument& doc);
};

// What the print and the sheet say when every column of the grid is hidden.
QString NoColumnsShownText();

// "name.ext" beside the document, for an export that is given no name.
QString BesideDocument(const QString& document, const QString& extension);

} // namespace vedaris
