/*
 * Reads the first worksheet of an .xls book through FreeXL and turns its cells into text. Both
 * readers open the book with OpenFirstSheet, which checks it and gives the used range, and then
 * fetch cell by cell with CellText. Failures are thrown as VedarisError, and the handle is closed
 * as the exception unwinds.
 */
#include "xlsreader/FreexlSheet.h"

#include "base/TextFile.h"
#include "base/VedarisError.h"

#include <QDate>
#include <QFile>

#include <freexl.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

// FreeXL wants its handle closed even when opening failed.
class XlsHandle {
public:
    ~XlsHandle()
    {
        if (Handle)
            freexl_close(Handle);
    }
    const void* Handle = nullptr;
};

QString ReasonOf(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return u"файл не найден или недоступен для чтения"_s;
    case FREEXL_INSUFFICIENT_MEMORY:
        return u"недостаточно памяти"_s;
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return u"в книге нет ни одного листа"_s;
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
        return u"тексты книги записаны в неизвестной кодировке"_s;
    default:
        return u"файл повреждён или не является книгой Excel 97-2003 (.xls) (код FreeXL %1)"_s
            .arg(code);
    }
}

[[noreturn]] void Fail(const QString& path, const QString& reason)
{
    throw VedarisError(FileErrorText(u"прочитать"_s, path, reason));
}

// A number as its decimal text, the way the spreadsheet shows an unformatted
// number: whole numbers without a fraction, others with up to 15 digits.
QString NumberText(double d)
{
    // The bound keeps the cast within qint64 and the digits exact: 12.0 gives "12", while 0.1 +
    // 0.2 goes to the other branch and gives "0.3".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

// FreeXL gives a date as "yyyy-mm-dd" and a moment as "yyyy-mm-dd hh:mm:ss";
// a list holds dates as the program writes them.
QString DateText(const QString& iso)
{
    // The first ten characters are the date, so "2020-09-01 10:00:00" gives 01.09.2020 and loses
    // its time. A text that is no date comes back whole.
    const QDate date = QDate::fromString(iso.left(10), Qt::ISODate);
    return date.isValid() ? date.toString(u"dd.MM.yyyy"_s) : iso;
}

QString CellText(const void* xls, unsigned int row, unsigned short column, const QString& path,
                 bool listDates = false)
{
    FreeXL_CellValue cell;
    cell.type = FREEXL_CELL_NULL;
    const int rc = freexl_get_cell_value(xls, row, column, &cell);
    if (rc == FREEXL_ILLEGAL_CELL_ROW_COL)
        return QString(); // a column past the sheet's used range
    if (rc != FREEXL_OK)
        Fail(path, ReasonOf(rc));
    switch (cell.type) {
    case FREEXL_CELL_INT:
        return QString::number(cell.value.int_value);
    case FREEXL_CELL_DOUBLE:
        return NumberText(cell.value.double_value);
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
        // Without listDates a date falls through and keeps FreeXL's own text, as in the specialty
        // reader; the table reader asks for dd.mm.yyyy.
        if (listDates && cell.value.text_value)
            return DateText(QString::fromUtf8(cell.value.text_value));
        [[fallthrough]];
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_TIME:
        return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
    default:
        return QString();
    }
}

// The first worksheet opened, with its used range.
struct OpenedSheet {
    // Owned here, not in OpenFirstSheet, so the handle lives as long as the caller reads cells and
    // is closed even when the opening throws halfway.
    XlsHandle Xls;
    unsigned int Rows = 0;
    unsigned short Columns = 0;
};

void OpenFirstSheet(OpenedSheet& sheet, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    int rc = freexl_open(name.constData(), &sheet.Xls.Handle);
    if (rc != FREEXL_OK)
        Fail(path, ReasonOf(rc));

    unsigned int protection = 0;
    // Asked before the sheet is selected, so a protected book is reported as such and not by some
    // later error code.
    if (freexl_get_info(sheet.Xls.Handle, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK &&
        protection == FREEXL_BIFF_OBFUSCATED)
        Fail(path, u"книга защищена паролем"_s);

    // The dimensions and the cell values below refer to the active sheet, so this has to come
    // first.
    rc = freexl_select_active_worksheet(sheet.Xls.Handle, 0);
    if (rc != FREEXL_OK)
        Fail(path, ReasonOf(rc));
    rc = freexl_worksheet_dimensions(sheet.Xls.Handle, &sheet.Rows, &sheet.Columns);
    if (rc != FREEXL_OK)
        Fail(path, ReasonOf(rc));
    // The dimension comes from the file: a damaged one must not make the
    // reader append rows until memory runs out.
    if (sheet.Rows > MaxSheetRows)
        Fail(path, u"лист объявляет %1 строк, а в книге Excel 97-2003 их не больше %2; файл повреждён"_s
                       .arg(sheet.Rows)
                       .arg(MaxSheetRows));
}

} // namespace

SpecSheet ReadSpecSpreadsheetInProcess(const QString& path)
{
    OpenedSheet opened;
    OpenFirstSheet(opened, path);
    const unsigned int rows = opened.Rows;
    SpecSheet sheet;
    sheet.SpecRowCount = qint32(rows);
    sheet.SpecTable.reserve(rows);
    // Three columns are taken whatever the sheet's width: CellText gives an empty text for a
    // column past the used range.
    for (unsigned int r = 0; r < rows; ++r)
        sheet.SpecTable.append({CellText(opened.Xls.Handle, r, 0, path), CellText(opened.Xls.Handle, r, 1, path),
                                CellText(opened.Xls.Handle, r, 2, path)});
    return sheet;
}

TableRows ReadXlsTableInProcess(const QString& path)
{
    OpenedSheet opened;
    OpenFirstSheet(opened, path);
    // Checked before anything is reserved, and multiplied in 64 bits.
    if (qint64(opened.Rows) * opened.Columns > MaxTableCells)
        Fail(path, u"на листе больше %1 ячеек; это не список выпускников"_s.arg(MaxTableCells));
    TableRows rows;
    rows.reserve(opened.Rows);
    for (unsigned int r = 0; r < opened.Rows; ++r) {
        QStringList cells;
        cells.reserve(opened.Columns);
        for (unsigned short c = 0; c < opened.Columns; ++c)
            cells.append(CellText(opened.Xls.Handle, r, c, path, true));
        rows.append(std::move(cells));
    }
    // Done last, since the loop adds each declared row at its full width, empty cells included.
    TrimTable(rows);
    return rows;
}

} // namespace vedaris
