// A legacy ".kmFL" file, read and converted (institutions reconciled).
#include "FuzzSupport.h"

#include "core/OpenDocument.h"
#include "exchange/LegacyFile.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::World& w = fuzz::TheWorld();
    const QString path = w.Input(data, size, u"input.kmFL"_s);
    fuzz::QuietInteraction ui;
    fuzz::Expect([&] {
        vedaris::OpenDocument doc;
        vedaris::ImportLegacyDocument(doc, w.C, ui, path);
    });
    return 0;
}
