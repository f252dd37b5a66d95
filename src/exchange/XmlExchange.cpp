#include "exchange/XmlExchange.h"

#include "base/Cp1251.h"
#include "base/Hashing.h"
#include "base/InOrderRuns.h"
#include "core/GridFill.h"
#include "core/OutputTarget.h"
#include "core/Record.h"
#include "base/TextFile.h"
#include "base/UserInteraction.h"
#include "base/VedarisError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace vedaris {
namespace {

const QString FieldElement[FieldCount] = {
    QString(), u"Level"_s, u"DocType"_s, u"F"_s, u"I"_s, u"O"_s, u"Start"_s, u"Stop"_s,
    u"Create"_s, u"Ser"_s, u"Num"_s, u"Pasp"_s, u"Spec"_s, u"Spz"_s, u"Kw"_s, u"School"_s,
};

// XML 1.0 escapes for a Windows-1251 value; "]]>" is escaped too so that no
// value can end markup it does not belong to.
void AppendEscaped(QByteArray& out, QByteArrayView value, bool attribute)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '&')
            out.append("&amp;");
        else if (c == '<')
            out.append("&lt;");
        else if (c == '"' && attribute)
            out.append("&quot;");
        else if (c == '\t' && attribute) // an attribute's tab would come back as a blank
            out.append("&#9;");
        else if (c == '>' && i >= 2 && value[i - 1] == ']' && value[i - 2] == ']')
            out.append("&gt;");
        else
            out.append(c);
    }
}

// A byte a value cannot carry through the exchange file: the C0 controls other
// than tab (a CR would come back as a line break, which no field may hold).
constexpr bool IsForbiddenInXml(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 && b != '\t';
}

QByteArray EscapedName(const QString& name)
{
    QByteArray out;
    AppendEscaped(out, cp1251::Encode(name, QString()), false);
    return out;
}

QString IndexCheckedMessage(const QString& field, const QString& value)
{
    const QString br = u"\n\r"_s;
    return u"Внимание!"_s + br + u"Обнаружен документ с некорректным полем \""_s + field
        + u'"' + br + u"(значение = \""_s + value + u"\")"_s + br
        + u"Проверьте загружаемый файл"_s;
}

} // namespace

QString ExportPathOf(const QString& documentPath)
{
    return QFileInfo(documentPath).dir().filePath(u"Export_"_s + FileNameNoExt(documentPath) + u".xml"_s);
}

namespace {

// What a value holds that the export must look at: a byte XML 1.0 cannot
// carry, markup to escape, a quote to escape in an attribute.
enum : unsigned char { XmlForbidden = 1, XmlMarkup = 2, XmlQuote = 4 };
constexpr auto XmlClass = [] {
    std::array<unsigned char, 256> classes{};
    for (int b = 0; b < 0x20; ++b)
        if (IsForbiddenInXml(char(b)))
            classes[b] = XmlForbidden;
    classes['&'] = classes['<'] = classes['>'] = XmlMarkup;
    classes['"'] = classes['\t'] = XmlQuote;
    return classes;
}();

unsigned ClassesOf(QByteArrayView value)
{
    unsigned found = 0;
    for (char c : value)
        found |= XmlClass[static_cast<unsigned char>(c)];
    return found;
}

// Writes the lines of one record at a pointer into room made beforehand.
struct BlockWriter {
    char* P;

    // Markup, whose length the compiler knows.
    template <size_t N>
    void Put(const char (&literal)[N])
    {
        std::memcpy(P, literal, N - 1);
        P += N - 1;
    }
    void Put(QByteArrayView bytes)
    {
        if (!bytes.isEmpty())
            std::memcpy(P, bytes.data(), size_t(bytes.size()));
        P += bytes.size();
    }
    // A value; most hold nothing to escape and are copied whole.
    void Value(QByteArrayView value, unsigned classes, bool attribute)
    {
        if (!(classes & (XmlMarkup | (attribute ? XmlQuote : 0)))) {
            Put(value);
            return;
        }
        QByteArray escaped;
        AppendEscaped(escaped, value, attribute);
        Put(escaped);
    }
};

// The most bytes a value can grow to: each byte as "&quot;".
constexpr qsizetype MaxEscapedPerByte = 6;

} // namespace

QString ExportToXml(const OpenDocument& doc, const Classifiers& c, UserInteraction& ui)
{
    const QString path = ExportPathOf(doc.CurrentFileName());
    qsizetype longestName = 0;
    QList<QByteArray> levels, types;
    for (const QString& n : c.LevelNames)
        longestName = std::max(longestName, levels.emplaceBack(EscapedName(n)).size());
    for (const QString& n : c.DocTypeNames)
        longestName = std::max(longestName, types.emplaceBack(EscapedName(n)).size());
    QHash<qint32, QByteArray> schools;
    for (const TSchoolInfo& s : c.SchoolList)
        if (!schools.contains(s.Code))
            longestName = std::max(longestName, schools.insert(s.Code, EscapedName(s.Name))->size());
    const QByteArray notInClassifier = EscapedName(NotInClassifierText);
    const QByteArray unsetPasp = "    <Pasp>" + cp1251::Encode(UnsetPaspText, QString()) + "</Pasp>\r\n";
    // Room for a record's lines: its values escaped at worst, three names, the markup.
    const qsizetype fixedRoom = 3 * std::max(longestName, notInClassifier.size()) + unsetPasp.size() + 512;

    QStringList nameless;
    qsizetype namelessCount = 0;
    // The records are formatted by every core, a run each, and written in
    // file order; what a run found (a value XML cannot carry, records without
    // a name) is taken in that order too, so the file and every message are
    // those of one thread.
    struct RunResult {
        QByteArray Out;
        std::optional<QString> Error;
        QStringList Nameless;
        qsizetype NamelessCount = 0;
    };
    const LineStore& lines = doc.DiplomList();
    const auto formatRun = [&](qsizetype from, qsizetype to, RunResult& run) {
        run.Out.truncate(0);
        run.Error.reset();
        run.Nameless.clear();
        run.NamelessCount = 0;
        QByteArray block;
        for (qsizetype r = from; r < to; ++r) {
            const QByteArrayView line = lines[r];
            const RecordFields f = SplitRecord(line);
            std::array<unsigned, FieldCount> classes;
            for (int k = 0; k < FieldCount; ++k) {
                classes[k] = ClassesOf(f[k]);
                if (classes[k] & XmlForbidden)
                    for (char ch : f[k])
                        if (IsForbiddenInXml(ch)) {
                            run.Error = u"Запись %1, поле %2: управляющий символ (код %3) нельзя записать в XML."_s
                                            .arg(RecordName(line, r), k == RegNum ? u"RegNum"_s : FieldElement[k],
                                                 QString::number(int(ch)));
                            return;
                        }
            }
            block.resize(MaxEscapedPerByte * line.size() + fixedRoom);
            BlockWriter w{block.data()};
            const auto value = [&](Field k, const auto& open, const auto& close) {
                w.Put(open);
                w.Value(f[k], classes[k], false);
                w.Put(close);
            };
            const auto named = [&](const QList<QByteArray>& names, Field k, const auto& open, const auto& close) {
                const auto code = ParseInt(f[k]);
                w.Put(open);
                if (code && *code >= 0 && *code < names.size()) {
                    w.Put(names[*code]);
                } else {
                    if (run.NamelessCount++ < 20)
                        run.Nameless.append(u"запись %1: %2 \"%3\""_s.arg(RecordName(line, r), FieldElement[k], cp1251::Decode(f[k])));
                }
                w.Put(close);
            };
            w.Put("  <diplom RegNum=\"");
            w.Value(f[RegNum], classes[RegNum], true);
            w.Put("\">\r\n");
            named(levels, Level, "    <Level>", "</Level>\r\n");
            named(types, DocType, "    <DocType>", "</DocType>\r\n");
            value(F, "   <F>", "</F>\r\n");
            value(I, "    <I>", "</I>\r\n");
            value(O, "    <O>", "</O>\r\n");
            value(Start, "    <Start>", "</Start>\r\n");
            value(Stop, "    <Stop>", "</Stop>\r\n");
            value(Create, "    <Create>", "</Create>\r\n");
            value(Ser, "    <Ser>", "</Ser>\r\n");
            value(Num, "    <Num>", "</Num>\r\n");
            if (IsUnsetPasp(f[Pasp]))
                w.Put(unsetPasp);
            else
                value(Pasp, "    <Pasp>", "</Pasp>\r\n");
            value(Spec, "    <Spec>", "</Spec>\r\n");
            value(Spz, "    <Spz>", "</Spz>\r\n");
            value(Kw, "    <Kw>", "</Kw>\r\n");
            const auto school = ParseInt(f[School]);
            const auto it = school ? schools.constFind(*school) : schools.constEnd();
            w.Put("    <School>");
            w.Put(it != schools.constEnd() ? *it : notInClassifier);
            w.Put("</School>\r\n");
            w.Put("  </diplom>\r\n");
            run.Out.append(block.constData(), w.P - block.constData());
        }
    };
    try {
        TextFileWriter out(path);
        out.WriteLine("<?xml version=\"1.0\" encoding=\"windows-1251\"?>");
        out.WriteLine("<diploms>");
        const qsizetype n = lines.size();
        std::vector<RunResult> runs(static_cast<size_t>(RunSlots()));
        InOrderRuns(
            n, 1024, // a few megabytes of records for every core
            [&](int slot, qsizetype from, qsizetype to) { formatRun(from, to, runs[size_t(slot)]); },
            [&](int slot, qsizetype, qsizetype to) {
                const RunResult& run = runs[size_t(slot)];
                for (const QString& item : run.Nameless)
                    if (nameless.size() < 20)
                        nameless.append(item);
                namelessCount += run.NamelessCount;
                if (run.Error)
                    throw VedarisError(*run.Error);
                out.Write(run.Out);
                ui.SetProgressOf(to, n);
            });
        out.WriteLine("</diploms>");
        out.Commit();
    } catch (const VedarisError& e) {
        ui.ShowMessage(e.message());
        return QString();
    }
    if (namelessCount > 0)
        ui.ShowMessage(u"Для этих записей нет наименования в классификаторе; в файл обмена записано пустое значение:\n"_s
                       + ListSome(nameless, namelessCount));
    return path;
}

QString ExportCommand(const OpenDocument& doc, const Classifiers& c, UserInteraction& ui)
{
    const OutputTarget target = CheckOutputTarget(ExportPathOf(doc.CurrentFileName()), GuardedFilesOf(doc.CurrentFileName()),
                                                  OutputKind::Exchange);
    if (!target.Refusal.isEmpty()) {
        ui.ShowMessage(target.Refusal);
        return QString();
    }
    QString path;
    {
        // The outcome is told once the wait window is gone.
        WaitWindow wait(ui, u"Выполняется экспорт в XML"_s);
        path = ExportToXml(doc, c, ui);
    }
    ui.ShowMessage(path.isEmpty() ? u"Ошибка!! Экспорт не выполнен"_s
                                  : u"Сформирован файл \""_s + QDir::toNativeSeparators(path) + u'"');
    return path;
}

int LevelIndexChecked(const Classifiers& c, UserInteraction& ui, const QString& name)
{
    // An empty name would meet the empty entries that gaps in the file leave.
    const qsizetype i = name.isEmpty() ? -1 : c.LevelNames.indexOf(name);
    if (i < 0)
        ui.ShowMessage(IndexCheckedMessage(u"Уровень образования"_s, name));
    return int(i);
}

int DocTypeIndexChecked(const Classifiers& c, UserInteraction& ui, const QString& name)
{
    const qsizetype i = name.isEmpty() ? -1 : c.DocTypeNames.indexOf(name);
    if (i < 0)
        ui.ShowMessage(IndexCheckedMessage(u"Тип документа"_s, name));
    return int(i);
}

namespace {

// Feeds the parser the device in blocks. A file declared in Windows-1251 is
// decoded here, by the program's own codec, before the parser sees it; any
// other file is left to the parser's own decoding.
class XmlSource {
public:
    XmlSource(QIODevice& device, const QString& path, QXmlStreamReader& xml) : Device(device), Path(path), Xml(xml)
    {
        const QByteArray head = Device.peek(256);
        const qsizetype end = head.indexOf("?>");
        const QByteArray prolog = (head.startsWith("<?xml") && end > 0 ? head.first(end) : QByteArray()).toLower();
        Windows1251 = prolog.contains("encoding=\"windows-1251\"") || prolog.contains("encoding='windows-1251'");
        if (Windows1251)
            Device.read(end + 2); // the parser gets decoded text: the declaration would contradict it
    }
    // Feeds the next block; false at the end of the device. A device that
    // fails is a file that cannot be read: VedarisError.
    bool Feed()
    {
        Block.resize(1 << 20);
        const qint64 got = Device.read(Block.data(), Block.size());
        if (got < 0)
            throw VedarisError(FileErrorText(u"прочитать"_s, Path, SystemReason(Device.errorString())));
        if (got == 0)
            return false;
        Block.truncate(got);
        if (!Windows1251) {
            Xml.addData(Block);
            return true;
        }
        // Text given as a QString would reach the parser as its UTF-8 all the
        // same; the UTF-8 is made here straight from the bytes instead. Text
        // once given fixes the parser to UTF-8, as decoded text must.
        if (!EncodingFixed) {
            Xml.addData(QString());
            EncodingFixed = true;
        }
        Utf8.resize(cp1251::MaxUtf8PerByte * Block.size() + 1);
        Utf8.truncate(cp1251::WriteUtf8(Utf8.data(), Block) - Utf8.constData());
        Xml.addData(Utf8);
        return true;
    }

private:
    QIODevice& Device;
    const QString& Path;
    QXmlStreamReader& Xml;
    bool Windows1251 = false;
    bool EncodingFixed = false;
    QByteArray Block;
    QByteArray Utf8;
};

// Why a step refuses the file; nothing when it goes on.
using Refusal = std::optional<QString>;

// The exchange file read in named steps: the declarations and the root, each
// record as it starts and ends, each field, and at the end the institutions
// the classifier lacks.
class ExchangeReader {
public:
    ExchangeReader(QIODevice& device, const QString& path, const Classifiers& c, UserInteraction& ui)
        : Source(device, path, Xml), C(c), Ui(ui)
    {
    }

    // The records of the file, or why it is refused.
    Refusal Read();
    LineStore Records;
    // Names the classifier lacks, in the order met, and how many records each has.
    void TellUnknownSchools() const;
    // A record of the export's own layout, its values already unescaped and checked.
    void TakeRecord(const std::array<QByteArrayView, FieldCount>& values);

private:
    QXmlStreamReader::TokenType Next();
    QString Where() const { return u"строка %1, позиция %2"_s.arg(Xml.lineNumber()).arg(Xml.columnNumber()); }
    Refusal Declarations();
    Refusal Root();
    Refusal RecordStart();
    Refusal Field();
    Refusal RecordEnd();
    // The text of the element just started, up to its end. False when it
    // holds an element of its own or, in a field, an entity the parser leaves
    // unresolved (an external one: its text would silently be lost; the name
    // goes to Unresolved), or the file ends or breaks inside it.
    bool ElementText(QString& text, bool plainOnly);
    int Lookup(GrowingMap<QString, int>& cache, int (*checked)(const Classifiers&, UserInteraction&, const QString&),
               const QString& name);
    // The codes of a record's level, type and institution names, each told once when unknown.
    struct Codes {
        int Level = -1;
        int Type = -1;
        qint32 School = -1;
    };
    Codes CodesOf(const QString& level, const QString& type, const QString& school);

    QXmlStreamReader Xml;
    XmlSource Source;
    const Classifiers& C;
    UserInteraction& Ui;
    // Lookups are remembered per text: a wrong name is told once, not once per record.
    GrowingMap<QString, int> Levels, Types;
    GrowingMap<QString, qsizetype> UnknownSchools;
    QStringList UnknownOrder;
    // The texts of the record being read; their buffers serve record after record.
    std::array<QString, FieldCount> Texts;
    std::array<bool, FieldCount> Found{};
    QString Ignored; // the text of an element that does not count
    QString Unresolved;
    QByteArray Value;
    std::optional<std::pair<QString, qint32>> LastSchool;
    bool SawRoot = false;
    int Depth = 0;
};

QXmlStreamReader::TokenType ExchangeReader::Next()
{
    // The next token, feeding blocks as the parser runs out of them.
    for (;;) {
        const auto token = Xml.readNext();
        if (token != QXmlStreamReader::Invalid || Xml.error() != QXmlStreamReader::PrematureEndOfDocumentError
            || !Source.Feed())
            return token;
    }
}

bool ExchangeReader::ElementText(QString& text, bool plainOnly)
{
    int inner = 0;
    for (;;) {
        switch (Next()) {
        case QXmlStreamReader::Characters:
            if (inner == 0)
                text += Xml.text();
            break;
        case QXmlStreamReader::StartElement:
            if (plainOnly)
                return false;
            ++inner;
            break;
        case QXmlStreamReader::EndElement:
            if (inner-- == 0)
                return true;
            break;
        case QXmlStreamReader::EntityReference:
            if (!plainOnly)
                break; // the text of an unknown element is not read
            Unresolved = Xml.name().toString();
            return false;
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
}

Refusal ExchangeReader::Declarations()
{
    // The parser reads no external entity and puts nothing in place of a
    // reference to one: the field would come out empty, unsaid.
    for (const QXmlStreamEntityDeclaration& e : Xml.entityDeclarations())
        if (!e.systemId().isEmpty() || !e.publicId().isEmpty())
            return u"в нем объявлена внешняя сущность %1 (\"%2\"), текст которой нельзя "
                   "прочитать: поля со ссылкой на нее остались бы пустыми (%3)."_s
                .arg(e.name().toString(), (e.systemId().isEmpty() ? e.publicId() : e.systemId()).toString(), Where());
    return std::nullopt;
}

Refusal ExchangeReader::Root()
{
    if (Xml.name() != u"diploms")
        return u"в нем нет элемента diploms (%1)."_s.arg(Where());
    SawRoot = true;
    return std::nullopt;
}

Refusal ExchangeReader::RecordStart()
{
    // Every child element of diploms is a record, whatever its name.
    Found.fill(false);
    const QXmlStreamAttributes attrs = Xml.attributes();
    if (!attrs.hasAttribute(u"RegNum"_s))
        return u"у записи %1 нет атрибута RegNum (%2)."_s.arg(Records.size() + 1).arg(Where());
    Texts[RegNum] = attrs.value(u"RegNum"_s).toString();
    Found[RegNum] = true;
    return std::nullopt;
}

Refusal ExchangeReader::Field()
{
    int k = 1;
    while (k < FieldCount && Xml.name() != FieldElement[k])
        ++k;
    const bool known = k < FieldCount;
    const bool counts = known && !Found[k]; // the first element of a name counts
    QString& text = counts ? Texts[k] : Ignored;
    text.resize(0);
    if (!ElementText(text, known)) {
        if (Xml.hasError())
            return std::nullopt; // told once the reading stops
        if (!Unresolved.isEmpty())
            return u"в записи %1 элемент %2 ссылается на сущность &%3;, текст которой "
                   "нельзя прочитать: файл с внешними сущностями не открывается (%4)."_s
                .arg(Records.size() + 1)
                .arg(FieldElement[k], Unresolved, Where());
        return u"в записи %1 элемент %2 содержит вложенные элементы (%3)."_s.arg(Records.size() + 1).arg(FieldElement[k], Where());
    }
    if (counts)
        Found[k] = true;
    return std::nullopt;
}

int ExchangeReader::Lookup(GrowingMap<QString, int>& cache, int (*checked)(const Classifiers&, UserInteraction&, const QString&),
                           const QString& name)
{
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.emplace(name, checked(C, Ui, name)).first;
    return it->second;
}

ExchangeReader::Codes ExchangeReader::CodesOf(const QString& level, const QString& type, const QString& school)
{
    Codes codes;
    codes.Level = Lookup(Levels, LevelIndexChecked, level);
    codes.Type = Lookup(Types, DocTypeIndexChecked, type);
    // Records come in runs of one institution: the last name is asked first.
    if (!LastSchool || school != LastSchool->first)
        LastSchool = {school, SchoolCodeOf(C.SchoolList, school)};
    codes.School = LastSchool->second;
    if (codes.School < 0 && UnknownSchools[school]++ == 0)
        UnknownOrder.append(school);
    return codes;
}

Refusal ExchangeReader::RecordEnd()
{
    const qsizetype number = Records.size() + 1;
    for (int k = 1; k < FieldCount; ++k)
        if (!Found[k])
            return u"в записи %1 нет элемента %2 (%3)."_s.arg(number).arg(FieldElement[k], Where());
    const Codes codes = CodesOf(Texts[Level], Texts[DocType], Texts[School]);
    Texts[Level].setNum(codes.Level);
    Texts[DocType].setNum(codes.Type);
    Texts[School].setNum(codes.School);

    QByteArray line;
    qsizetype size = FieldCount - 1;
    for (const QString& t : Texts)
        size += t.size();
    line.reserve(size);
    for (int k = 0; k < FieldCount; ++k) {
        const QString& t = Texts[k];
        const auto name = [k] { return k == RegNum ? u"RegNum"_s : FieldElement[k]; };
        for (QChar ch : t)
            if (ch == QChar(char16_t(RecordSeparator)) || ch == u'\n' || ch == u'\r')
                return u"в записи %1 поле %2 содержит перевод строки или символ с кодом %3; "
                       "такое значение нельзя сохранить."_s
                    .arg(number)
                    .arg(name())
                    .arg(ch.unicode());
        const qsizetype bad = cp1251::TryEncode(t, Value);
        if (bad >= 0)
            return u"в записи %1 поле %2 содержит символ %3, которого нет в кодировке Windows-1251."_s.arg(number).arg(
                name(), cp1251::CharacterAt(t, bad));
        if (k)
            line.append(RecordSeparator);
        line.append(Value);
    }
    Records.append(std::move(line));
    return std::nullopt;
}

Refusal ExchangeReader::Read()
{
    for (;;) {
        const auto token = Next();
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
            break;
        Refusal refusal;
        if (token == QXmlStreamReader::EndElement) {
            if (Depth == 2)
                refusal = RecordEnd();
            --Depth;
        } else if (token == QXmlStreamReader::DTD) {
            refusal = Declarations();
        } else if (token == QXmlStreamReader::StartElement) {
            ++Depth;
            if (Depth == 1)
                refusal = Root();
            else if (Depth == 2)
                refusal = RecordStart();
            else {
                refusal = Field();
                if (Xml.hasError())
                    break;
                --Depth;
            }
        }
        if (refusal)
            return refusal;
    }
    if (Xml.hasError())
        return u"ошибка XML: %1 (%2)."_s.arg(Xml.errorString(), Where());
    if (!SawRoot)
        return u"в нем нет элемента diploms."_s;
    return std::nullopt;
}

void ExchangeReader::TakeRecord(const std::array<QByteArrayView, FieldCount>& values)
{
    // The values are storable Windows-1251 bytes already (the layout's walk
    // made sure): the line is made of them as they stand, the three names
    // decoded for their codes.
    Texts[Level] = cp1251::Decode(values[Level]);
    Texts[DocType] = cp1251::Decode(values[DocType]);
    Texts[School] = cp1251::Decode(values[School]);
    const Codes codes = CodesOf(Texts[Level], Texts[DocType], Texts[School]);
    QByteArray line;
    qsizetype size = FieldCount - 1 + 3 * 11;
    for (const QByteArrayView& v : values)
        size += v.size();
    line.reserve(size);
    for (int k = 0; k < FieldCount; ++k) {
        if (k)
            line.append(RecordSeparator);
        if (k == Level)
            line.append(QByteArray::number(codes.Level));
        else if (k == DocType)
            line.append(QByteArray::number(codes.Type));
        else if (k == School)
            line.append(QByteArray::number(codes.School));
        else
            line.append(values[k]);
    }
    Records.append(std::move(line));
}

// The layout the export writes, read without a parser: the prolog, each
// record's lines in their fixed order and indent, values escaped as the export
// escapes them. Anything else (another order, a comment, another entity, a
// byte the general reader would refuse or read otherwise) is not this layout,
// and the file goes to the general reader whole.
class OwnLayout {
public:
    explicit OwnLayout(QByteArrayView file) : File(file) {}

    // Walks the file; `each` gets every record's values unescaped. False at
    // the first thing that is not the layout.
    template <typename Each>
    bool Walk(Each each)
    {
        Pos = 0;
        if (!Take("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<diploms>\r\n"))
            return false;
        std::array<QByteArrayView, FieldCount> values;
        for (;;) {
            if (Take("</diploms>\r\n"))
                return Pos == File.size();
            if (!Take("  <diplom RegNum=\"") || !Value(values[RegNum], "\">\r\n", 0, true))
                return false;
            for (int k = 1; k < FieldCount; ++k)
                if (!Take(Open[k]) || !Value(values[k], Close[k], k, false))
                    return false;
            if (!Take("  </diplom>\r\n"))
                return false;
            each(values);
        }
    }

private:
    bool Take(QByteArrayView text)
    {
        if (File.sliced(Pos).startsWith(text)) {
            Pos += text.size();
            return true;
        }
        return false;
    }
    // The value up to `close`, unescaped into a buffer of its field when it holds an entity.
    bool Value(QByteArrayView& value, QByteArrayView close, int k, bool attribute)
    {
        const qsizetype end = File.indexOf(attribute ? QByteArrayView("\"") : QByteArrayView("<"), Pos);
        if (end < 0 || !File.sliced(end).startsWith(close))
            return false;
        const QByteArrayView raw = File.sliced(Pos, end - Pos);
        Pos = end + close.size();
        // A byte the general reader reads as it stands, the entities aside: a
        // tab of an attribute comes back as a blank, "]]>" in text is an error.
        const std::array<bool, 256>& storable = Storable();
        const auto plainByte = [&](qsizetype i) {
            const char c = raw[i];
            return storable[static_cast<unsigned char>(c)] && !(attribute && (c == '\t' || c == '<')) &&
                   !(c == '>' && i >= 2 && raw[i - 1] == ']' && raw[i - 2] == ']');
        };
        // Most values hold no entity: they are checked and taken as they stand.
        bool plain = true;
        for (qsizetype i = 0; i < raw.size() && plain; ++i)
            plain = raw[i] != '&' && plainByte(i);
        if (plain) {
            value = raw;
            return true;
        }
        QByteArray& out = Unescaped[size_t(k)];
        out.resize(0);
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c == '&') {
                static const std::pair<QByteArrayView, char> entities[] = {
                    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#9;", '\t'}};
                const auto it = std::find_if(std::begin(entities), std::end(entities),
                                             [&](const auto& e) { return raw.sliced(i).startsWith(e.first); });
                if (it == std::end(entities))
                    return false;
                out.append(it->second);
                i += it->first.size() - 1;
                continue;
            }
            if (!plainByte(i))
                return false;
            out.append(c);
        }
        value = out;
        return true;
    }

    static constexpr QByteArrayView Open[FieldCount] = {
        {}, "    <Level>", "    <DocType>", "   <F>", "    <I>", "    <O>", "    <Start>", "    <Stop>",
        "    <Create>", "    <Ser>", "    <Num>", "    <Pasp>", "    <Spec>", "    <Spz>", "    <Kw>", "    <School>"};
    static constexpr QByteArrayView Close[FieldCount] = {
        {}, "</Level>\r\n", "</DocType>\r\n", "</F>\r\n", "</I>\r\n", "</O>\r\n", "</Start>\r\n", "</Stop>\r\n",
        "</Create>\r\n", "</Ser>\r\n", "</Num>\r\n", "</Pasp>\r\n", "</Spec>\r\n", "</Spz>\r\n", "</Kw>\r\n", "</School>\r\n"};

    // The bytes a record line can hold as they stand: Windows-1251 that comes
    // back byte for byte, no control but the tab, no separator.
    static const std::array<bool, 256>& Storable()
    {
        static const std::array<bool, 256> storable = [] {
            std::array<bool, 256> table{};
            for (int b = 0; b < 256; ++b) {
                const char byte = char(b);
                QByteArray back;
                const QString text = cp1251::Decode(QByteArrayView(&byte, 1));
                table[size_t(b)] = cp1251::TryEncode(text, back) < 0 && back == QByteArrayView(&byte, 1) &&
                                   (static_cast<unsigned char>(b) >= 0x20 || b == '\t') && b != RecordSeparator;
            }
            return table;
        }();
        return storable;
    }

    QByteArrayView File;
    qsizetype Pos = 0;
    std::array<QByteArray, FieldCount> Unescaped;
};

void ExchangeReader::TellUnknownSchools() const
{
    if (UnknownOrder.isEmpty())
        return;
    QStringList items;
    for (const QString& name : UnknownOrder.mid(0, 20))
        items.append(u"\"%1\" — записей: %2"_s.arg(name).arg(UnknownSchools.at(name)));
    Ui.ShowMessage(u"В классификаторе нет учебных заведений с этими наименованиями; "
                   "их записи прочитаны с кодом учебного заведения -1:\n"_s
                   + ListSome(items, UnknownOrder.size()));
}

} // namespace

bool IsOwnExportLayout(QByteArrayView file)
{
    return OwnLayout(file).Walk([](const auto&) {});
}

bool ReadXmlDevice(OpenDocument& doc, const Classifiers& c, UserInteraction& ui, QIODevice& device, const QString& path)
{
    // A file this program exported is read directly; the file is walked once
    // to make sure it is that layout throughout, before anything is told.
    if (auto* file = qobject_cast<QFile*>(&device)) {
        if (const uchar* mapped = file->size() > 0 ? file->map(0, file->size()) : nullptr) {
            OwnLayout layout(QByteArrayView(reinterpret_cast<const char*>(mapped), file->size()));
            if (layout.Walk([](const auto&) {})) {
                QBuffer none; // the parser of the general reader is not used
                none.open(QIODevice::ReadOnly);
                ExchangeReader reader(none, path, c, ui);
                layout.Walk([&](const auto& values) { reader.TakeRecord(values); });
                file->unmap(const_cast<uchar*>(mapped));
                doc.AppendRecords(std::move(reader.Records));
                reader.TellUnknownSchools();
                return true;
            }
            file->unmap(const_cast<uchar*>(mapped));
        }
    }
    ExchangeReader reader(device, path, c, ui);
    if (const Refusal why = reader.Read()) {
        ui.ShowMessage(u"Файл \"%1\" не открыт: %2"_s.arg(QDir::toNativeSeparators(path), *why));
        return false;
    }
    doc.AppendRecords(std::move(reader.Records));
    reader.TellUnknownSchools();
    return true;
}

bool ReadXmlFile(OpenDocument& doc, const Classifiers& c, UserInteraction& ui, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VedarisError(FileErrorText(u"открыть"_s, path, file.errorString()));
    return ReadXmlDevice(doc, c, ui, file, path);
}

} // namespace vedaris
