// A ".diplom" document: read, shown (the grid fill and its duplicate report)
// and cleaned as the save would clean it.
#include "FuzzSupport.h"

#include "core/DocumentFile.h"
#include "exchange/DocumentFormats.h"
#include "core/GridFill.h"
#include "core/OpenDocument.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::World& w = fuzz::TheWorld();
    const QString path = w.Input(data, size, u"input.diplom"_s);
    fuzz::QuietInteraction ui;
    fuzz::Expect([&] {
        vedaris::OpenDocument doc;
        if (vedaris::OpenDocumentFile(doc, w.C, ui, path))
            vedaris::ErrorCheck(doc, w.C, ui);
    });
    return 0;
}
