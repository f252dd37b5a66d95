// The XML parts of a workbook as the spreadsheet helper reads them: the
// input is taken as an .xlsx sheet, its shared strings and its styles, and as
// an .ods content part, each fed in small chunks so that every token may be
// cut at a chunk's end.
#include "FuzzSupport.h"

#include "xlsreader/ZipSheet.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

vedaris::ChunkSource Chunks(const uint8_t* data, size_t size, qsizetype& pos)
{
    pos = 0;
    return [data, size, &pos](char* into, qsizetype room) -> qsizetype {
        const qsizetype n = std::min<qsizetype>({room, qsizetype(size) - pos, 7 + pos % 13});
        std::copy(data + pos, data + pos + n, into);
        pos += n;
        return n;
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vedaris;
    fuzz::TheWorld();
    const QString path = u"list.xlsx"_s;
    const QString part = u"part.xml"_s;
    qsizetype pos = 0;
    const QStringList shared = {u"Фамилия"_s, QString(), u"0842633"_s};
    XlsxStyles styles;
    styles.CellStyles = {{}, {XlsxStyles::Date, 0}, {XlsxStyles::Time, 0}, {XlsxStyles::ZeroPadded, 7}};
    fuzz::Expect([&] { ParseXlsxSheet(Chunks(data, size, pos), shared, styles, path, part); });
    styles.Date1904 = true;
    fuzz::Expect([&] { ParseXlsxSheet(Chunks(data, size, pos), shared, styles, path, part); });
    fuzz::Expect([&] { ParseXlsxSharedStrings(Chunks(data, size, pos), path, part); });
    fuzz::Expect([&] { ParseXlsxStyles(Chunks(data, size, pos), path, part); });
    fuzz::Expect([&] { ParseOdsContent(Chunks(data, size, pos), path, part); });
    return 0;
}
