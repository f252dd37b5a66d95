// An exchange XML file as the data bank sends it. A file of the export's own
// layout is read directly; the general reader must give the same records and
// messages for the same bytes, or the harness stops.
#include "FuzzSupport.h"

#include "core/OpenDocument.h"
#include "exchange/XmlExchange.h"

#include <QBuffer>

namespace {

class Recording : public fuzz::QuietInteraction {
public:
    QStringList Messages;
    void ShowMessage(const QString& text) override { Messages.append(text); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::World& w = fuzz::TheWorld();
    const QString path = w.Input(data, size, QStringLiteral("input.xml"));
    Recording direct, general;
    vedaris::OpenDocument fromFile, fromBuffer;
    fromFile.CreateLists();
    fromBuffer.CreateLists();
    bool readFile = false, readBuffer = false;
    fuzz::Expect([&] { readFile = vedaris::ReadXmlFile(fromFile, w.C, direct, path); });
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    fuzz::Expect([&] { readBuffer = vedaris::ReadXmlDevice(fromBuffer, w.C, general, buffer, path); });
    if (readFile != readBuffer || fromFile.DiplomList() != fromBuffer.DiplomList() || direct.Messages != general.Messages)
        abort();
    return 0;
}
