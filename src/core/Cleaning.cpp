#include "core/Cleaning.h"

#include "base/Cp1251.h"
#include "base/InOrderRuns.h"
#include "base/UserInteraction.h"
#include "core/GridCells.h"
#include "core/GridFill.h"
#include "core/OpenDocument.h"
#include "core/Record.h"

#include <array>

using namespace Qt::StringLiterals;

namespace vedaris {

QByteArray CleanText(QByteArrayView text, bool capitalise)
{
    if (text.isEmpty() || text == UnsetPasp)
        return text.toByteArray();
    // One pass per rule gives what deleting the first occurrence of each pattern
    // until none is left gives: the characters / " ! : go, blanks before a comma
    // or a point go, runs of blanks shrink to one.
    QByteArray s;
    s.reserve(text.size());
    for (char c : text)
        if (c != '/' && c != '"' && c != '!' && c != ':')
            s.append(c);
    for (char mark : {',', '.'}) {
        qsizetype w = 0;
        for (qsizetype r = 0; r < s.size(); ++r) {
            s[w++] = s[r];
            if (s[r] == mark) {
                qsizetype b = w - 1;
                while (b > 0 && s[b - 1] == ' ')
                    --b;
                if (b != w - 1) {
                    s[b] = mark;
                    w = b + 1;
                }
            }
        }
        s.truncate(w);
    }
    qsizetype w = 0;
    for (qsizetype r = 0; r < s.size(); ++r)
        if (!(s[r] == ' ' && w > 0 && s[w - 1] == ' '))
            s[w++] = s[r];
    s.truncate(w);
    if (!s.isEmpty() && s.front() == ' ')
        s.remove(0, 1);
    if (!s.isEmpty() && s.back() == ' ')
        s.chop(1);
    if (capitalise && !s.isEmpty()) {
        for (char& c : s)
            c = char(cp1251::ToLower(static_cast<unsigned char>(c)));
        s[0] = char(cp1251::ToUpper(static_cast<unsigned char>(s[0])));
    }
    return s;
}

namespace {

// Byte classes for NeedsCleaning.
enum : unsigned char { Deleted = 1, Blank = 2, AfterBlank = 4 };
constexpr auto CleaningClass = [] {
    std::array<unsigned char, 256> classes{};
    for (unsigned char c : {'/', '"', '!', ':'})
        classes[c] = Deleted;
    classes[' '] = Blank | AfterBlank;
    classes[','] = AfterBlank;
    classes['.'] = AfterBlank;
    return classes;
}();

} // namespace

bool NeedsCleaning(QByteArrayView text, bool capitalise)
{
    if (text.isEmpty() || text == UnsetPasp)
        return false;
    // Every rule of CleanText but the case rule only deletes, so the text
    // stays the same exactly when no rule finds anything to delete: none of
    // / " ! :, no blank at either end, none before a blank, comma or point.
    if (text.front() == ' ' || text.back() == ' ')
        return true;
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype last = text.size() - 1;
    // Without a branch per byte: blanks are common and come at no predictable place.
    unsigned found = CleaningClass[b[last]] & Deleted;
    for (qsizetype i = 0; i < last; ++i) {
        const unsigned here = CleaningClass[b[i]];
        found |= (here & Deleted) | (here & Blank & (CleaningClass[b[i + 1]] >> 1));
    }
    if (found)
        return true;
    if (capitalise)
        return cp1251::ToUpper(cp1251::ToLower(b[0])) != b[0] || !cp1251::IsLower(text.sliced(1));
    return false;
}
FillReport ErrorCheck(OpenDocument& doc, const Classifiers& c, UserInteraction& ui)
{
    const qsizetype n = doc.DiplomList().size();
    WaitWindow wait(ui, u"Поиск и исправление ошибок..."_s);
    OpenDocument::Refill refill(doc);
    static constexpr Field cleaned[] = {F, I, O, Start, Stop, Create, Ser, Num, Pasp, Spec, Spz, Kw};
    // Read while the cores work and written only between their rounds, so no copy.
    const LineStore& before = doc.DiplomList();
    FillReport cleaning;
    // Every core cleans a run of records; the lines are put back in record order.
    struct Cleaned {
        qsizetype Record;
        QByteArray Line;
        struct Change {
            Field Which;
            QByteArray Was, Now;
        };
        QList<Change> Changes; // each field the cleaning changed
    };
    std::vector<std::vector<Cleaned>> outs(static_cast<size_t>(RunSlots()));
    InOrderRuns(
        n, 4096,
        [&](int slot, qsizetype from, qsizetype to) {
            std::vector<Cleaned>& out = outs[size_t(slot)];
            out.clear();
            for (qsizetype i = from; i < to; ++i) {
                RecordFields f = SplitRecord(before[i]);
                // Fewer fields than a record has leave the last one unset,
                // not even empty: the line is short of separators.
                const bool shortLine = f[FieldCount - 1].data() == nullptr;
                QList<Cleaned::Change> changes;
                for (Field k : cleaned) {
                    const bool capitalise = k == Spec || k == Spz || k == Kw;
                    if (NeedsCleaning(f[k], capitalise)) {
                        changes.append({k, f[k].toByteArray(), CleanText(f[k], capitalise)});
                        f[k] = changes.last().Now;
                    }
                }
                // A short line (fewer fields than a record has) is saved with all 16.
                if (!changes.isEmpty() || shortLine)
                    out.push_back({i, JoinRecord(f), std::move(changes)});
            }
        },
        [&](int slot, qsizetype, qsizetype to) {
            for (Cleaned& c : outs[size_t(slot)]) {
                for (const Cleaned::Change& change : std::as_const(c.Changes)) {
                    if (cleaning.ProblemCount >= FillReport::ProblemLimit) {
                        ++cleaning.ProblemCount; // counted, not worded
                        continue;
                    }
                    cleaning.Add(Problem::Cleaned, c.Record, u"Исправлено поле \"%1\": \"%2\" → \"%3\""_s.arg(
                        QString::fromUtf16(GridColumns[change.Which].Caption), cp1251::Decode(change.Was),
                        cp1251::Decode(change.Now)));
                }
                doc.SetRecord(c.Record, c.Line);
            }
            ui.SetProgressOf(to - 1, n);
        });
    ui.SetWaitText(u"Перерисовка..."_s);
    FillReport report = DrawDiplomsList_dotDiplot(doc, c, ui);
    for (const Problem& p : cleaning.Problems)
        report.Add(p.What, p.Record, p.Text);
    report.ProblemCount += cleaning.ProblemCount - cleaning.Problems.size();
    return report;
}

} // namespace vedaris
