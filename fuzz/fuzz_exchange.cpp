// An exchange XML file as the data bank sends it.
#include "FuzzSupport.h"

#include "core/OpenDocument.h"
#include "exchange/XmlExchange.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::World& w = fuzz::TheWorld();
    const QString path = w.Input(data, size, u"input.xml"_s);
    fuzz::QuietInteraction ui;
    fuzz::Expect([&] {
        vedaris::OpenDocument doc;
        doc.CreateLists();
        vedaris::ReadXmlFile(doc, w.C, ui, path);
    });
    return 0;
}
