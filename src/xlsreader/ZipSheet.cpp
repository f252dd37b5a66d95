/*
 * Reads the first sheet of an .xlsx or .ods workbook into rows of text. Archive opens the zip and
 * feeds a part's bytes in chunks to a parser; there XmlPart turns them into XML tokens and
 * SheetCells gathers the cell texts. An .xlsx is followed through its relationships to the
 * workbook and the sheet, and its shared strings and styles must be read before the sheet that
 * refers to them, while an .ods needs one part. Refusals are thrown through Fail, and the limits
 * are checked while the data grows.
 */
#include "xlsreader/ZipSheet.h"

#include "base/TextFile.h"
#include "base/VedarisError.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QTime>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace vedaris {

namespace {

[[noreturn]] void Fail(const QString& path, const QString& reason)
{
    throw VedarisError(FileErrorText(u"прочитать"_s, path, reason));
}

QString Count(qsizetype n)
{
    return QLocale(QLocale::Russian).toString(n);
}

// One XML part read as its bytes come: the reader is handed more whenever it
// runs out, so no part is ever held whole.
class XmlPart {
public:
    // Keeps references to all three arguments, so they must outlive the object.
    XmlPart(const ChunkSource& source, const QString& path, const QString& part)
        : Source(source), Path(path), Part(part)
    {
    }

    QXmlStreamReader::TokenType Next()
    {
        for (;;) {
            const QXmlStreamReader::TokenType t = Xml.readNext();
            // Running out of bytes is reported as this error, but the reader resumes after
            // addData. It becomes a real failure once the source has returned nothing and the
            // reader still wants more. A finished document yields EndDocument instead, so the
            // check has to stand before the general one below.
            if (Xml.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
                if (!Ended) {
                    char buffer[65536];
                    const qsizetype got = Source(buffer, qsizetype(sizeof buffer));
                    if (got > 0)
                        Xml.addData(QByteArray(buffer, got));
                    else
                        Ended = true;
                    continue;
                }
                Fail(Path, u"часть книги \"%1\" оборвана: её XML не закончен"_s.arg(Part));
            }
            if (Xml.hasError())
                Fail(Path, u"часть книги \"%1\" повреждена: ошибка XML в строке %2, столбце %3 (%4)"_s
                               .arg(Part)
                               .arg(Xml.lineNumber())
                               .arg(Xml.columnNumber())
                               .arg(Xml.errorString()));
            if (t == QXmlStreamReader::DTD)
                Fail(Path, u"часть книги \"%1\" содержит объявление DTD, которого в книгах не бывает"_s.arg(Part));
            // The reader builds its attribute list anew on every call: once per element here.
            if (t == QXmlStreamReader::StartElement)
                Attributes = Xml.attributes();
            return t;
        }
    }

    // Reads to the end of the element just started.
    void SkipElement()
    {
        // Call it right after a StartElement: that element counts as depth 1, and the matching end
        // is consumed too, so a caller keeping its own depth must not count the element.
        int depth = 1;
        while (depth > 0) {
            const auto t = Next();
            if (t == QXmlStreamReader::StartElement)
                ++depth;
            else if (t == QXmlStreamReader::EndElement)
                --depth;
            else if (t == QXmlStreamReader::EndDocument)
                return;
        }
    }

    // Names come without their namespace prefix, so "table:table-row" is compared as "table-row".
    // The view holds until the next token is read.
    QStringView Name() const { return Xml.name(); }
    QStringView Text() const { return Xml.text(); }
    // Looks in the attributes of the element started last; they stay available while its text is
    // read. The view points into that list, so copy it before Next reaches another start. A
    // missing attribute gives an empty view, which fails the number conversions.
    QStringView Attribute(QStringView name) const
    {
        for (const QXmlStreamAttribute& a : Attributes)
            if (a.name() == name)
                return a.value();
        return {};
    }
    bool HasAttribute(QStringView name) const
    {
        for (const QXmlStreamAttribute& a : Attributes)
            if (a.name() == name)
                return true;
        return false;
    }
    // An attribute of another namespace, such as the relationship's r:id.
    QStringView PrefixedAttribute(QStringView name) const
    {
        for (const QXmlStreamAttribute& a : Attributes)
            if (a.name() == name && !a.prefix().isEmpty())
                return a.value();
        return {};
    }

    [[noreturn]] void Broken(const QString& what) const
    {
        Fail(Path, u"часть книги \"%1\" повреждена: %2 (строка %3)"_s.arg(Part, what).arg(Xml.lineNumber()));
    }
    // Callers check after each append, so an oversized text is refused while it grows and not
    // after it has been collected.
    void Grown(const QString& cell) const
    {
        if (cell.size() > MaxTableCellChars)
            Fail(Path, u"в ячейке больше 1 МБ текста (часть \"%1\", строка %2); файл повреждён или это не список"_s
                           .arg(Part)
                           .arg(Xml.lineNumber()));
    }

private:
    const ChunkSource& Source;
    const QString& Path;
    const QString& Part;
    QXmlStreamReader Xml;
    QXmlStreamAttributes Attributes;
    bool Ended = false;
};

// Cells put at their places, with every limit held: a cell far to the right
// or far down costs the empty cells before it.
class SheetCells {
public:
    explicit SheetCells(const QString& path) : Path(path) {}

    // Row and column are zero-based and must not be negative. Empty texts return before the
    // limits, so a formatted but blank cell far away costs nothing. A second text for the same
    // place replaces the first.
    void Put(qint64 row, qint64 column, QString text)
    {
        if (text.isEmpty())
            return;
        if (row >= MaxTableRows)
            Fail(Path, u"на листе больше %1 строк"_s.arg(Count(MaxTableRows)));
        if (column >= MaxTableColumns)
            Fail(Path, u"на листе больше %1 столбцов"_s.arg(Count(MaxTableColumns)));
        if (Rows.size() <= row)
            Rows.resize(row + 1);
        QStringList& cells = Rows[row];
        if (cells.size() <= column) {
            // Counts what the row grows by, before it grows: a first cell in column 4 adds 5, a
            // later one in column 6 adds 2 more. Filling a gap inside the row adds nothing.
            Cells += column + 1 - cells.size();
            if (Cells > MaxTableCells)
                Fail(Path, u"на листе больше %1 ячеек; это не список выпускников"_s.arg(Count(MaxTableCells)));
            cells.resize(column + 1);
        }
        cells[column] = std::move(text);
    }

    // Moves the rows out, so call it once, when the sheet has been read.
    TableRows Take()
    {
        TrimTable(Rows);
        return std::move(Rows);
    }

private:
    const QString& Path;
    TableRows Rows;
    qint64 Cells = 0;
};

// Excel writes characters XML cannot carry as _xHHHH_.
QString UnescapeOoxml(QString text)
{
    if (!text.contains(u"_x"))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The pattern is seven characters long: "_x000D_" becomes a carriage return. An escaped
        // underscore protects what follows it: "_x005F_x000D_" gives "_", then goes on at
        // "x000D_", which no longer matches, so the text "_x000D_" comes out.
        if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
            bool ok = false;
            const uint code = QStringView(text).sliced(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out.append(QChar(char16_t(code)));
                // Six here and one from the loop pass over the whole escape.
                i += 6;
                continue;
            }
        }
        out.append(text[i]);
    }
    return out;
}

// The text of a string item: its <t> runs, without the phonetic <rPh> ones.
QString StringItem(XmlPart& xml)
{
    // Starts just after the item's opening tag and consumes its closing one. Characters outside
    // <t>, such as the line breaks between runs, are dropped. The escapes are decoded once the
    // runs have been joined.
    QString text;
    int inText = 0;
    int depth = 1;
    while (depth > 0) {
        const auto t = xml.Next();
        if (t == QXmlStreamReader::StartElement) {
            if (xml.Name() == u"rPh") {
                xml.SkipElement();
                continue;
            }
            ++depth;
            if (xml.Name() == u"t")
                ++inText;
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
            if (xml.Name() == u"t" && inText > 0)
                --inText;
        } else if (t == QXmlStreamReader::Characters && inText > 0) {
            // Appended, because one text can arrive as several Characters tokens.
            text.append(xml.Text());
            xml.Grown(text);
        } else if (t == QXmlStreamReader::EndDocument) {
            break;
        }
    }
    return UnescapeOoxml(std::move(text));
}

// "B12" as its zero-based column and row; false when it is no reference.
bool CellReference(QStringView ref, qint64& row, qint64& column)
{
    qsizetype i = 0;
    qint64 c = 0;
    // Letters are digits of base 26 without a zero: "B12" gives 2, stored as column 1 with row 11,
    // and "AA1" gives 26 + 1 = 27, stored as column 26. At most four letters are taken; a fifth
    // makes the row number fail to parse.
    while (i < ref.size() && i < 4 && ref[i].isLetter() && ref[i].unicode() < 128) {
        c = c * 26 + (ref[i].toUpper().unicode() - u'A' + 1);
        ++i;
    }
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const qint64 r = ref.sliced(i).toLongLong(&ok);
    if (!ok || r < 1 || r > qint64(1) << 40)
        return false;
    // Written on success alone, so on false the caller's values stay as they were. ParseXlsxSheet
    // relies on that for cells without a reference.
    row = r - 1;
    column = c - 1;
    return true;
}

// Whether a format code shows dates or times, once its quoted texts, escaped
// characters and bracketed colours and conditions are left aside.
XlsxStyles::Style StyleOfFormatCode(QStringView code)
{
    // Collects the characters that really format the value, in lower case: "[Red]000" leaves
    // "000", and "0\d" leaves "0", so the escaped letter does not make it a date.
    QString bare;
    bool quoted = false;
    bool bracketed = false;
    QString bracket;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            quoted = c != u'"';
        } else if (bracketed) {
            if (c == u']') {
                bracketed = false;
                // [h], [mm], [ss]: elapsed time.
                const QString b = bracket.toLower();
                if (!b.isEmpty() && (b[0] == u'h' || b[0] == u'm' || b[0] == u's') &&
                    b.count(b[0]) == b.size())
                    bare.append(b);
            } else {
                bracket.append(c);
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'[') {
            bracketed = true;
            bracket.clear();
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is shown as it stands, or is padding
        } else if (c == u';') {
            break; // the first section decides
        } else {
            bare.append(c.toLower());
        }
    }
    XlsxStyles::Style style;
    if (bare == u"general")
        return style;
    // Year or day letters win over time letters, so "dd.mm.yyyy hh:mm" counts as a date. The
    // letter m decides nothing by itself, since it can mean months or minutes.
    if (bare.contains(u'y') || bare.contains(u'd'))
        style.Shows = XlsxStyles::Date;
    else if (bare.contains(u'h') || bare.contains(u's'))
        style.Shows = bare.contains(u's') ? XlsxStyles::Time : XlsxStyles::TimeNoSeconds;
    else if (!bare.isEmpty() && bare.size() <= 30 && bare.count(u'0') == bare.size()) {
        // A code of nothing but zeros, such as "000000", asks for padding to that many digits,
        // here 6. The cap of 30 keeps the width within its quint8.
        style.Shows = XlsxStyles::ZeroPadded;
        style.Width = quint8(bare.size());
    }
    return style;
}

XlsxStyles::Style StyleOfBuiltinFormat(int id)
{
    // These numbers can be used without a numFmt entry in the workbook. 22 shows a date with a
    // time and is treated as a date; a number not listed here stays General.
    XlsxStyles::Style style;
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        style.Shows = XlsxStyles::Date;
    else if (id == 18 || id == 20 || id == 45)
        style.Shows = XlsxStyles::TimeNoSeconds;
    else if (id == 19 || id == 21 || id == 46 || id == 47)
        style.Shows = XlsxStyles::Time;
    return style;
}

// A day number of the workbook's calendar as dd.mm.yyyy, or an empty text
// when it is out of the calendar's range.
QString SerialDate(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return {};
    // The fraction is the time of day and is dropped here.
    const qint64 day = qint64(std::floor(serial));
    QDate date;
    if (date1904)
        date = QDate(1904, 1, 1).addDays(day);
    else if (day >= 61 || day == 0)
        date = QDate(1899, 12, 30).addDays(day);
    else if (day == 60)
        return u"29.02.1900"_s; // the day Excel's calendar has and the world's has not
    else
        date = QDate(1899, 12, 31).addDays(day);
    return date.toString(u"dd.MM.yyyy"_s);
}

QString SerialTime(double serial, bool seconds)
{
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return {};
    const double fraction = serial - std::floor(serial);
    // Rounded to whole seconds, because a fraction of a day is seldom exact: 0.5 gives 43200, or
    // 12:00:00. A fraction just under one rounds to 86400, which the remainder turns into
    // 00:00:00. Without seconds they are cut, not rounded: 0.52 is 12:28:48 and shows as "12:28".
    const int secs = int(std::lround(fraction * 86400)) % 86400;
    return QTime(0, 0).addSecs(secs).toString(seconds ? u"hh:mm:ss"_s : u"hh:mm"_s);
}

QString XlsxNumber(QStringView value, const XlsxStyles::Style& style, bool date1904)
{
    bool ok = false;
    const double d = value.trimmed().toDouble(&ok);
    // A value that is no number is kept as it stands.
    if (!ok)
        return value.toString();
    // A style that does not suit the value, such as a date style on a negative number, breaks out
    // of the switch and gives the plain number.
    switch (style.Shows) {
    case XlsxStyles::Date:
        if (QString t = SerialDate(d, date1904); !t.isEmpty())
            return t;
        break;
    case XlsxStyles::Time:
    case XlsxStyles::TimeNoSeconds:
        if (QString t = SerialTime(d, style.Shows == XlsxStyles::Time); !t.isEmpty())
            return t;
        break;
    case XlsxStyles::ZeroPadded:
        // 42 under "000000" gives "000042". A number longer than the width keeps all its digits;
        // negative and fractional ones are not padded.
        if (d >= 0 && d == std::trunc(d) && d < 1e15)
            return QString::number(qint64(d)).rightJustified(style.Width, u'0');
        break;
    case XlsxStyles::General:
        break;
    }
    return SheetNumberText(d);
}

// "2020-09-01" or "2020-09-01T10:00:00" as 01.09.2020; other texts unchanged.
QString IsoDate(QStringView value)
{
    // Ten characters hold the date, so a time after it is dropped.
    const QDate date = QDate::fromString(value.left(10).toString(), Qt::ISODate);
    return date.isValid() ? date.toString(u"dd.MM.yyyy"_s) : value.toString();
}

} // namespace

QString SheetNumberText(double d)
{
    // Whole numbers below 1e15 fit qint64 exactly and are written without an exponent; others get
    // up to 15 significant digits, which hides binary noise: 0.1 + 0.2 gives "0.3".
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

QStringList ParseXlsxSharedStrings(const ChunkSource& source, const QString& path, const QString& part)
{
    XmlPart xml(source, path, part);
    QStringList strings;
    for (;;) {
        const auto t = xml.Next();
        if (t == QXmlStreamReader::EndDocument)
            break;
        if (t == QXmlStreamReader::StartElement && xml.Name() == u"si") {
            if (strings.size() >= MaxTableCells)
                Fail(path, u"в книге больше %1 строк текста; это не список выпускников"_s.arg(Count(MaxTableCells)));
            // Empty items are added as well: cells refer to a string by its position, and leaving
            // one out would shift all that follow.
            strings.append(StringItem(xml));
        }
    }
    return strings;
}

XlsxStyles ParseXlsxStyles(const ChunkSource& source, const QString& path, const QString& part)
{
    XmlPart xml(source, path, part);
    XlsxStyles styles;
    QHash<int, XlsxStyles::Style> formats;
    // The part has <xf> elements in other lists too, while a cell's style number counts those
    // inside <cellXfs>.
    bool inCellXfs = false;
    for (;;) {
        const auto t = xml.Next();
        if (t == QXmlStreamReader::EndDocument)
            break;
        if (t == QXmlStreamReader::StartElement) {
            if (xml.Name() == u"numFmt") {
                bool ok = false;
                const int id = xml.Attribute(u"numFmtId").toInt(&ok);
                // Formats must come before the <xf> entries that use them, because each entry is
                // resolved as it is read. Past the limit further formats are ignored, whereas too
                // many cell styles stop the reading.
                if (ok && formats.size() < 65536)
                    formats.insert(id, StyleOfFormatCode(xml.Attribute(u"formatCode")));
            } else if (xml.Name() == u"cellXfs") {
                inCellXfs = true;
            } else if (xml.Name() == u"xf" && inCellXfs) {
                if (styles.CellStyles.size() >= 65536)
                    xml.Broken(u"стилей ячеек больше 65 536"_s);
                const int id = xml.Attribute(u"numFmtId").toInt();
                // The workbook's own format goes before the built-in meaning of the same number.
                // An absent or unreadable number is 0, which is General unless the workbook
                // defines it.
                styles.CellStyles.append(formats.contains(id) ? formats.value(id) : StyleOfBuiltinFormat(id));
                xml.SkipElement();
            }
        } else if (t == QXmlStreamReader::EndElement && xml.Name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    return styles;
}

TableRows ParseXlsxSheet(const ChunkSource& source, const QStringList& shared, const XlsxStyles& styles,
                         const QString& path, const QString& part)
{
    XmlPart xml(source, path, part);
    SheetCells cells(path);
    // Both start before the first place, so a sheet that leaves out the references is counted from
    // row 0, column 0.
    qint64 row = -1;
    qint64 column = -1;
    for (;;) {
        const auto t = xml.Next();
        if (t == QXmlStreamReader::EndDocument)
            break;
        if (t != QXmlStreamReader::StartElement)
            continue;
        if (xml.Name() == u"row") {
            bool ok = false;
            const qint64 r = xml.Attribute(u"r").toLongLong(&ok);
            // The row's number is optional; without it the row follows the previous one. After
            // r="5" (row 4) an unnumbered row is row 5.
            row = ok && r >= 1 ? r - 1 : row + 1;
            column = -1;
            continue;
        }
        if (xml.Name() != u"c")
            continue;
        qint64 cellRow = std::max<qint64>(row, 0);
        qint64 cellColumn = column + 1;
        // Overwrites the defaults when the cell names its place. The next cell without a reference
        // then follows this one: after "D2" it lands in column 4.
        CellReference(xml.Attribute(u"r"), cellRow, cellColumn);
        column = cellColumn;
        const QString type = xml.Attribute(u"t").toString();
        bool styleOk = false;
        const qsizetype s = xml.Attribute(u"s").toLongLong(&styleOk);
        // A missing or out-of-range style number means General, not an error.
        const XlsxStyles::Style style =
            styleOk && s >= 0 && s < styles.CellStyles.size() ? styles.CellStyles[s] : XlsxStyles::Style();

        // The cell's <v> text, or its inline string.
        QString value;
        QString inlineText;
        bool hasInline = false;
        int depth = 1;
        bool inValue = false;
        while (depth > 0) {
            const auto u = xml.Next();
            if (u == QXmlStreamReader::EndDocument)
                break;
            if (u == QXmlStreamReader::StartElement) {
                if (xml.Name() == u"is") {
                    hasInline = true;
                    // StringItem consumes the closing tag as well, hence no change of depth here.
                    inlineText = StringItem(xml);
                    continue;
                }
                if (xml.Name() == u"f") { // a formula: its value is in <v>
                    xml.SkipElement();
                    continue;
                }
                ++depth;
                // Any nested start or end clears the flag, so text outside <v> is not taken for
                // the value.
                inValue = xml.Name() == u"v";
            } else if (u == QXmlStreamReader::EndElement) {
                --depth;
                inValue = false;
            } else if (u == QXmlStreamReader::Characters && inValue) {
                value.append(xml.Text());
                xml.Grown(value);
            }
        }

        QString text;
        if (type == u"s") {
            bool ok = false;
            const qsizetype index = value.trimmed().toLongLong(&ok);
            // A blank index leaves the cell empty. One that is no number or lies past the list
            // stops the reading, because the text it stood for cannot be recovered.
            if (!value.trimmed().isEmpty()) {
                if (!ok || index < 0 || index >= shared.size())
                    xml.Broken(u"ячейка ссылается на строку текста %1, которой в книге нет"_s.arg(value.left(20)));
                text = shared[index];
            }
        } else if (type == u"inlineStr") {
            text = hasInline ? inlineText : UnescapeOoxml(value);
        } else if (type == u"str" || type == u"e") {
            text = UnescapeOoxml(value);
        } else if (type == u"b") {
            text = value.trimmed() == u"1" ? u"ИСТИНА"_s : value.trimmed() == u"0" ? u"ЛОЖЬ"_s : value;
        } else if (type == u"d") {
            text = IsoDate(value.trimmed());
        } else if (!value.isEmpty()) {
            // Cells without a type, or with one not named above, hold numbers; the style decides
            // how they are written. Under a date style 44075 becomes 01.09.2020.
            text = XlsxNumber(value, style, styles.Date1904);
        }
        cells.Put(cellRow, cellColumn, std::move(text));
    }
    return cells.Take();
}

// A repeat or space count of the sheet: one when it is absent, not a number or below one.
qint64 CountAttribute(const XmlPart& xml, QStringView name)
{
    bool ok = false;
    const qint64 n = xml.Attribute(name).toLongLong(&ok);
    return ok && n >= 1 ? n : 1;
}

TableRows ParseOdsContent(const ChunkSource& source, const QString& path, const QString& part)
{
    // Past any sheet: repeated empty rows and columns move the place this far at most.
    constexpr qint64 Far = qint64(1) << 40;
    XmlPart xml(source, path, part);
    SheetCells cells(path);
    // Find the first table.
    for (;;) {
        const auto t = xml.Next();
        if (t == QXmlStreamReader::EndDocument)
            return {};
        // Only the first table with a name is read; the function returns at that table's end.
        if (t == QXmlStreamReader::StartElement && xml.Name() == u"table" &&
            xml.HasAttribute(u"name"))
            break;
    }
    // From here depth counts open elements, the table itself being 1. Rows and skipped elements
    // are consumed with their closing tags and are not counted.
    qint64 row = 0;
    int depth = 1;
    while (depth > 0) {
        const auto t = xml.Next();
        if (t == QXmlStreamReader::EndDocument)
            break;
        if (t == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (t != QXmlStreamReader::StartElement)
            continue;
        if (xml.Name() != u"table-row") {
            // Column declarations, shapes, named ranges: no cells.
            if (xml.Name() == u"table-column" || xml.Name() == u"shapes" || xml.Name() == u"named-expressions" ||
                xml.Name() == u"table-source" || xml.Name() == u"scenario")
                xml.SkipElement();
            else
                ++depth; // row groups and header rows hold rows
            continue;
        }
        const qint64 rowsRepeated = CountAttribute(xml, u"number-rows-repeated");

        // The row's cells: (column, text), empty ones only moving the column on.
        QList<std::pair<qint64, QString>> rowCells;
        qint64 column = 0;
        int rowDepth = 1;
        while (rowDepth > 0) {
            const auto u = xml.Next();
            if (u == QXmlStreamReader::EndDocument)
                break;
            if (u == QXmlStreamReader::EndElement) {
                --rowDepth;
                continue;
            }
            if (u != QXmlStreamReader::StartElement)
                continue;
            // Covered cells, those under a merged neighbour, still take up their columns, so they
            // are read like others to keep the following ones in place.
            if (xml.Name() != u"table-cell" && xml.Name() != u"covered-table-cell") {
                xml.SkipElement();
                continue;
            }
            const qint64 repeated = CountAttribute(xml, u"number-columns-repeated");
            // Copied to strings now, since the paragraphs read below replace the attribute list.
            const QString valueType = xml.Attribute(u"value-type").toString();
            const QString value = xml.Attribute(u"value").toString();
            const QString dateValue = xml.Attribute(u"date-value").toString();

            // The cell's shown text: its paragraphs, one per line.
            QString shown;
            int paragraphs = 0;
            int cellDepth = 1;
            while (cellDepth > 0) {
                const auto v = xml.Next();
                if (v == QXmlStreamReader::EndDocument)
                    break;
                if (v == QXmlStreamReader::EndElement) {
                    --cellDepth;
                    continue;
                }
                // Depth 1 is the cell itself: characters there are the white space between
                // paragraphs. The shown text sits at depth 2 or more, inside a paragraph or a
                // span.
                if (v == QXmlStreamReader::Characters && cellDepth >= 2) {
                    shown.append(xml.Text());
                    xml.Grown(shown);
                    continue;
                }
                if (v != QXmlStreamReader::StartElement)
                    continue;
                const QStringView name = xml.Name();
                // Comments, footnotes, pictures, nested tables and ruby text may carry paragraphs
                // of their own, which would mix into the cell's text.
                if (name == u"annotation" || name == u"note" || name == u"frame" || name == u"table" ||
                    name == u"ruby-text") {
                    xml.SkipElement();
                    continue;
                }
                ++cellDepth;
                if (name == u"p" || name == u"h") {
                    // The break goes before the second and later paragraphs, so one paragraph gets
                    // none at its end.
                    if (paragraphs++ > 0)
                        shown.append(u'\n');
                } else if (name == u"s") {
                    qint64 spaces = CountAttribute(xml, u"c");
                    // A count over the limit is cut to one past it: enough for Grown to refuse the
                    // cell, without building the huge text first.
                    if (spaces > MaxTableCellChars)
                        spaces = MaxTableCellChars + 1;
                    shown.append(QString(qsizetype(spaces), u' '));
                    xml.Grown(shown);
                } else if (name == u"tab") {
                    shown.append(u'\t');
                } else if (name == u"line-break") {
                    shown.append(u'\n');
                }
            }

            QString text = shown;
            if (valueType == u"float") {
                // The shown text keeps a number's leading zeros; anything
                // else shown (grouping, a locale's comma) gives the plain number.
                bool digits = !shown.isEmpty();
                // Shown "007" with value 7 stays "007"; shown "1 234,50" with value 1234.5 gives
                // "1234.5". With nothing shown the value is used, and without a readable value the
                // shown text stays.
                for (const QChar c : shown)
                    digits = digits && c >= u'0' && c <= u'9';
                bool isNumber = false;
                const double d = value.toDouble(&isNumber);
                if (!digits && isNumber)
                    text = SheetNumberText(d);
            } else if (valueType == u"date" && !dateValue.isEmpty()) {
                text = IsoDate(dateValue);
            }
            if (!text.isEmpty()) {
                // Checked for cells with text alone, so the long run of repeated empty cells that
                // often ends a row is accepted and merely moves the column.
                if (column + repeated > MaxTableColumns)
                    Fail(path, u"на листе больше %1 столбцов"_s.arg(Count(MaxTableColumns)));
                for (qint64 k = 0; k < repeated; ++k)
                    rowCells.append({column + k, text});
            }
            column = std::min<qint64>(column + std::min<qint64>(repeated, Far), Far);
        }
        // A row without text stores nothing however often it repeats, so the empty rows filling a
        // sheet down to its end are not counted against the limit.
        if (!rowCells.isEmpty()) {
            if (row + rowsRepeated > MaxTableRows)
                Fail(path, u"на листе больше %1 строк"_s.arg(Count(MaxTableRows)));
            // Each repeat is put as a row of its own: a row repeated 3 times at row 5 fills rows
            // 5, 6 and 7.
            for (qint64 k = 0; k < rowsRepeated; ++k)
                for (const auto& [c, text] : rowCells)
                    cells.Put(row + k, c, text);
        }
        row = std::min<qint64>(row + std::min<qint64>(rowsRepeated, Far), Far);
    }
    return cells.Take();
}

namespace {

// An opened archive and the unpacked bytes read from it so far, all parts together.
class Archive {
public:
    // Keeps a reference to the path, which must outlive the archive. The head is looked at before
    // zip_open, so that an .xls or a password-protected book gets its own message instead of "not
    // a zip archive".
    Archive(const QString& path, const QString& kind) : Path(path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            Fail(path, file.errorString());
        const QByteArray head = file.read(8);
        file.close();
        RefuseCompoundFile(head, kind);
        int error = 0;
        Zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
        if (!Zip)
            RefuseArchive(error, kind);
    }
    // The archive's bytes already in memory, which must outlive it; `path` names them.
    Archive(QByteArrayView bytes, const QString& path, const QString& kind) : Path(path)
    {
        RefuseCompoundFile(bytes.first(std::min<qsizetype>(8, bytes.size())), kind);
        zip_error_t error;
        zip_error_init(&error);
        // The 0 leaves the buffer with the caller: libzip neither copies nor frees it.
        zip_source_t* source = zip_source_buffer_create(bytes.data(), zip_uint64_t(bytes.size()), 0, &error);
        if (source) {
            Zip = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!Zip)
                zip_source_free(source);
        }
        // Read before zip_error_fini clears it.
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        if (!Zip)
            RefuseArchive(code, kind);
    }
    ~Archive()
    {
        if (Zip)
            zip_discard(Zip);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool Has(const QString& name) const { return Locate(name) >= 0; }

private:
    [[noreturn]] void RefuseArchive(int error, const QString& kind) const
    {
        if (error == ZIP_ER_NOZIP)
            Fail(Path, u"это не книга %1: файл не является zip-архивом"_s.arg(kind));
        Fail(Path, u"архив книги повреждён (%1)"_s.arg(ZipError(error)));
    }
    void RefuseCompoundFile(QByteArrayView head, const QString& kind) const
    {
        if (head.startsWith("\xD0\xCF\x11\xE0"))
            Fail(Path, u"это не книга %1: книга защищена паролем или сохранена в другом формате (например, .xls)"_s
                           .arg(kind));
    }

public:

    // Runs `read` over the part's bytes as they are unpacked.
    template <typename F>
    auto Read(const QString& name, F&& read)
    {
        // Returns whatever `read` returns. The source given to it refers to locals of this call,
        // so `read` must finish with it and not keep it.
        const zip_int64_t index = Locate(name);
        if (index < 0)
            Fail(Path, u"в книге нет части \"%1\"; файл повреждён"_s.arg(name));
        // A size the archive claims is refused at once; a size it hides is
        // counted as the bytes come.
        zip_stat_t stat;
        zip_stat_init(&stat);
        // Unpacked adds up over all parts read from this archive, so a part is measured against
        // what is left: after 200 MB of a 256 MB limit, one claiming 60 MB is refused.
        if (zip_stat_index(Zip, zip_uint64_t(index), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
            stat.size > zip_uint64_t(MaxTableFileBytes - Unpacked))
            TooLarge();
        zip_file_t* opened = zip_fopen_index(Zip, zip_uint64_t(index), 0);
        if (!opened) {
            const int code = zip_error_code_zip(zip_get_error(Zip));
            if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
                Fail(Path, u"книга защищена паролем"_s);
            Fail(Path, u"часть книги \"%1\" не читается (%2)"_s.arg(name, ZipError(code)));
        }
        // Closes the part when a parser throws as well.
        const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(opened, zip_fclose);
        const ChunkSource source = [&](char* into, qsizetype room) -> qsizetype {
            const zip_int64_t got = zip_fread(file.get(), into, zip_uint64_t(room));
            if (got < 0)
                Fail(Path, u"часть книги \"%1\" повреждена (%2)"_s.arg(
                               name, ZipError(zip_error_code_zip(zip_file_get_error(file.get())))));
            Unpacked += got;
            // Also catches a part whose claimed size was absent or too small.
            if (Unpacked > MaxTableFileBytes)
                TooLarge();
            return qsizetype(got);
        };
        return read(source, name);
    }

private:
    [[noreturn]] void TooLarge() const
    {
        Fail(Path, u"распакованная книга больше 256 МБ; файл повреждён или это не список"_s);
    }
    zip_int64_t Locate(const QString& name) const
    {
        const QByteArray utf8 = name.toUtf8();
        // The exact name goes first, then any spelling in another case, for archives whose
        // relationships and entries differ in that.
        zip_int64_t index = zip_name_locate(Zip, utf8.constData(), 0);
        if (index < 0)
            index = zip_name_locate(Zip, utf8.constData(), ZIP_FL_NOCASE);
        return index;
    }
    static QString ZipError(int code)
    {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        const QString text = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        return text;
    }

    const QString& Path;
    zip_t* Zip = nullptr;
    qint64 Unpacked = 0;
};

struct Relationship {
    QString Id;
    QString Type;
    QString Target;
};

QList<Relationship> Relationships(const ChunkSource& source, const QString& path, const QString& part)
{
    XmlPart xml(source, path, part);
    QList<Relationship> out;
    for (;;) {
        const auto t = xml.Next();
        if (t == QXmlStreamReader::EndDocument)
            break;
        if (t == QXmlStreamReader::StartElement && xml.Name() == u"Relationship") {
            if (out.size() >= 100000)
                xml.Broken(u"слишком много связей"_s);
            // External targets lie outside the archive and cannot be one of its parts.
            if (xml.Attribute(u"TargetMode") == u"External")
                continue;
            out.append({xml.Attribute(u"Id").toString(), xml.Attribute(u"Type").toString(),
                        xml.Attribute(u"Target").toString()});
        }
    }
    return out;
}

// A relationship's target as a part name: relative to the folder of the part
// whose relationships name it, or from the archive's root.
QString PartName(const QString& folder, const QString& target)
{
    // Folder "xl" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml"; "/xl/styles.xml"
    // ignores the folder, and "../a.xml" from "xl" gives "a.xml". The leading slash lets cleanPath
    // resolve ".." against the root, and is stripped since archive names have none.
    const QString joined = target.startsWith(u'/') ? target : folder + u'/' + target;
    QString clean = QDir::cleanPath(u'/' + joined);
    while (clean.startsWith(u'/'))
        clean.remove(0, 1);
    return clean;
}

QString FolderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

QString RelationshipsOf(const QString& part)
{
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a part at the root gives "_rels/" and
    // its name.
    const QString folder = FolderOf(part);
    const QString name = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + u"_rels/"_s + name + u".rels"_s;
}

// Compares the end of the type, because the beginning of that URI differs between the two variants
// of the format. The pointer leads into the list, so the list must outlive it. Null when none
// matches.
const Relationship* OfType(const QList<Relationship>& rels, QStringView type)
{
    for (const Relationship& r : rels)
        if (r.Type.endsWith(type))
            return &r;
    return nullptr;
}

} // namespace

namespace {

TableRows ReadXlsx(Archive& zip, const QString& path)
{
    // The workbook, as the package's relationships name it.
    QString workbook = u"xl/workbook.xml"_s;
    if (zip.Has(u"_rels/.rels"_s)) {
        const auto rels = zip.Read(u"_rels/.rels"_s, [&](const ChunkSource& s, const QString& part) {
            return Relationships(s, path, part);
        });
        if (const Relationship* r = OfType(rels, u"/officeDocument"))
            workbook = PartName(QString(), r->Target);
    }
    if (!zip.Has(workbook))
        Fail(path, u"это не книга .xlsx: в архиве нет листов книги"_s);

    // Its first sheet and whether it counts days from 1904.
    QString firstSheetId;
    bool date1904 = false;
    zip.Read(workbook, [&](const ChunkSource& s, const QString& part) {
        XmlPart xml(s, path, part);
        for (;;) {
            const auto t = xml.Next();
            if (t == QXmlStreamReader::EndDocument)
                break;
            if (t != QXmlStreamReader::StartElement)
                continue;
            if (xml.Name() == u"workbookPr") {
                const QStringView v = xml.Attribute(u"date1904");
                date1904 = v == u"1" || v == u"true";
            } else if (xml.Name() == u"sheet" && firstSheetId.isEmpty()) {
                firstSheetId = xml.PrefixedAttribute(u"id").toString();
            }
        }
        return 0;
    });
    if (firstSheetId.isEmpty())
        Fail(path, u"в книге нет ни одного листа"_s);

    const QString folder = FolderOf(workbook);
    const QString relsName = RelationshipsOf(workbook);
    QList<Relationship> rels;
    if (zip.Has(relsName))
        rels = zip.Read(relsName, [&](const ChunkSource& s, const QString& part) {
            return Relationships(s, path, part);
        });
    QString sheet;
    // The id leads to the sheet's part by way of the workbook's own relationships; without them no
    // sheet is found and the book is refused.
    for (const Relationship& r : rels)
        if (r.Id == firstSheetId)
            sheet = PartName(folder, r.Target);
    if (sheet.isEmpty())
        Fail(path, u"в книге не найден её первый лист; файл повреждён"_s);

    QStringList shared;
    const Relationship* sharedRel = OfType(rels, u"/sharedStrings");
    const QString sharedName = sharedRel ? PartName(folder, sharedRel->Target) : folder + u"/sharedStrings.xml"_s;
    // A book may have no shared strings or styles. The list then stays empty, which matters only
    // if a cell refers to it, and cells without known styles count as General.
    if (zip.Has(sharedName))
        shared = zip.Read(sharedName, [&](const ChunkSource& s, const QString& part) {
            return ParseXlsxSharedStrings(s, path, part);
        });
    XlsxStyles styles;
    const Relationship* stylesRel = OfType(rels, u"/styles");
    const QString stylesName = stylesRel ? PartName(folder, stylesRel->Target) : folder + u"/styles.xml"_s;
    if (zip.Has(stylesName))
        styles = zip.Read(stylesName, [&](const ChunkSource& s, const QString& part) {
            return ParseXlsxStyles(s, path, part);
        });
    // Set after the styles are read, because that assignment replaces the whole object; the flag
    // comes from the workbook part, not from the styles.
    styles.Date1904 = date1904;
    return zip.Read(sheet, [&](const ChunkSource& s, const QString& part) {
        return ParseXlsxSheet(s, shared, styles, path, part);
    });
}

TableRows ReadOds(Archive& zip, const QString& path)
{
    if (!zip.Has(u"content.xml"_s))
        Fail(path, u"это не таблица .ods: в архиве нет её содержимого"_s);
    return zip.Read(u"content.xml"_s, [&](const ChunkSource& s, const QString& part) {
        return ParseOdsContent(s, path, part);
    });
}

} // namespace

TableRows ReadXlsxInProcess(const QString& path)
{
    Archive zip(path, u".xlsx"_s);
    return ReadXlsx(zip, path);
}

TableRows ReadOdsInProcess(const QString& path)
{
    Archive zip(path, u".ods"_s);
    return ReadOds(zip, path);
}

TableRows ReadXlsxInProcess(QByteArrayView bytes, const QString& name)
{
    Archive zip(bytes, name, u".xlsx"_s);
    return ReadXlsx(zip, name);
}

TableRows ReadOdsInProcess(QByteArrayView bytes, const QString& name)
{
    Archive zip(bytes, name, u".ods"_s);
    return ReadOds(zip, name);
}

namespace {

TableRows ReadZipWorkbook(Archive& zip, const QString& path)
{
    // Taken as .ods when neither .xlsx mark is there and content.xml is. Anything else goes to
    // ReadXlsx, whose messages then say what is missing.
    if (!zip.Has(u"_rels/.rels"_s) && !zip.Has(u"xl/workbook.xml"_s) && zip.Has(u"content.xml"_s))
        return ReadOds(zip, path);
    return ReadXlsx(zip, path);
}

} // namespace

TableRows ReadZipWorkbookInProcess(const QString& path)
{
    Archive zip(path, u".xlsx"_s);
    return ReadZipWorkbook(zip, path);
}

TableRows ReadZipWorkbookInProcess(QByteArrayView bytes, const QString& name)
{
    Archive zip(bytes, name, u".xlsx"_s);
    return ReadZipWorkbook(zip, name);
}

bool IsZipFile(const QString& path)
{
    QFile file(path);
    // Looks at the content, not the file's extension. A file that cannot be opened or is shorter
    // than four bytes gives false.
    return file.open(QIODevice::ReadOnly) && file.read(4) == QByteArrayView("PK\x03\x04");
}

} // namespace vedaris
