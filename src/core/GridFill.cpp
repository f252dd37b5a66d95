#include "core/GridFill.h"

#include "base/Cp1251.h"
#include "base/Hashing.h"
#include "base/InOrderRuns.h"
#include "core/RepeatedKeys.h"
#include "base/TextFile.h"
#include "base/UserInteraction.h"
#include "base/VedarisError.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace vedaris {

const std::array<GridColumnInfo, 16> GridColumns = {{
    {"RegNo_TLColumn", u"Рег.номер", u"Регистрационный номер"},
    {"EduLevel_TLColumn", u"Уровень", u"Уровень образования"},
    {"DocType_TLColumn", u"Документ", u"Тип документа"},
    {"F_TLColumn", u"Фамилия", u"Фамилия"},
    {"I_TLColumn", u"Имя", u"Имя"},
    {"O_TLColumn", u"Отчество", u"Отчество"},
    {"Start_Column", u"Пост.", u"Поступил"},
    {"Stop_Column", u"Оконч.", u"Окончил"},
    {"Iss_Column", u"Дата вруч.", u"Дата вручения"},
    {"Seria_TLColumn", u"Серия", u"Серия"},
    {"Number_TLColumn", u"Номер", u"Номер"},
    {"LNumber_TLColumn", u"Личн.номер", u"Идентификационный номер"},
    {"Spec_TLColumn", u"Специальность", u"Специальность"},
    {"Specialization_TLColumn", u"Специализация", u"Специализация"},
    {"Kw_TLColumn", u"Квалификация", u"Квалификация"},
    {"SchoolName_TLColumn", u"Учебное заведение", u"Наименование учебного заведения"},
}};

namespace {

// Grid column -> record field for the columns that show a field as it stands.
constexpr Field ColumnField[16] = {RegNum, Level, DocType, F, I, O, Start, Stop, Create, Ser, Num, Pasp, Spec, Spz, Kw, School};

QList<QByteArray> Utf8Of(const QStringList& names)
{
    QList<QByteArray> out;
    out.reserve(names.size());
    for (const QString& n : names)
        out.append(n.toUtf8());
    return out;
}

const QString EmptyText;
const QByteArray EmptyUtf8;

} // namespace

GridCells::GridCells(const Classifiers& classifiers)
    : C(classifiers), LevelUtf8(Utf8Of(classifiers.LevelNames)), TypeUtf8(Utf8Of(classifiers.DocTypeNames)),
      NotInClassifierUtf8(NotInClassifierText.toUtf8()), UnsetPaspUtf8(UnsetPaspText.toUtf8())
{
    for (const TSchoolInfo& s : C.SchoolList)
        if (!Schools.contains(s.Code))
            Schools.insert(s.Code, {&s.Name, s.Name.toUtf8()});
    for (const QList<QByteArray>* names : {&LevelUtf8, &TypeUtf8})
        for (const QByteArray& name : *names)
            LongestNameUtf8 = std::max(LongestNameUtf8, name.size());
    for (const auto& school : Schools)
        LongestNameUtf8 = std::max(LongestNameUtf8, school.second.size());
    LongestNameUtf8 = std::max({LongestNameUtf8, NotInClassifierUtf8.size(), UnsetPaspUtf8.size()});
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        char utf8[8];
        const char* escape = byte == '\t' ? "\\t" : byte == '\r' ? "\\r" : byte == '\n' ? "\\n" : byte == '\\' ? "\\\\" : nullptr;
        const qsizetype size = escape ? 2 : cp1251::WriteUtf8(utf8, QByteArrayView(&byte, 1)) - utf8;
        std::memcpy(Shown[size_t(b)].Bytes, escape ? escape : utf8, size_t(size));
        Shown[size_t(b)].Size = quint8(size);
    }
}

GridCells::Cell GridCells::Resolve(const RecordFields& fields, int column) const
{
    const QByteArrayView value = fields[ColumnField[column]];
    switch (column) {
    case 1:
    case 2: {
        const QStringList& names = column == 1 ? C.LevelNames : C.DocTypeNames;
        const QList<QByteArray>& utf8 = column == 1 ? LevelUtf8 : TypeUtf8;
        const auto code = ParseInt(value);
        if (code && *code >= 0 && *code < names.size())
            return {{}, &names[*code], &utf8[*code]};
        return {{}, &EmptyText, &EmptyUtf8};
    }
    case 11:
        if (IsUnsetPasp(value))
            return {{}, &UnsetPaspText, &UnsetPaspUtf8};
        return {value};
    case 15: {
        const auto code = ParseInt(value);
        if (!code)
            return {{}, &EmptyText, &EmptyUtf8};
        const auto it = Schools.constFind(*code);
        if (it == Schools.constEnd())
            return {{}, &NotInClassifierText, &NotInClassifierUtf8};
        return {{}, it->first, &it->second};
    }
    default:
        return {value};
    }
}

Field GridCells::FieldOf(int column)
{
    return ColumnField[column];
}

QString GridCells::Text(const RecordFields& fields, int column) const
{
    const Cell cell = Resolve(fields, column);
    return cell.Name ? *cell.Name : cp1251::Decode(cell.Raw);
}

void GridCells::AppendUtf8(QByteArray& out, const RecordFields& fields, int column) const
{
    const Cell cell = Resolve(fields, column);
    if (cell.NameUtf8)
        out.append(*cell.NameUtf8);
    else
        cp1251::AppendUtf8(out, cell.Raw);
}

CellSearch::CellSearch(const GridCells& cells, const ColumnVisibility& shown, const QString& text)
    : Cells(cells), Shown(shown), Text(text)
{
    // Bytes whose letters fold alike share a number: the smallest such byte.
    QHash<char16_t, quint8> first;
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const char16_t folded = cp1251::Decode(QByteArrayView(&byte, 1)).at(0).toCaseFolded().unicode();
        auto it = first.constFind(folded);
        if (it == first.constEnd())
            it = first.insert(folded, quint8(b));
        Fold[size_t(b)] = *it;
    }
    for (QChar ch : text) {
        const auto it = first.constFind(ch.toCaseFolded().unicode());
        if (it == first.constEnd()) {
            NeedleInBytes = false;
            break;
        }
        Needle.append(char(*it));
    }
    for (const QString& name : cells.C.LevelNames)
        LevelHolds.push_back(NameHolds(name));
    for (const QString& name : cells.C.DocTypeNames)
        TypeHolds.push_back(NameHolds(name));
    for (auto it = cells.Schools.cbegin(); it != cells.Schools.cend(); ++it)
        SchoolHolds.insert(it.key(), NameHolds(*it->first));
    NotInClassifierHolds = NameHolds(NotInClassifierText);
    UnsetPaspHolds = NameHolds(UnsetPaspText);
}

bool CellSearch::RawHolds(QByteArrayView field) const
{
    if (!NeedleInBytes || Needle.size() > field.size())
        return false;
    const qsizetype m = Needle.size();
    const auto* f = reinterpret_cast<const quint8*>(field.data());
    const auto* n = reinterpret_cast<const quint8*>(Needle.constData());
    for (qsizetype i = 0; i + m <= field.size(); ++i) {
        if (Fold[f[i]] != n[0])
            continue;
        qsizetype k = 1;
        while (k < m && Fold[f[i + k]] == n[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}

bool CellSearch::Holds(QByteArrayView line) const
{
    if (Text.isEmpty())
        return false;
    const RecordFields f = SplitRecord(line);
    const auto named = [](const std::vector<bool>& holds, QByteArrayView code) {
        const auto n = ParseInt(code);
        return n && *n >= 0 && size_t(*n) < holds.size() && holds[size_t(*n)];
    };
    for (int col = 0; col < 16; ++col) {
        if (!Shown[col])
            continue;
        const QByteArrayView value = f[ColumnField[col]];
        bool holds = false;
        switch (col) {
        case 1:
            holds = named(LevelHolds, value);
            break;
        case 2:
            holds = named(TypeHolds, value);
            break;
        case 11:
            holds = IsUnsetPasp(value) ? UnsetPaspHolds : RawHolds(value);
            break;
        case 15:
            if (const auto code = ParseInt(value)) {
                const auto it = SchoolHolds.constFind(*code);
                holds = it == SchoolHolds.constEnd() ? NotInClassifierHolds : *it;
            }
            break;
        default:
            holds = RawHolds(value);
        }
        if (holds)
            return true;
    }
    return false;
}

namespace {

// A name in a cell of `show` keeps its row's layout whatever it holds: tab,
// CR, LF and the backslash are written as \t, \r, \n and \\ (raw cells have
// the escapes in their table).
char* WriteEscapedName(char* p, QByteArrayView utf8)
{
    for (const char c : utf8) {
        const char escaped = c == '\t' ? 't' : c == '\r' ? 'r' : c == '\n' ? 'n' : c == '\\' ? '\\' : 0;
        if (escaped) {
            *p++ = '\\';
            *p++ = escaped;
        } else {
            *p++ = c;
        }
    }
    return p;
}

} // namespace

char* GridCells::WriteShown(char* p, QByteArrayView raw) const
{
    // One pass, one table: the codec and the escapes at once.
    for (const char c : raw) {
        const ShownByte& s = Shown[static_cast<unsigned char>(c)];
        std::memcpy(p, s.Bytes, 4);
        p += s.Size;
    }
    return p;
}

void GridCells::AppendRowUtf8(QByteArray& out, const RecordFields& fields) const
{
    // Room for the worst case is made once per row, so the characters are
    // written without a growth check each: every raw byte as 3 bytes of UTF-8,
    // and the four looked-up cells as the longest name.
    qsizetype raw = 0;
    for (const QByteArrayView& field : fields)
        raw += field.size();
    const qsizetype old = out.size();
    out.resize(old + cp1251::MaxUtf8PerByte * raw + 4 * LongestNameUtf8 + 16 + 4); // +4: a byte is copied as four
    char* const begin = out.data();
    char* p = begin + old;
    for (int col = 0; col < 16; ++col) {
        if (col)
            *p++ = '\t';
        switch (col) {
        case 1:
        case 2:
        case 11:
        case 15:
            if (const Cell cell = Resolve(fields, col); cell.NameUtf8)
                p = WriteEscapedName(p, *cell.NameUtf8);
            else
                p = WriteShown(p, cell.Raw);
            break;
        default:
            p = WriteShown(p, fields[ColumnField[col]]);
        }
    }
    *p++ = '\n';
    out.truncate(p - begin);
}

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

void WriteDuplicateReport(const OpenDocument& doc, const Classifiers& c, const std::vector<quint32>& hashes,
                          FillReport& report)
{
    // The repeated keys in their fixed order: Windows-1251 case folding first,
    // then the exact bytes.
    const QList<RepeatedKey> repeats =
        FindRepeatedKeys(hashes, [&](qsizetype record) { return KeyOf(doc, record); });
    ListDuplicates(doc, c, hashes, repeats, report);

    const QString path = QDir::current().absoluteFilePath(u"Error.txt"_s);
    if (repeats.isEmpty()) {
        // A report left from an earlier check would name duplicates that are gone.
        QFile stale(path);
        if (stale.exists() && !stale.remove())
            throw VedarisError(FileErrorText(u"удалить устаревший"_s, path, SystemReason(stale.errorString())));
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
