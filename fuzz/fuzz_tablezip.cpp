// A whole .xlsx or .ods file through the spreadsheet helper's reading code,
// in this process so that the sanitizers watch it: the zip, the package's
// relationships, the workbook and its parts.
#include "FuzzSupport.h"

#include "xlsreader/ZipSheet.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vedaris;
    fuzz::World& w = fuzz::TheWorld();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::Expect([&] { ReadXlsxInProcess(bytes, w.Scratch.filePath(u"input.xlsx"_s)); });
    const QString ods = w.Scratch.filePath(u"input.ods"_s);
    fuzz::Expect([&] { ReadOdsInProcess(bytes, ods); });
    fuzz::Expect([&] { ReadZipWorkbookInProcess(bytes, ods); });
    return 0;
}
