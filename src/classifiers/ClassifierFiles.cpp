#include "classifiers/ClassifierFiles.h"

#include "base/Cp1251.h"
#include "core/Record.h"
#include "base/TextFile.h"
#include "base/UserInteraction.h"
#include "base/VedarisError.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vedaris {
namespace {

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

QString LineError(const QString& path, qint64 line, const QString& what)
{
    return QStringLiteral("Файл \"%1\", строка %2: %3").arg(Native(path)).arg(line).arg(what);
}

// The text after a marker of the item text; a marker that is missing leaves nothing.
QStringView After(QStringView text, QStringView marker, bool* found = nullptr)
{
    const qsizetype at = text.indexOf(marker);
    if (found)
        *found = at >= 0;
    return at < 0 ? QStringView() : text.sliced(at + marker.size());
}

// Codes index the level and type lists; none comes near this.
constexpr qint32 MaxItemCode = 65535;

QStringView UpToQuote(QStringView text)
{
    const qsizetype q = text.indexOf(u'"');
    return q < 0 ? QStringView() : text.first(q);
}

} // namespace

QStringList ReadItemFile(const QString& path)
{
    // Line ends are dropped before the scan, so an item may span lines;
    // lineStarts maps a position back to its line for the error messages.
    QString text;
    QList<qsizetype> lineStarts;
    {
        LineReader reader(path);
        QByteArrayView line;
        while (reader.Next(line)) {
            lineStarts.append(text.size());
            text += cp1251::Decode(line);
        }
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
    const auto ahead = [&](qsizetype& next, QStringView what) {
        if (next >= 0 && next < pos)
            next = all.indexOf(what, pos);
        return next < 0 ? -1 : next - pos;
    };
    for (;;) {
        const qsizetype item = all.indexOf(u"<Item", pos);
        if (item < 0)
            break;
        pos = std::min(item + 6, all.size());
        const QStringView rest = all.sliced(pos);
        const qsizetype slash = ahead(nextSlash, u"/>");
        const qsizetype close = ahead(nextClose, u"</Item>");
        qsizetype end = -1;
        if (slash >= 0 && close >= 0)
            end = std::min(slash, close);
        else
            end = std::max(slash, close);
        const QStringView itemText = end < 0 ? QStringView() : rest.first(end + 1);

        bool hasId = false;
        const QStringView afterId = After(itemText, u"id=\"", &hasId);
        const QStringView codeText = UpToQuote(afterId);
        const auto code = ParseInt(codeText);
        if (!hasId || !code)
            throw ClassifierFolderError(LineError(path, lineAt(item),
                QStringLiteral("у элемента Item нет кода (id=\"%1\" не является целым числом).").arg(codeText)));
        const QStringView name = UpToQuote(After(afterId.sliced(codeText.size()), u"name=\""));
        if (*code > MaxItemCode)
            throw ClassifierFolderError(LineError(path, lineAt(item),
                QStringLiteral("код элемента %1 больше %2.").arg(*code).arg(MaxItemCode)));
        if (*code >= 0 && names.size() < *code + 1) {
            while (names.size() < *code)
                names.append(QString());
            names.append(name.toString());
        }
    }
    return names;
}

QList<TSchoolInfo> ReadSchoolFile(const QString& path)
{
    QList<TSchoolInfo> schools;
    LineReader reader(path);
    QByteArrayView line;
    if (!reader.Next(line))
        return schools;
    while (reader.Next(line)) {
        if (line.isEmpty())
            continue;
        const auto fail = [&](const QString& what) {
            throw ClassifierFolderError(LineError(path, reader.LineNumber(), what));
        };
        QByteArrayView rest = line;
        const auto part = [&](const QString& name) {
            const qsizetype blank = rest.indexOf(' ');
            if (blank < 0)
                fail(QStringLiteral("после поля «%1» нет пробела.").arg(name));
            const QByteArrayView p = rest.first(blank);
            rest = rest.sliced(blank + 1);
            return p;
        };
        TSchoolInfo s;
        const QByteArrayView code = part(QStringLiteral("код"));
        const QByteArrayView group = part(QStringLiteral("группа"));
        const QByteArrayView date = part(QStringLiteral("дата"));
        const auto c = ParseInt(code);
        const auto g = ParseInt(group);
        s.ValidFrom = ParseDate(date);
        if (!c)
            fail(QStringLiteral("код \"%1\" не является целым числом.").arg(cp1251::Decode(code)));
        if (!g)
            fail(QStringLiteral("группа \"%1\" не является целым числом.").arg(cp1251::Decode(group)));
        if (!s.ValidFrom.isValid())
            fail(QStringLiteral("\"%1\" не является датой дд.мм.гггг.").arg(cp1251::Decode(date)));
        s.Code = *c;
        s.Group = *g;
        s.Name = cp1251::Decode(rest);
        schools.append(std::move(s));
    }
    return schools;
}

SchoolAttributes ReadAttribFile(const QString& path)
{
    // Four lines; reading past the end of a shorter file gives empty lines.
    SchoolAttributes a;
    QByteArray lines[4];
    {
        LineReader reader(path);
        QByteArrayView line;
        for (int i = 0; i < 4 && reader.Next(line); ++i)
            lines[i] = line.toByteArray();
    }
    const auto read = [&](int index, qint32 fallback, const QString& what) {
        if (lines[index].isEmpty())
            return fallback;
        const auto v = ParseInt(lines[index]);
        if (!v) {
            a.Problems.append(QStringLiteral("строка %1: %2 \"%3\" не является целым числом, принято %4")
                                  .arg(index + 1).arg(what, cp1251::Decode(lines[index])).arg(fallback));
            return fallback;
        }
        return *v;
    };
    a.SchoolCode = read(1, 1, QStringLiteral("код учебного заведения"));
    a.Year = std::max(read(3, 2008, QStringLiteral("год выдачи")), EarliestYear);
    return a;
}

void WriteAttribFile(const QString& path, qint32 schoolCode, qint32 year)
{
    WriteTextFile(path, {QStringLiteral("<код учебного заведения по справочнику>"), QString::number(schoolCode),
                         QStringLiteral("<актуальная год выдачи документов>"), QString::number(year)});
}

ColumnVisibility ReadColumnsFile(const QString& path)
{
    ColumnVisibility visible{};
    LineReader reader(path);
    QByteArrayView line;
    if (reader.Next(line) && reader.Next(line))
        for (int i = 0; i < 16; ++i)
            visible[i] = i < line.size() && line[i] == '1';
    return visible;
}

void WriteColumnsFile(const QString& path, const ColumnVisibility& visible)
{
    QString flags(16, u'0');
    for (int i = 0; i < 16; ++i)
        if (visible[i])
            flags[i] = u'1';
    WriteTextFile(path, {QStringLiteral("[Видимость столбцов]"), flags});
}

QList<SpecRow> ReadSpecFile(const QString& path)
{
    QList<SpecRow> rows;
    LineReader reader(path);
    QByteArrayView line;
    while (reader.Next(line))
        rows.append(SplitSpecFileLine(cp1251::Decode(line)));
    return rows;
}

Classifiers LoadClassifiers(const QString& filesFolder, UserInteraction& ui, ColumnVisibility& columns)
{
    Classifiers c;
    c.FilesFolder = filesFolder.endsWith(u'/') ? filesFolder : filesFolder + u'/';
    const auto mandatory = [&](const QString& base, const QString& missingMessage) {
        const QString path = c.PathOf(base);
        if (!QFileInfo::exists(path))
            throw ClassifierFolderError(missingMessage);
        return path;
    };
    const auto missingItemFile = [&](const QString& base) -> QString {
        return QStringLiteral("Отсутствует файл \"") + Native(c.FilesFolder) + ClassifierPrefix + base + QStringLiteral(" \"");
    };
    // A mandatory file that exists but cannot be read ends the program like a
    // missing one: going on with half a classifier would stamp wrong codes.
    try {
        c.LevelNames = ReadItemFile(mandatory(QStringLiteral("levels.xml"), missingItemFile(QStringLiteral("levels.xml"))));
        c.DocTypeNames = ReadItemFile(mandatory(QStringLiteral("types.xml"), missingItemFile(QStringLiteral("types.xml"))));
        c.SchoolList = SchoolTable(ReadSchoolFile(mandatory(QStringLiteral("Schools.xml"),
            QStringLiteral("Внимание! Отсутствует справочник учебных заведений! Дальнейшая работа невозможна!!"))));
    } catch (const ClassifierFolderError&) {
        throw;
    } catch (const VedarisError& e) {
        throw ClassifierFolderError(e.message());
    }

    columns = AllColumnsVisible();
    const QString columnsPath = c.PathOf(QStringLiteral("Columns.xml"));
    if (QFileInfo::exists(columnsPath)) {
        try {
            columns = ReadColumnsFile(columnsPath);
        } catch (const VedarisError& e) {
            ui.ShowMessage(e.message());
            return c;
        }
    }

    const QString attribPath = c.PathOf(QStringLiteral("Attrib.xml"));
    if (!QFileInfo::exists(attribPath)) {
        ui.EditSchoolAttributes(c);
        return c;
    }
    try {
        const SchoolAttributes a = ReadAttribFile(attribPath);
        c.CurrentSchoolCode = a.SchoolCode;
        c.CurrentYear = a.Year;
        if (!a.Problems.isEmpty())
            ui.ShowMessage(QStringLiteral("Файл \"%1\" прочитан не полностью:\n%2")
                               .arg(Native(attribPath), a.Problems.join(u'\n')));
    } catch (const VedarisError& e) {
        ui.ShowMessage(e.message());
    }
    return c;
}

} // namespace vedaris
