// A comma-separated graduates list: encodings, separators, quoting.
#include "FuzzSupport.h"

#include "base/CsvTable.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vedaris;
    fuzz::TheWorld();
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::Expect([&] {
        const CsvTable table = ParseCsv(bytes, u"list.csv"_s);
        // Every row is trimmed: no empty cell ends it, no empty row ends the table.
        for (const QStringList& row : table.Rows)
            if (!row.isEmpty() && row.constLast().isEmpty())
                abort();
        if (!table.Rows.isEmpty() && table.Rows.constLast().isEmpty())
            abort();
    });
    return 0;
}
