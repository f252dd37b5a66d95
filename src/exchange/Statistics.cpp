/*
 * Counts a document's records in a tree four levels deep (type, institution, year, specialty) and
 * then prints that tree as a signed-off text form. The command function checks the output path
 * first and only then runs the report, which fills the tree in one pass over the records and walks
 * it in a second. Keys stay in the bytes of the records, while type and institution names come
 * from the classifier. Years are sorted at print time; the other levels keep the order in which
 * they were first met.
 */
#include "exchange/Statistics.h"

#include "base/Cp1251.h"
#include "core/OutputTarget.h"
#include "core/Record.h"
#include "base/TextFile.h"
#include "base/UserInteraction.h"
#include "base/Parse.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace vedaris {
namespace {

// Ends the nesting: an entry of the deepest level has nothing below it to count.
struct NoChildren {};

// One level of the count tree: entries in the order their key first occurs.
template <typename Child>
struct CountLevel {
    struct Entry {
        QByteArray Key;
        qsizetype Count = 0;
        Child Next;
    };
    std::vector<Entry> Entries;
    // Views into the entries' keys; a QByteArray keeps its data where it is when moved.
    std::unordered_map<std::string_view, size_t> Index;

    // Counts one occurrence of `key` and returns the level below it, so chained calls walk one
    // record down the tree. The reference holds only until the next new key on this level, which
    // may move the entries.
    Child& Add(QByteArrayView key)
    {
        const std::string_view k(key.data(), size_t(key.size()));
        auto it = Index.find(k);
        if (it == Index.end()) {
            Entries.push_back({key.toByteArray(), 0, {}});
            const QByteArray& stored = Entries.back().Key;
            // The view must be of the stored copy, since the caller's bytes need to last only for
            // this call.
            it = Index.emplace(std::string_view(stored.constData(), size_t(stored.size())), Entries.size() - 1).first;
        }
        Entry& e = Entries[it->second];
        ++e.Count;
        return e.Next;
    }
};

using CodeNameRec = CountLevel<NoChildren>;    // specialties
using YearArr = CountLevel<CodeNameRec>;       // years of completion
using StatArray = CountLevel<YearArr>;         // institutions
using DipTypesArray = CountLevel<StatArray>;   // document types

// Lines are joined as bytes with record fields, so text has to be in Windows-1251 before it is
// added.
QByteArray W(const QString& text) { return cp1251::Encode(text, QString()); }
QByteArray N(qsizetype n) { return QByteArray::number(n); }

} // namespace

QString StatisticReportPath(const OpenDocument& doc)
{
    return StatisticReportPathOf(doc.CurrentFileName());
}

QString StatisticReportPathOf(const QString& documentPath)
{
    return QDir::current().absoluteFilePath(u'_' + QFileInfo(documentPath).fileName() + u".txt"_s);
}

// Counting finishes before any line is written, because each heading carries a total known only
// after the last record.
QString StatisticReport(const OpenDocument& doc, const Classifiers& c, UserInteraction& ui, const QDateTime& now)
{
    // A type code that names no type, or a school code that is no number, is
    // counted under the empty type name or "Нет в классификаторе." like any other.
    QList<QByteArray> typeNames;
    for (const QString& name : c.DocTypeNames)
        typeNames.append(W(name));
    const QByteArray noType;

    DipTypesArray types;
    const qsizetype n = doc.DiplomList().size();
    for (qsizetype a = 0; a < n; ++a) {
        const RecordFields f = SplitRecord(doc.DiplomList()[a]);
        const auto code = ParseInt(f[DocType]);
        // The key is the name, not the code, so types that share a name are counted as one entry.
        const QByteArray& typeName = code && *code >= 0 && *code < typeNames.size() ? typeNames[*code] : noType;
        // The year is the first four bytes of the field; a shorter value such as "98" is kept
        // whole, as first() must not be asked for more than there is. Institutions are keyed by
        // the code's text and named only when printed.
        types.Add(typeName).Add(f[School]).Add(f[Stop].first(std::min<qsizetype>(4, f[Stop].size()))).Add(f[Spec]);
        ui.SetProgressOf(a, n);
    }

    const QString path = StatisticReportPath(doc);
    TextFileWriter out(path);
    out.WriteLine(W(u"                  ТОРВИ-ЛАМНЕ"_s));
    out.WriteLine(W(u"БАНК ДАННЫХ \"ОРВЕЛИНА\""_s));
    out.WriteLine("");
    out.WriteLine(QString(u"Количественные характеристики файла \""_s + QDir::toNativeSeparators(doc.CurrentFileName()) + u'"'),
                  u"Отчет \"%1\""_s.arg(QDir::toNativeSeparators(path)));
    out.WriteLine("");
    out.WriteLine(W(u"Всего записей: "_s) + N(n));
    out.WriteLine(W(u"Всего типов документов: "_s) + N(qsizetype(types.Entries.size())));
    out.WriteLine("");
    qsizetype t = 0;
    for (auto& type : types.Entries) {
        out.WriteLine("  #" + N(++t) + " \"" + type.Key + W(u"\" всего учебных заведений: "_s) + N(qsizetype(type.Next.Entries.size())));
        qsizetype s = 0;
        for (auto& school : type.Next.Entries) {
            const auto schoolCode = ParseInt(school.Key);
            const QString name = schoolCode ? SchoolNameOf(c.SchoolList, *schoolCode) : NotInClassifierText;
            out.WriteLine("     #" + N(++s) + " \"" + W(name) + W(u"\" всего документов - "_s) + N(school.Count));
            auto& years = school.Next.Entries;
            // Sorting moves entries away from the positions Index holds, so nothing may be added
            // to this level afterwards. Keys compare as bytes, which puts four-digit years in time
            // order and an empty year first.
            std::stable_sort(years.begin(), years.end(), [](const auto& x, const auto& y) { return x.Key < y.Key; });
            for (const auto& year : years) {
                out.WriteLine(QByteArray(11, ' ') + year.Key + W(u" год: всего документов - "_s) + N(year.Count));
                qsizetype p = 0;
                for (const auto& spec : year.Next.Entries)
                    out.WriteLine(QByteArray(15, ' ') + N(++p) + ") \"" + spec.Key + W(u"\", кол-во документов - "_s) + N(spec.Count));
            }
        }
    }
    out.WriteLine("");
    out.WriteLine("");
    out.WriteLine("");
    out.WriteLine(W(u"Исполнитель                ________________        ________________________"_s));
    out.WriteLine("");
    out.WriteLine(W(u"Руководитель организации   ________________        ________________________"_s));
    out.WriteLine("");
    const QDate d = now.date();
    const QTime tm = now.time();
    // Numbers are not padded: 5 March 2024, 9:07 is written as "5.3.2024  9:7".
    out.WriteLine(W(u"Дата составления отчета: "_s) + N(d.day()) + '.' + N(d.month()) + '.' + N(d.year()) + "  "
                  + N(tm.hour()) + ':' + N(tm.minute()));
    out.WriteLine(W(u"Контактный телефон исполнителя: ______________"_s));
    out.WriteLine(W(u"Электронная почта: _________________"_s));
    // The file has to be complete before it is handed over for opening.
    out.Commit();
    ui.ShellOpen(path);
    return path;
}

QString StatisticsCommand(const OpenDocument& doc, const Classifiers& c, UserInteraction& ui, const QDateTime& now)
{
    // The path checked here and the one written later both depend on the current folder, so it
    // must not change in between.
    const OutputTarget target = CheckOutputTarget(StatisticReportPath(doc), GuardedFilesOf(doc.CurrentFileName()),
                                                  OutputKind::Statistics);
    if (!target.Refusal.isEmpty()) {
        ui.ShowMessage(target.Refusal);
        return QString();
    }
    WaitWindow wait(ui, u"Сбор информации о документах"_s);
    return StatisticReport(doc, c, ui, now);
}

} // namespace vedaris
