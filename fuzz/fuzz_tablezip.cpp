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
    const QString xlsx = w.Input(data, size, u"input.xlsx"_s);
    fuzz::Expect([&] { ReadXlsxInProcess(xlsx); });
    const QString ods = w.Input(data, size, u"input.ods"_s);
    fuzz::Expect([&] { ReadOdsInProcess(ods); });
    fuzz::Expect([&] { ReadZipWorkbookInProcess(ods); });
    return 0;
}
