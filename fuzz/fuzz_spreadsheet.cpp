// The reference spreadsheet: read through the helper process, whose crash or
// hang must come back as a refusal, and the helper's packed answer itself.
#include "FuzzSupport.h"

#include "classifiers/SpecialtySpreadsheet.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vedaris;
    fuzz::World& w = fuzz::TheWorld();
    static const bool helperSet = (SetSpreadsheetReader({QStringLiteral(VEDARIS_XLS_READER), 10000}), true);
    (void)helperSet;
    const QString path = w.Input(data, size, u"input.xls"_s);
    fuzz::Expect([&] { ReadSpecSpreadsheet(path); });
    fuzz::Expect([&] { UnpackSpecSheet(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), path); });
    return 0;
}
