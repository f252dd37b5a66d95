#include "core/DuplicateReport.h"

#include "base/Cp1251.h"
#include "base/Hashing.h"
#include "base/TextFile.h"
#include "base/VedarisError.h"
#include "core/Classifiers.h"
#include "core/GridFill.h"
#include "core/OpenDocument.h"
#include "core/OutputTarget.h"
#include "core/RepeatedKeys.h"
#include "core/Record.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace vedaris {

QByteArray FullKey(const RecordFields& fields)
{
    return DocumentKey(fields[DocType], fields[Ser], fields[Num], fields[School]);
}

quint32 FullKeyHash(const RecordFields& fields, QByteArray& key)
{
    DocumentKeyInto(key, fields[DocType], fields[Ser], fields[Num], fields[School]);
    return KeyHash(key);
}

QByteArray TypeNameForReport(const QStringList& docTypeNames, QByteArrayView typeCode)
{
    const QString* name = NameAtCode(docTypeNames, typeCode);
    return name ? cp1251::Encode(*name, QString()) : typeCode.toByteArray();
}

QByteArray DuplicateReportLine(const QStringList& docTypeNames, const RecordFields& f)
{
    QByteArray line = TypeNameForReport(docTypeNames, f[DocType]);
    line.append(cp1251::Encode(u", серия: ", QString())).append(f[Ser]);
    line.append(cp1251::Encode(u", номер: ", QString())).append(f[Num]);
    return line;
}
namespace {

QByteArray KeyOf(const OpenDocument& doc, qsizetype record)
{
    return FullKey(SplitRecord(doc.DiplomList()[record]));
}

// Every record of each repeated key, the keys in the report's order.
void ListDuplicates(const OpenDocument& doc, const Classifiers& c, const std::vector<quint32>& hashes,
                    const QList<RepeatedKey>& repeats, FillReport& report)
{
    if (repeats.isEmpty())
        return;
    // The groups by hash, then by key among the few records of that hash.
    GrowingMap<quint32, std::vector<std::pair<QByteArray, qsizetype>>> group;
    for (qsizetype g = 0; g < repeats.size(); ++g)
        group[hashes[size_t(repeats[g].First)]].emplace_back(KeyOf(doc, repeats[g].First), g);
    // A bit for each hash of a group: most records are passed by it without a lookup.
    std::vector<bool> mayBe(size_t(1) << 24);
    const auto bitOf = [](quint32 h) { return size_t(h >> 8); };
    for (const auto& [hash, keys] : group)
        mayBe[bitOf(hash)] = true;
    std::vector<QList<qsizetype>> records(size_t(repeats.size()));
    for (qsizetype i = 0; i < qsizetype(hashes.size()); ++i) {
        if (!mayBe[bitOf(hashes[size_t(i)])])
            continue;
        const auto it = group.find(hashes[size_t(i)]);
        if (it == group.end())
            continue;
        const QByteArray key = KeyOf(doc, i);
        for (const auto& [groupKey, g] : it->second)
            if (groupKey == key)
                records[size_t(g)].append(i);
    }
    for (qsizetype g = 0; g < repeats.size(); ++g) {
        const QString text = u"Одинаковые серия и номер (записей: %1): %2"_s.arg(repeats[g].Count).arg(
            cp1251::Decode(DuplicateReportLine(c.DocTypeNames, SplitRecord(doc.DiplomList()[repeats[g].First]))));
        for (qsizetype record : records[size_t(g)])
            report.Add(Problem::Duplicate, record, text);
    }
}
} // namespace

void WriteDuplicateReport(const OpenDocument& doc, const Classifiers& c, const std::vector<quint32>& hashes,
                          FillReport& report)
{
    // The repeated keys in their fixed order: Windows-1251 case folding first,
    // then the exact bytes.
    const QList<RepeatedKey> repeats =
        FindRepeatedKeys(hashes, [&](qsizetype record) { return KeyOf(doc, record); });
    ListDuplicates(doc, c, hashes, repeats, report);

    const QString path = DuplicateReportPath();
    if (repeats.isEmpty()) {
        // A report left from an earlier check would name duplicates that are gone.
        QFile stale(path);
        if (stale.exists() && !stale.remove())
            throw VedarisError(FileErrorText(u"удалить устаревший"_s, path, SystemReason(stale.errorString())));
        return;
    }
    // The report is written where a link under its name leads: never over a register.
    if (const OutputTarget target = DuplicateReportTarget(GuardedFilesOf(doc.CurrentFileName())); !target.Refusal.isEmpty()) {
        report.ErrorReportRefusal = target.Refusal;
        return;
    }
    TextFileWriter out(path);
    out.WriteLine(cp1251::Encode(u"Обнаружены записи о документах с одинаковой серией и номером."_s, path));
    for (const RepeatedKey& r : repeats) {
        const RecordFields f = SplitRecord(doc.DiplomList()[r.First]);
        const QByteArray line = DuplicateReportLine(c.DocTypeNames, f);
        for (qsizetype k = 1; k < r.Count; ++k)
            out.WriteLine(line);
        report.DuplicateLines += r.Count - 1;
    }
    out.Commit();
    report.ErrorReportPath = path;
}

} // namespace vedaris
