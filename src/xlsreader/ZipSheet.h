#pragma once

#include "base/CsvTable.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

// The first sheet of an Office Open XML workbook (.xlsx) or of an
// OpenDocument spreadsheet (.ods) as rows of text cells, for the helper
// process only: both are zip archives of XML parts, read through libzip and
// QXmlStreamReader part by part, never more than MaxTableFileBytes unpacked
// in all, so a zip bomb ends as a message.
namespace vedaris {

// Hands the next bytes of a part into `into` (at most `room`); 0 at its end.
using ChunkSource = std::function<qsizetype(char* into, qsizetype room)>;

// The cell styles of an .xlsx workbook: how each style shows a number.
struct XlsxStyles {
    enum Kind : quint8 { General, Date, Time, TimeNoSeconds, ZeroPadded };
    struct Style {
        Kind Shows = General;
        quint8 Width = 0; // digits of a ZeroPadded number ("0000000")
    };
    QList<Style> CellStyles; // by the index a cell's s="" gives
    bool Date1904 = false;
};

// The parts, each from its own source; `part` names it in a message.
// Each throws VedarisError naming `path` when its XML is broken or passes
// the limits of CsvTable.h.
QStringList ParseXlsxSharedStrings(const ChunkSource& source, const QString& path, const QString& part);
XlsxStyles ParseXlsxStyles(const ChunkSource& source, const QString& path, const QString& part);
TableRows ParseXlsxSheet(const ChunkSource& source, const QStringList& shared, const XlsxStyles& styles,
                         const QString& path, const QString& part);
TableRows ParseOdsContent(const ChunkSource& source, const QString& path, const QString& part);

// The whole workbook from its file; rows come trimmed as TrimTable does.
TableRows ReadXlsxInProcess(const QString& path);
TableRows ReadOdsInProcess(const QString& path);
// Either, as the archive's parts show: a list saved as .xlsx or .ods and
// named .xls by another program is read all the same.
TableRows ReadZipWorkbookInProcess(const QString& path);
bool IsZipFile(const QString& path);
// The same of a workbook's bytes already in memory; `name` is the file they stand for.
TableRows ReadXlsxInProcess(QByteArrayView bytes, const QString& name);
TableRows ReadOdsInProcess(QByteArrayView bytes, const QString& name);
TableRows ReadZipWorkbookInProcess(QByteArrayView bytes, const QString& name);

// The text of a number as a spreadsheet shows it without a format: whole
// numbers without a fraction ("12", not "12.0"), others with up to 15 digits.
QString SheetNumberText(double d);

} // namespace vedaris
