#include "xlsreader/FreexlSheet.h"

#include "base/TextFile.h"
#include "base/VedarisError.h"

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
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

QString CellText(const void* xls, unsigned int row, unsigned short column, const QString& path)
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
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return cell.value.text_value ? QString::fromUtf8(cell.value.text_value) : QString();
    default:
        return QString();
    }
}

} // namespace

SpecSheet ReadSpecSpreadsheetInProcess(const QString& path)
{
    XlsHandle xls;
    const QByteArray name = QFile::encodeName(path);
    int rc = freexl_open(name.constData(), &xls.Handle);
    if (rc != FREEXL_OK)
        Fail(path, ReasonOf(rc));

    unsigned int protection = 0;
    if (freexl_get_info(xls.Handle, FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK &&
        protection == FREEXL_BIFF_OBFUSCATED)
        Fail(path, u"книга защищена паролем"_s);

    rc = freexl_select_active_worksheet(xls.Handle, 0);
    if (rc != FREEXL_OK)
        Fail(path, ReasonOf(rc));
    unsigned int rows = 0;
    unsigned short columns = 0;
    rc = freexl_worksheet_dimensions(xls.Handle, &rows, &columns);
    if (rc != FREEXL_OK)
        Fail(path, ReasonOf(rc));
    // The dimension comes from the file: a damaged one must not make the
    // reader append rows until memory runs out.
    if (rows > MaxSheetRows)
        Fail(path, u"лист объявляет %1 строк, а в книге Excel 97-2003 их не больше %2; файл повреждён"_s
                       .arg(rows)
                       .arg(MaxSheetRows));

    SpecSheet sheet;
    sheet.SpecRowCount = qint32(rows);
    sheet.SpecTable.reserve(rows);
    for (unsigned int r = 0; r < rows; ++r)
        sheet.SpecTable.append({CellText(xls.Handle, r, 0, path), CellText(xls.Handle, r, 1, path),
                                CellText(xls.Handle, r, 2, path)});
    return sheet;
}

} // namespace vedaris
