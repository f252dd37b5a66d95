// One classifier file, chosen at build time: the level and type lists, the
// institutions, the attributes, the grid columns or the specialty list.
#include "FuzzSupport.h"

#include "classifiers/SpecialtyList.h"

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vedaris;
    fuzz::World& w = fuzz::TheWorld();
    const QString path = w.Scratch.filePath(QStringLiteral(VEDARIS_FUZZ_FILE));
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fuzz::Expect([&] {
#if defined(VEDARIS_FUZZ_ITEMS)
        ReadItemFile(bytes, path);
#elif defined(VEDARIS_FUZZ_SCHOOLS)
        const SchoolTable schools(ReadSchoolFile(bytes, path));
        schools.CodeOfName(u"Минский политехнический техникум"_s);
#elif defined(VEDARIS_FUZZ_ATTRIB)
        ReadAttribFile(bytes, path);
#elif defined(VEDARIS_FUZZ_COLUMNS)
        ReadColumnsFile(bytes, path);
#elif defined(VEDARIS_FUZZ_SPECFILE)
        for (const SpecRow& row : ReadSpecFile(bytes, path))
            ExpandGrades(row.Grades);
        SpecList list;
        list.LoadTempData(bytes, path);
#endif
    });
    return 0;
}
