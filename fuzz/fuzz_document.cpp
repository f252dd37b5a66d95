// A ".diplom" document: read, shown (the grid fill and its duplicate report,
// then every row as `show` writes it), every record judged as the record
// editor would, exported, and cleaned as the save would clean it.
#include "FuzzSupport.h"

#include "core/DocumentFile.h"
#include "core/Cleaning.h"
#include "core/GridCells.h"
#include "core/GridFill.h"
#include "core/OpenDocument.h"
#include "core/Record.h"
#include "core/RecordCheck.h"
#include "exchange/DocumentKinds.h"
#include "exchange/XmlExchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::World& w = fuzz::TheWorld();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::QuietInteraction ui;
    fuzz::Expect([&] {
        vedaris::OpenDocument doc;
        if (!vedaris::OpenDiplomBytes(doc, w.C, ui, w.Scratch.filePath(QStringLiteral("input.diplom")), bytes))
            return;
        const vedaris::GridCells cells(w.C);
        QByteArray shown;
        for (QByteArrayView line : doc.DiplomList())
            cells.AppendRowUtf8(shown, vedaris::SplitRecord(line));
        const vedaris::DocumentKeyIndex list({&doc.DiplomList()});
        vedaris::CheckRecords(w.C, list);
        if (list.size() > 0)
            vedaris::JudgeRecord(w.C, list.Record(list.size() - 1), vedaris::LookupIn(list));
        vedaris::ExportToXml(doc, w.C, ui);
        vedaris::ErrorCheck(doc, w.C, ui);
    });
    return 0;
}
