// A legacy ".kmFL" file, read and converted (institutions reconciled).
#include "FuzzSupport.h"

#include "core/OpenDocument.h"
#include "exchange/LegacyFile.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::World& w = fuzz::TheWorld();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::QuietInteraction ui;
    // Only a VedarisError passes as a refusal here; another exception type escapes the harness and
    // ends the run.
    fuzz::Expect([&] {
        vedaris::OpenDocument doc;
        // filePath only composes a name; this harness writes no file there and hands over the
        // bytes from memory.
        vedaris::ImportLegacyBytes(doc, w.C, ui, w.Scratch.filePath(u"input.kmFL"_s), bytes);
    });
    return 0;
}
