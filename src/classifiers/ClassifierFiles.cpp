/*
 * Turns the line-oriented text files of the classifier folder into one Classifiers value and
 * writes the attribute and column files back. A path or a block of bytes becomes a LineReader,
 * which an internal reader consumes. A bad item or institution line raises ClassifierFolderError
 * with its file and line, while a bad attribute value falls back to a default and is noted in
 * Problems. The item, institution and spec readers pass their lines through UnicodeCheck, whose
 * Finish gives the verdict on unmarked UTF-8, since that needs the whole file. LoadClassifiers
 * reads levels, types and institutions first, then columns, then attributes, whose institution
 * code is looked up in the list loaded before.
 */
#include "classifiers/ClassifierFiles.h"

#include "base/Cp1251.h"
#include "base/TextFile.h"
#include "base/VedarisError.h"
#include "core/SchoolInteraction.h"
#include "base/Parse.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vedaris {
namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

QString LineError(const QString& path, qint64 line, const QString& what)
{
    return u"Файл \"%1\", строка %2: %3"_s.arg(Native(path)).arg(line).arg(what);
}

// The text after a marker of the item text; a marker that is missing leaves nothing.
QStringView After(QStringView text, QStringView marker, bool* found = nullptr)
{
    // `found` tells a missing marker from one that stands at the very end of the text: both leave
    // an empty view.
    const qsizetype at = text.indexOf(marker);
    if (found)
        *found = at >= 0;
    return at < 0 ? QStringView() : text.sliced(at + marker.size());
}

QString UnicodeText(const QString& encoding)
{
    return u"файл записан в кодировке %1, а справочники хранятся в кодировке Windows-1251. Сохраните его "
           "в кодировке Windows-1251 (ANSI) или восстановите из резервной копии."_s.arg(encoding);
}

// Codes index the level and type lists; none comes near this.
constexpr qint32 MaxItemCode = 65535;

QStringView UpToQuote(QStringView text)
{
    // Without a closing quote the value is empty, not the rest of the text, so an unterminated
    // attribute does not swallow what follows it.
    const qsizetype q = text.indexOf(u'"');
    return q < 0 ? QStringView() : text.first(q);
}

// Each reader takes its lines from a file or from bytes held in memory, the same way.
QStringList ReadItems(LineReader&& reader)
{
    // Line ends are dropped before the scan, so an item may span lines;
    // lineStarts maps a position back to its line for the error messages.
    const QString path = reader.Path();
    QString text;
    QList<qsizetype> lineStarts;
    {
        // The encoding is judged over the whole file before the first item is parsed, so a file in
        // UTF-8 is refused for its encoding and not for some item that reads oddly because of it.
        UnicodeCheck unicode(path);
        QByteArrayView line;
        while (reader.Next(line)) {
            unicode.Line(line, reader.LineNumber());
            lineStarts.append(text.size());
            text += cp1251::Decode(line);
        }
        unicode.Finish();
    }
    const auto lineAt = [&](qsizetype pos) {
        return qint64(std::upper_bound(lineStarts.cbegin(), lineStarts.cend(), pos) - lineStarts.cbegin());
    };

    QStringList names;
    const QStringView all(text);
    qsizetype pos = 0;
    // The next "/>" and "</Item>" at or after pos, found once and reused while
    // they lie ahead: each part of the file is searched once, however many
    // items there are (-1: none left).
    qsizetype nextSlash = 0;
    qsizetype nextClose = 0;
    // `next` holds a position in the whole text, the result is a distance from pos, ready for use
    // in `rest`. Both positions start at 0, which lies behind the first pos, so the first call
    // searches. A -1 stays, since a marker not found from here on cannot turn up after a later
    // pos.
    const auto ahead = [&](qsizetype& next, QStringView what) {
        if (next >= 0 && next < pos)
            next = all.indexOf(what, pos);
        return next < 0 ? -1 : next - pos;
    };
    for (;;) {
        const qsizetype item = all.indexOf(u"<Item", pos);
        if (item < 0)
            break;
        // Skips "<Item" and the character after it. When the text ends right after "<Item", item +
        // 6 is one past its size and sliced() below would be out of range, hence the min.
        pos = std::min(item + 6, all.size());
        const QStringView rest = all.sliced(pos);
        const qsizetype slash = ahead(nextSlash, u"/>");
        const qsizetype close = ahead(nextClose, u"</Item>");
        qsizetype end = -1;
        // The item ends at the nearer of the two markers. When one is missing its distance is -1,
        // so max picks the other, or -1 when there is neither.
        if (slash >= 0 && close >= 0)
            end = std::min(slash, close);
        else
            end = std::max(slash, close);
        // An item that is never closed gets an empty text, so the missing-id error below reports
        // it. For <Item id="2" name="B"/> `rest` starts at id, the slash is at 15, and the first
        // 16 characters are taken.
        const QStringView itemText = end < 0 ? QStringView() : rest.first(end + 1);

        bool hasId = false;
        const QStringView afterId = After(itemText, u"id=\"", &hasId);
        const QStringView codeText = UpToQuote(afterId);
        const auto code = ParseInt(codeText);
        if (!hasId || !code)
            throw ClassifierFolderError(LineError(path, lineAt(item),
                u"у элемента Item нет кода (id=\"%1\" не является целым числом)."_s.arg(codeText)));
        // The search goes on from the closing quote of the code, so a name counts only when it
        // follows the id. Without one the name is empty.
        const QStringView name = UpToQuote(After(afterId.sliced(codeText.size()), u"name=\""));
        // Must come before the list is filled: the loop below pads up to the code, so a huge id
        // would fill memory with empty names.
        if (*code > MaxItemCode)
            throw ClassifierFolderError(LineError(path, lineAt(item),
                u"код элемента %1 больше %2."_s.arg(*code).arg(MaxItemCode)));
        // The list index is the code, and gaps are padded with empty names: codes 0 and then 3
        // give four entries, with 1 and 2 empty. A code the list already covers leaves it
        // unchanged, and a negative one is not stored.
        if (*code >= 0 && names.size() < *code + 1) {
            while (names.size() < *code)
                names.append(QString());
            names.append(name.toString());
        }
    }
    return names;
}

QList<TSchoolInfo> ReadSchools(LineReader&& reader)
{
    QList<TSchoolInfo> schools;
    UnicodeCheck unicode(reader.Path());
    QByteArrayView line;
    // The header line is checked for its encoding only. An empty file gives an empty list, not an
    // error.
    if (!reader.Next(line))
        return schools;
    unicode.Line(line, reader.LineNumber());
    while (reader.Next(line)) {
        unicode.Line(line, reader.LineNumber());
        if (line.isEmpty())
            continue;
        const auto fail = [&](const QString& what) {
            throw ClassifierFolderError(LineError(reader.Path(), reader.LineNumber(), what));
        };
        QByteArrayView rest = line;
        // Cuts the next field off the front of `rest` at a single blank, so two blanks in a row
        // make an empty field. The views point into the reader's line and must be used before the
        // next call of Next.
        const auto part = [&](const QString& name) {
            const qsizetype blank = rest.indexOf(' ');
            if (blank < 0)
                fail(u"после поля «%1» нет пробела."_s.arg(name));
            const QByteArrayView p = rest.first(blank);
            rest = rest.sliced(blank + 1);
            return p;
        };
        TSchoolInfo s;
        const QByteArrayView code = part(u"код"_s);
        const QByteArrayView group = part(u"группа"_s);
        const QByteArrayView date = part(u"дата"_s);
        const auto c = ParseInt(code);
        const auto g = ParseInt(group);
        s.ValidFrom = ParseDate(date);
        // The checks run in field order, so a line with several bad fields is reported for the
        // first of them.
        if (!c)
            fail(u"код \"%1\" не является целым числом."_s.arg(cp1251::Decode(code)));
        if (!g)
            fail(u"группа \"%1\" не является целым числом."_s.arg(cp1251::Decode(group)));
        if (!s.ValidFrom.isValid())
            fail(u"\"%1\" не является датой дд.мм.гггг."_s.arg(cp1251::Decode(date)));
        s.Code = *c;
        s.Group = *g;
        // What is left after three fields is the name, blanks included: "12 3 01.09.1995 School No
        // 5" gives code 12, group 3 and the name "School No 5".
        s.Name = cp1251::Decode(rest);
        schools.append(std::move(s));
    }
    unicode.Finish();
    return schools;
}

SchoolAttributes ReadAttributes(LineReader&& reader)
{
    // Four lines; reading past the end of a shorter file gives empty lines.
    SchoolAttributes a;
    // The lines are copied because a view from Next is valid only until the following call.
    QByteArray lines[4];
    {
        QByteArrayView line;
        for (int i = 0; i < 4 && reader.Next(line); ++i)
            lines[i] = line.toByteArray();
    }
    // An empty or missing line takes the fallback silently; a line that is no integer takes it
    // too, but leaves a note in Problems.
    const auto read = [&](int index, qint32 fallback, const QString& what) {
        if (lines[index].isEmpty())
            return fallback;
        const auto v = ParseInt(lines[index]);
        if (!v) {
            a.Problems.append(u"строка %1: %2 \"%3\" не является целым числом, принято %4"_s
                                  .arg(index + 1).arg(what, cp1251::Decode(lines[index])).arg(fallback));
            return fallback;
        }
        return *v;
    };
    // The values are on the second and fourth lines; the first and third are captions and are not
    // looked at.
    a.SchoolCode = read(1, 1, u"код учебного заведения"_s);
    // A year below EarliestYear is raised to it without a note: 1985 becomes 1991, while a missing
    // line gives 2008.
    a.Year = std::max(read(3, 2008, u"год выдачи"_s), EarliestYear);
    return a;
}

ColumnVisibility ReadColumns(LineReader&& reader)
{
    ColumnVisibility visible{};
    QByteArrayView line;
    // The flags are on the second line, after a caption. Only '1' shows a column, and positions
    // past the end of the line are hidden: "101" shows columns 0 and 2 and hides the other
    // fourteen.
    if (reader.Next(line) && reader.Next(line))
        for (int i = 0; i < 16; ++i)
            visible[i] = i < line.size() && line[i] == '1';
    return visible;
}

QList<SpecRow> ReadSpecRows(LineReader&& reader)
{
    QList<SpecRow> rows;
    UnicodeCheck unicode(reader.Path());
    QByteArrayView line;
    while (reader.Next(line)) {
        unicode.Line(line, reader.LineNumber());
        // Blank lines are not skipped, so row i always comes from line i + 1.
        rows.append(SplitSpecFileLine(cp1251::Decode(line)));
    }
    unicode.Finish();
    return rows;
}

} // namespace

void UnicodeCheck::Line(QByteArrayView line, qint64 number)
{
    // The marks are tested before the zero bytes, so that a marked UTF-16 file gets the message
    // that names its encoding.
    if (number == 1 && (line.startsWith("\xFF\xFE") || line.startsWith("\xFE\xFF")))
        throw ClassifierFolderError(LineError(Path, number, UnicodeText(u"UTF-16 (Юникод)"_s)));
    if (number == 1 && line.startsWith("\xEF\xBB\xBF"))
        throw ClassifierFolderError(LineError(Path, number, UnicodeText(u"UTF-8"_s)));
    // Windows-1251 text has no zero bytes; UTF-16 without its mark is full of them.
    if (line.contains('\0'))
        throw ClassifierFolderError(LineError(Path, number,
            u"в строке есть нулевые байты: файл, видимо, записан в кодировке UTF-16 (Юникод) или повреждён, а "
            "справочники хранятся в кодировке Windows-1251. Сохраните его в кодировке Windows-1251 (ANSI) или "
            "восстановите из резервной копии."_s));
    // One line that is not UTF-8 settles the question for the file. The tests above still run on
    // each later line.
    if (!AllUtf8)
        return;
    // The cast matters where char is signed: byte 0xE0 would be -32 there and never count as wide.
    const bool wide = std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    // A pure ASCII line reads the same in both encodings, so it neither clears AllUtf8 nor sets
    // FirstWide, where 0 means no wide line so far.
    AllUtf8 = !wide || cp1251::IsUtf8(line);
    if (AllUtf8 && wide && FirstWide == 0)
        FirstWide = number;
}

void UnicodeCheck::Finish() const
{
    // A file of ASCII alone has FirstWide 0 and passes.
    if (AllUtf8 && FirstWide > 0)
        throw ClassifierFolderError(LineError(Path, FirstWide, UnicodeText(u"UTF-8"_s)));
}

QStringList ReadItemFile(const QString& path) { return ReadItems(LineReader(path)); }
QStringList ReadItemFile(QByteArrayView bytes, const QString& name) { return ReadItems(LineReader(bytes, name)); }

QList<TSchoolInfo> ReadSchoolFile(const QString& path) { return ReadSchools(LineReader(path)); }
QList<TSchoolInfo> ReadSchoolFile(QByteArrayView bytes, const QString& name)
{
    // The reader lives only for this call, so `bytes` need not outlive it.
    return ReadSchools(LineReader(bytes, name));
}

SchoolAttributes ReadAttribFile(const QString& path) { return ReadAttributes(LineReader(path)); }
SchoolAttributes ReadAttribFile(QByteArrayView bytes, const QString& name)
{
    return ReadAttributes(LineReader(bytes, name));
}

ColumnVisibility ReadColumnsFile(const QString& path) { return ReadColumns(LineReader(path)); }
ColumnVisibility ReadColumnsFile(QByteArrayView bytes, const QString& name) { return ReadColumns(LineReader(bytes, name)); }

QList<SpecRow> ReadSpecFile(const QString& path) { return ReadSpecRows(LineReader(path)); }
QList<SpecRow> ReadSpecFile(QByteArrayView bytes, const QString& name) { return ReadSpecRows(LineReader(bytes, name)); }

void WriteAttribFile(const QString& path, qint32 schoolCode, qint32 year)
{
    WriteTextFile(path, {u"<код учебного заведения по справочнику>"_s, QString::number(schoolCode),
                         u"<актуальная год выдачи документов>"_s, QString::number(year)});
}

void StoreSchoolAttributes(Classifiers& c, qint32 schoolCode, qint32 year)
{
    WriteAttribFile(c.PathOf(u"Attrib.xml"_s), schoolCode, year);
    c.CurrentSchoolCode = schoolCode;
    c.CurrentYear = year;
}

void WriteColumnsFile(const QString& path, const ColumnVisibility& visible)
{
    // One character for each column, in the order ReadColumns takes them back from the second
    // line.
    QString flags(16, u'0');
    for (int i = 0; i < 16; ++i)
        if (visible[i])
            flags[i] = u'1';
    WriteTextFile(path, {u"[Видимость столбцов]"_s, flags});
}

Classifiers LoadClassifiers(const QString& filesFolder, SchoolInteraction& ui, ColumnVisibility& columns)
{
    Classifiers c;
    // The closing slash is needed because missingItemFile joins the folder directly to the prefix
    // and the file name.
    c.FilesFolder = filesFolder.endsWith(u'/') ? filesFolder : filesFolder + u'/';
    const auto mandatory = [&](const QString& base, const QString& missingMessage) {
        const QString path = c.PathOf(base);
        if (!QFileInfo::exists(path))
            throw ClassifierFolderError(missingMessage);
        return path;
    };
    const auto missingItemFile = [&](const QString& base) -> QString {
        return u"Отсутствует файл \""_s + Native(c.FilesFolder) + ClassifierPrefix + base + u" \""_s;
    };
    // A mandatory file that exists but cannot be read ends the program like a
    // missing one: going on with half a classifier would stamp wrong codes.
    try {
        c.LevelNames = ReadItemFile(mandatory(u"levels.xml"_s, missingItemFile(u"levels.xml"_s)));
        c.DocTypeNames = ReadItemFile(mandatory(u"types.xml"_s, missingItemFile(u"types.xml"_s)));
        c.SchoolList = SchoolTable(ReadSchoolFile(mandatory(u"Schools.xml"_s,
            u"Внимание! Отсутствует справочник учебных заведений! Дальнейшая работа невозможна!!"_s)));
    } catch (const ClassifierFolderError&) {
        // ClassifierFolderError is itself a VedarisError, so this handler has to stand first to
        // let it through unchanged. The next one turns other read failures into the same type, and
        // the caller has one error to catch for an unusable folder.
        throw;
    } catch (const VedarisError& e) {
        throw ClassifierFolderError(e.message());
    }

    // Set before the file is looked for, so a folder without a column file shows every column.
    columns = AllColumnsVisible();
    const QString columnsPath = c.PathOf(u"Columns.xml"_s);
    // A column file that cannot be read leaves every column shown; the
    // attributes are read all the same, or the records added in this run
    // would carry the default institution without a word.
    if (QFileInfo::exists(columnsPath)) {
        try {
            columns = ReadColumnsFile(columnsPath);
        } catch (const VedarisError& e) {
            columns = AllColumnsVisible();
            ui.ShowMessage(e.message());
        }
    }

    const QString attribPath = c.PathOf(u"Attrib.xml"_s);
    // With no attributes file the user is asked for the attributes instead, and there is nothing
    // left to read or check.
    if (!QFileInfo::exists(attribPath)) {
        ui.EditSchoolAttributes(c);
        return c;
    }
    try {
        const SchoolAttributes a = ReadAttribFile(attribPath);
        c.CurrentSchoolCode = a.SchoolCode;
        c.CurrentYear = a.Year;
        // Both kinds of trouble are gathered and shown as one message. An unknown institution code
        // is reported but kept.
        QStringList told;
        if (!a.Problems.isEmpty())
            told.append(u"Файл \"%1\" прочитан не полностью:\n%2"_s.arg(Native(attribPath), a.Problems.join(u'\n')));
        // Every record added would carry a code the classifier cannot name.
        if (!c.SchoolList.FirstOfCode(c.CurrentSchoolCode))
            told.append(u"В файле \"%1\" указано учреждение образования с кодом %2, которого нет в классификаторе "
                        "учебных заведений: новые записи получат этот код. Выберите учреждение в меню «Настройки» → "
                        "«Учреждение образования»."_s.arg(Native(attribPath)).arg(c.CurrentSchoolCode));
        if (!told.isEmpty())
            ui.ShowMessage(told.join(u'\n'));
    } catch (const VedarisError& e) {
        // When reading fails, neither attribute has been assigned yet, so the message names the
        // values that `c` started with.
        ui.ShowMessage(e.message() + u"\nУчреждение образования и год выдачи не прочитаны: новые записи получат "
                                     "код учреждения %1 и год %2, пока они не выбраны в меню «Настройки» → "
                                     "«Учреждение образования»."_s.arg(c.CurrentSchoolCode).arg(c.CurrentYear));
    }
    return c;
}

} // namespace vedaris
