/*
 * Reads a list file into rows of text cells, choosing the way by the lower-cased extension.
 * Comma-separated text is read in this process and handed to ParseCsv; a workbook goes to the
 * helper process, whose output UnpackTable turns back into rows. PackTable and UnpackTable are the
 * two ends of one format and must change together: the magic, the row count, then for every row
 * its cell count and its cells. Failures found here end in a VedarisError naming the file.
 */
#include "classifiers/TableFile.h"

#include "classifiers/HelperWire.h"

#include "base/TextFile.h"
#include "base/VedarisError.h"
#include "classifiers/SpecialtySpreadsheet.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace vedaris {

namespace {

const QByteArray Magic = QByteArrayLiteral("VTAB1\n");

[[noreturn]] void Fail(const QString& path, const QString& reason)
{
    throw VedarisError(FileErrorText(u"прочитать"_s, path, reason));
}

QByteArray ReadCsvBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(path, SystemReason(file.errorString()));
    if (file.size() > MaxTableFileBytes)
        Fail(path, u"файл больше 256 МБ; это не список"_s);
    // Asking for one byte over the limit keeps memory bounded even when the file yields more than
    // size() reported.
    QByteArray bytes = file.read(MaxTableFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        Fail(path, SystemReason(file.errorString()));
    return bytes;
}

} // namespace

QByteArray PackTable(const TableRows& rows)
{
    QByteArray out = Magic;
    wire::AppendNumber(out, quint32(rows.size()));
    for (const QStringList& row : rows) {
        wire::AppendNumber(out, quint32(row.size()));
        for (const QString& cell : row)
            wire::AppendText(out, cell);
    }
    return out;
}

TableRows UnpackTable(const QByteArray& bytes, const QString& path)
{
    wire::Unpacker in(bytes, Magic, path);
    // With 40 bytes left after it, a count of 11 rows is refused before reserve() can allocate for
    // it, since 11 > 40 / 4.
    const quint32 count = in.Number();
    // Every row takes at least its four bytes of count, every cell four of size.
    if (count > MaxTableRows || count > in.Left() / 4)
        in.Broken();
    TableRows rows;
    rows.reserve(count);
    qsizetype cellsSoFar = 0;
    for (quint32 r = 0; r < count; ++r) {
        const quint32 cells = in.Number();
        if (cells > MaxTableColumns || cells > in.Left() / 4)
            in.Broken();
        // Summed over the rows, because rows that each keep to the column limit can still exceed
        // the table's limit together.
        cellsSoFar += cells;
        if (cellsSoFar > MaxTableCells)
            in.Broken();
        QStringList row;
        row.reserve(cells);
        for (quint32 c = 0; c < cells; ++c)
            row.append(in.Text());
        rows.append(std::move(row));
    }
    if (!in.AtEnd())
        in.Broken();
    return rows;
}

TableRows ReadTableFile(const QString& path)
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"csv" || extension == u"txt")
        return ParseCsv(ReadCsvBytes(path), path).Rows;
    if (extension == u"xls" || extension == u"xlsx" || extension == u"ods") {
        if (!QFileInfo::exists(path))
            Fail(path, u"файл не найден"_s);
        return UnpackTable(RunSpreadsheetHelper({u"--table"_s, path}, path), path);
    }
    Fail(path, u"списки читаются из файлов .xlsx, .xls, .ods и .csv, а у этого файла расширение \"%1\""_s
                   .arg(QFileInfo(path).suffix()));
}

QString TableFileFilter()
{
    return u"Списки (*.xlsx *.xls *.ods *.csv *.txt)"_s;
}

} // namespace vedaris
