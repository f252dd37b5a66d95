// An exchange XML file as the data bank sends it. A file of the export's own
// layout is read directly; the general reader must give the same records and
// messages for the same bytes, also when the file comes a few bytes a read,
// or the harness stops.
#include "FuzzSupport.h"

#include "core/OpenDocument.h"
#include "exchange/XmlExchange.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>

namespace {

class Recording : public fuzz::QuietInteraction {
public:
    QStringList Messages;
    void ShowMessage(const QString& text) override { Messages.append(text); }
};

// A file that gives a few bytes a read: the direct reader's records then
// end anywhere, in the middle of a value, an entity or a tag.
class Trickling : public QFile {
public:
    Trickling(const QString& path, qint64 piece) : QFile(path), Piece(piece) {}

protected:
    qint64 readData(char* data, qint64 max) override { return QFile::readData(data, std::min(max, Piece)); }

private:
    qint64 Piece;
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
    Recording pieces;
    vedaris::OpenDocument fromPieces;
    fromPieces.CreateLists();
    bool readPieces = false;
    Trickling trickling(path, size > 0 ? 1 + data[size - 1] % 16 : 1);
    if (!trickling.open(QIODevice::ReadOnly))
        abort();
    fuzz::Expect([&] { readPieces = vedaris::ReadXmlDevice(fromPieces, w.C, pieces, trickling, path); });
    if (readPieces != readBuffer || fromPieces.DiplomList() != fromBuffer.DiplomList() || pieces.Messages != general.Messages)
        abort();
    return 0;
}
