#include "core/GridFill.h"

#include "base/Cp1251.h"
#include "base/Hashing.h"
#include "base/InOrderRuns.h"
#include "base/UserInteraction.h"
#include "base/VedarisError.h"
#include "core/DuplicateReport.h"
#include "core/SchoolPeriods.h"
#include "core/Record.h"
#include "base/LineStore.h"
#include "base/Parse.h"
#include "core/OpenDocument.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vedaris {

void FillReport::Add(Problem::Kind kind, qsizetype record, const QString& text)
{
    if (++ProblemCount <= ProblemLimit)
        Problems.append({kind, record, text});
}

QString ListSome(const QStringList& items, qsizetype total, qsizetype shown)
{
    QStringList lines = items.mid(0, shown);
    if (total > lines.size())
        lines.append(u"... и ещё %1"_s.arg(total - lines.size()));
    return lines.join(u'\n');
}

namespace {

// What the fill asks of the classifiers for every record, answered once per
// code: a million records share a few dozen institutions and types.
class FillLookups {
public:
    struct School {
        bool Known = false; // SchoolList has the code
        int FromYear = 0;   // the years of its name's period
        int UntilYear = 0;
    };

    explicit FillLookups(const Classifiers& c) : C(c)
    {
        DuplicateType.reserve(c.DocTypeNames.size());
        for (const QString& name : c.DocTypeNames)
            DuplicateType.push_back(name.contains(u"Дубликат"_s));
    }

    const Classifiers& C;

    // The type index of a code text, or -1 when it is none.
    int TypeIndex(QByteArrayView code) const
    {
        const auto t = ParseInt(code);
        return t && *t >= 0 && *t < C.DocTypeNames.size() ? *t : -1;
    }
    bool IsDuplicateType(int type) const { return type >= 0 && DuplicateType[type]; }

    School SchoolOf(qint32 code)
    {
        // Records come in runs of one institution: most lookups are the last one.
        if (HasLast && LastCode == code)
            return Last;
        auto it = Schools.find(code);
        if (it == Schools.end()) {
            School s;
            if (const auto period = GetSchoolPeriod(C.SchoolList, code))
                s = {true, period->From.year(), period->Until.year()};
            it = Schools.emplace(code, s).first;
        }
        HasLast = true;
        LastCode = code;
        Last = it->second;
        return Last;
    }

private:
    std::vector<bool> DuplicateType;
    GrowingMap<qint32, School> Schools;
    bool HasLast = false;
    qint32 LastCode = 0;
    School Last;
};

// Re-codes one record's institution to the name in force at its issue date when
// its years fall outside the period of the name it carries. Returns the new code
// when the line was rewritten.
std::optional<qint32> Recode(const RecordFields& f, FillLookups& look, int type, qint32 school, bool& badDate)
{
    const int start = ParseInt(f[Start]).value_or(0);
    const int stop = ParseInt(f[Stop]).value_or(0);
    if (start < 1991 || stop < 1991)
        return std::nullopt;
    if (look.IsDuplicateType(type))
        return std::nullopt;
    const FillLookups::School period = look.SchoolOf(school);
    if (!period.Known || (stop >= period.FromYear && stop <= period.UntilYear))
        return std::nullopt;
    const QDate issued = ParseDate(f[Create]);
    if (!issued.isValid()) {
        badDate = true;
        return std::nullopt;
    }
    return SchoolCodeAtDate(look.C.SchoolList, school, issued);
}

} // namespace

FillReport DrawDiplomsList_dotDiplot(OpenDocument& doc, const Classifiers& c, UserInteraction& ui)
{
    FillReport report;
    const qsizetype n = doc.DiplomList().size();
    if (n == 0)
        return report;
    OpenDocument::Refill refill(doc);
    // The duplicate check's key of each record, as its hash: the keys
    // themselves are made again only for the few that share one.
    std::vector<quint32> hashes(static_cast<size_t>(n));
    qsizetype unshowable = 0;
    QList<Problem> later; // after the duplicates, which are known only at the end
    // Every core looks at a run of records; what they found is taken in
    // record order, so keys, lines and messages are as one pass would leave them.
    struct Found {
        QByteArray Recoded; // the line re-coded, when it was
        bool ToNone = false;
        QStringList Problems;
    };
    constexpr qsizetype Run = 4096;
    const size_t width = size_t(RunSlots());
    std::vector<std::vector<Found>> outs(width, std::vector<Found>(size_t(Run)));
    std::vector<FillLookups> looks(width, FillLookups(c));
    // Each slot makes its keys in a buffer of its own, owned here: a
    // thread_local one would be registered for its destructor on each
    // worker's first use, and the C library ends the program when that
    // registration finds no memory.
    std::vector<QByteArray> keys(width);
    // Read while the cores work, written only between their rounds; not a
    // copy, which the first re-coded line would have to duplicate whole.
    const LineStore& lines = doc.DiplomList();
    InOrderRuns(
        n, Run,
        [&](int slot, qsizetype from, qsizetype to) {
            FillLookups& look = looks[size_t(slot)];
            for (qsizetype i = from; i < to; ++i) {
                Found& out = outs[size_t(slot)][size_t(i - from)];
                out = Found();
                RecordFields f = SplitRecord(lines[i]);
                if (!NameAtCode(c.LevelNames, f[Level]))
                    out.Problems.append(u"уровень \"%1\""_s.arg(cp1251::Decode(f[Level])));
                const int type = look.TypeIndex(f[DocType]);
                if (type < 0)
                    out.Problems.append(u"тип документа \"%1\""_s.arg(cp1251::Decode(f[DocType])));
                const auto school = ParseInt(f[School]);
                if (!school || !look.SchoolOf(*school).Known)
                    out.Problems.append(u"учебное заведение \"%1\""_s.arg(cp1251::Decode(f[School])));
                if (school) {
                    bool badDate = false;
                    if (const auto recoded = Recode(f, look, type, *school, badDate)) {
                        const QByteArray code = QByteArray::number(*recoded);
                        f[School] = code;
                        out.Recoded = JoinRecord(f);
                        f = SplitRecord(out.Recoded);
                        out.ToNone = *recoded == -1;
                    }
                    if (badDate)
                        out.Problems.append(u"дата вручения \"%1\""_s.arg(cp1251::Decode(f[Create])));
                }
                hashes[size_t(i)] = FullKeyHash(f, keys[size_t(slot)]);
            }
        },
        [&](int slot, qsizetype from, qsizetype to) {
            for (qsizetype i = from; i < to; ++i) {
                Found& out = outs[size_t(slot)][size_t(i - from)];
                if (!out.Recoded.isNull()) {
                    doc.SetRecord(i, out.Recoded); // re-coding does not set Modified
                    if (out.ToNone) {
                        report.RecodedToNone.append(i);
                        later.append({Problem::RecodedToNone, i,
                                      u"Код учебного заведения заменен на -1: на дату вручения у него не было наименования"_s});
                    }
                }
                if (!out.Problems.isEmpty()) {
                    if (++unshowable <= 20)
                        report.Unshowable.append(u"запись %1: %2"_s.arg(RecordName(doc.DiplomList()[i], i), out.Problems.join(u", "_s)));
                    later.append({Problem::NoName, i, u"Нет в классификаторе или не число или дата: "_s
                                                          + out.Problems.join(u", "_s)});
                }
            }
            ui.SetProgressOf(to, n);
        });

    doc.CompactRecords();

    // A report that cannot be written (a read-only current folder) is told,
    // but never keeps the document from being shown or saved.
    try {
        WriteDuplicateReport(doc, c, hashes, report);
    } catch (const VedarisError& e) {
        ui.ShowError(u"Отчет о дубликатах не записан. "_s + e.message());
    }
    if (!report.ErrorReportRefusal.isEmpty())
        ui.ShowError(report.ErrorReportRefusal);
    for (const Problem& p : later)
        report.Add(p.What, p.Record, p.Text);
    if (!report.ErrorReportPath.isEmpty())
        ui.ShellOpen(report.ErrorReportPath);
    if (unshowable > 0)
        ui.ShowMessage(u"Записи, которые нельзя показать полностью (нет такого кода в классификаторе "
                                      "или поле не является числом или датой); они сохраняются как есть:\n"_s
                       + ListSome(report.Unshowable, unshowable));
    if (!report.RecodedToNone.isEmpty()) {
        QStringList items;
        for (qsizetype k = 0; k < std::min<qsizetype>(20, report.RecodedToNone.size()); ++k)
            items.append(u"запись "_s + RecordName(doc.DiplomList()[report.RecodedToNone[k]], report.RecodedToNone[k]));
        ui.ShowMessage(u"На дату вручения у учебного заведения не было наименования в классификаторе; "
                                      "код учебного заведения заменен на -1:\n"_s
                       + ListSome(items, report.RecodedToNone.size()));
    }
    return report;
}

} // namespace vedaris
