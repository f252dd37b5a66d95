// A graduates list made into records: its headers matched, every row built
// and judged against a small document and the rest of the list. Each row is
// either a storable record line or refused with a message.
#include "FuzzSupport.h"

#include "base/CsvTable.h"
#include "core/Record.h"
#include "exchange/GraduatesImport.h"

#include <cstdlib>

using namespace Qt::StringLiterals;

// On one core: the key indexes would start a thread a core for every small list.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("VEDARIS_THREADS", "1", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vedaris;
    fuzz::World& world = fuzz::TheWorld();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::Expect([&] {
        const CsvTable table = ParseCsv(bytes, u"list.csv"_s);
        if (table.Rows.isEmpty())
            return;
        ImportPlan plan = PlanFor(table.Rows[0]);
        // The fields without a column get a value of the list's own second row, as a clerk might type.
        const QStringList second = table.Rows.value(1);
        for (int field = 0; field < FieldCount; ++field)
            plan.Fixed[size_t(field)] = second.value(field);
        const LineStore doc = LineStore::Of({QByteArray("1\x0f" "0\x0f" "0\x0f" "A\x0f" "B\x0f" "C\x0f" "2000\x0f"
                                                        "2005\x0f" "01.07.2005\x0f" "AB\x0f" "12345\x0f" "-\x0f"
                                                        "S\x0f" "Z\x0f" "3\x0f" "1")});
        QList<ImportRow> rows = BuildCandidates(table.Rows, plan, world.C);
        JudgeCandidates(doc, rows, world.C);
        for (const ImportRow& r : rows) {
            if (r.Accepted && (r.Line.isEmpty() || SplitRecord(r.Line).size() != FieldCount
                               || r.Line.count(char(0x0f)) != FieldCount - 1 || r.Line.contains('\r')
                               || r.Line.contains('\n')))
                abort();
            if (!r.Accepted && r.Message.isEmpty())
                abort();
            if (r.Row < 1 || r.Row >= table.Rows.size())
                abort();
        }
    });
    return 0;
}
