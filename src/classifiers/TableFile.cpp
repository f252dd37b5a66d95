#include "classifiers/TableFile.h"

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

void AppendNumber(QByteArray& out, quint32 n)
{
    char bytes[4];
    qToLittleEndian(n, bytes);
    out.append(bytes, 4);
}

QByteArray ReadCsvBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Fail(path, SystemReason(file.errorString()));
    if (file.size() > MaxTableFileBytes)
        Fail(path, u"файл больше 256 МБ; это не список"_s);
    QByteArray bytes = file.read(MaxTableFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        Fail(path, SystemReason(file.errorString()));
    return bytes;
}

} // namespace

QByteArray PackTable(const TableRows& rows)
{
    QByteArray out = Magic;
    AppendNumber(out, quint32(rows.size()));
    for (const QStringList& row : rows) {
        AppendNumber(out, quint32(row.size()));
        for (const QString& cell : row) {
            const QByteArray utf8 = cell.toUtf8();
            AppendNumber(out, quint32(utf8.size()));
            out.append(utf8);
        }
    }
    return out;
}

TableRows UnpackTable(const QByteArray& bytes, const QString& path)
{
    const auto broken = [&] { Fail(path, u"программа чтения книги вернула неполные данные"_s); };
    if (!bytes.startsWith(Magic))
        broken();
    qsizetype pos = Magic.size();
    const auto number = [&]() -> quint32 {
        if (bytes.size() - pos < 4)
            broken();
        const quint32 n = qFromLittleEndian<quint32>(bytes.constData() + pos);
        pos += 4;
        return n;
    };
    const quint32 count = number();
    // Every row takes at least its four bytes of count, every cell four of size.
    if (count > MaxTableRows || count > (bytes.size() - pos) / 4)
        broken();
    TableRows rows;
    rows.reserve(count);
    qsizetype cellsSoFar = 0;
    for (quint32 r = 0; r < count; ++r) {
        const quint32 cells = number();
        if (cells > MaxTableColumns || cells > (bytes.size() - pos) / 4)
            broken();
        cellsSoFar += cells;
        if (cellsSoFar > MaxTableCells)
            broken();
        QStringList row;
        row.reserve(cells);
        for (quint32 c = 0; c < cells; ++c) {
            const quint32 size = number();
            if (size > bytes.size() - pos)
                broken();
            row.append(QString::fromUtf8(bytes.constData() + pos, size));
            pos += size;
        }
        rows.append(std::move(row));
    }
    if (pos != bytes.size())
        broken();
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
