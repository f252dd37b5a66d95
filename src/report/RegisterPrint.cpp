#include "report/RegisterPrint.h"

#include "base/Cp1251.h"
#include "base/TextFile.h"
#include "base/UserInteraction.h"
#include "base/VedarisError.h"
#include "base/FileNames.h"
#include "core/GridCells.h"
#include "core/Record.h"

#include <QDir>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPageRanges>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

// The register is laid out in points, and its fonts are sized in pixels of
// 1/Fine point. A font's size and advances then do not depend on the device,
// so the printer, the preview and the PDF writer, each at its own resolution,
// break the same lines and begin the same pages.
constexpr qreal Fine = 16;

QFont ReportFont(qreal points, bool bold)
{
    QFont f(u"DejaVu Sans"_s);
    f.setPixelSize(qRound(points * Fine));
    f.setBold(bold);
    f.setKerning(false); // a text is exactly as wide as its letters
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// A control character (a tab, say, that an imported file brought into a
// field) has no letter to print: it is measured, broken at and printed as a
// blank, so the text keeps to its cell and no empty box stands for it.
inline bool IsControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u < 0xa0);
}
inline bool IsControl(char c) // a Windows-1251 byte; 0x98 is its unnamed one
{
    const uchar u = uchar(c);
    return u < 0x20 || u == 0x7f || u == 0x98;
}
QString Printable(QString text)
{
    for (QChar& c : text)
        if (IsControl(c))
            c = u' ';
    return text;
}

// Widths in points, letter by letter from a table: measuring every cell of a
// million records shapes no text. A ligature only makes a text narrower.
class TextWidths {
public:
    explicit TextWidths(const QFont& font) : Metrics(font), Chars(0x10000, -1.f)
    {
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            const QString c = cp1251::Decode(QByteArrayView(&byte, 1));
            Bytes[size_t(b)] = c.isEmpty() ? 0.f : Advance(c.front());
        }
    }

    float Advance(char b) const { return Bytes[uchar(b)]; }
    float Advance(QChar c) const
    {
        if (IsControl(c))
            c = u' ';
        float& a = Chars[c.unicode()];
        if (a < 0) // half of a pair counts as an average letter
            a = float((c.isSurrogate() ? Metrics.averageCharWidth() : Metrics.horizontalAdvance(c)) / Fine);
        return a;
    }
    qreal LineHeight() const { return Metrics.height() / Fine; }
    qreal Ascent() const { return Metrics.ascent() / Fine; }
    const QFontMetricsF& FineMetrics() const { return Metrics; }

private:
    QFontMetricsF Metrics;
    std::array<float, 256> Bytes{};
    mutable std::vector<float> Chars;
};

inline bool IsBlank(char c) { return c == ' ' || IsControl(c); }
inline bool IsBlank(QChar c) { return c == u' ' || IsControl(c); }
inline bool IsHyphen(char c) { return c == '-'; }
inline bool IsHyphen(QChar c) { return c == u'-'; }

// Where a text may break: at its blanks, and after a hyphen between two
// letters ("Инженер-" and "программист"), as a compound word is broken.
template <typename View>
bool BreaksAfter(View text, qsizetype i, qsizetype unitFrom)
{
    return IsHyphen(text[i]) && i > unitFrom && i + 1 < text.size() && !IsBlank(text[i + 1]);
}

struct Extent {
    qreal Whole = 0; // the text on one line
    qreal Word = 0;  // its longest word, from blank to blank
    qreal Unit = 0;  // its longest piece that no break can part
};

template <typename View>
Extent ExtentOf(View text, const TextWidths& w)
{
    Extent e;
    qreal word = 0, unit = 0;
    qsizetype unitFrom = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qreal a = w.Advance(text[i]);
        e.Whole += a;
        if (IsBlank(text[i])) {
            word = unit = 0;
            unitFrom = i + 1;
            continue;
        }
        word += a;
        unit += a;
        e.Word = std::max(e.Word, word);
        e.Unit = std::max(e.Unit, unit);
        if (BreaksAfter(text, i, unitFrom)) {
            unit = 0;
            unitFrom = i + 1;
        }
    }
    return e;
}

struct Span {
    qsizetype From = 0;
    qsizetype Size = 0;
};

// The lines of a text in a column `room` points wide, each as full as it can
// be: broken where BreaksAfter allows; a piece wider than the column alone is
// broken where the column ends. The blanks at a break are dropped, no letter
// is. Returns the number of lines, their spans in `lines` when given.
template <typename View>
qsizetype BreakLines(View text, qreal room, const TextWidths& w, std::vector<Span>* lines)
{
    const qsizetype n = text.size();
    if (n == 0)
        return 0;
    qsizetype count = 0;
    const auto add = [&](qsizetype from, qsizetype to) {
        ++count;
        if (lines)
            lines->push_back({from, to - from});
    };
    if (ExtentOf(text, w).Whole <= room) {
        add(0, n);
        return count;
    }
    qsizetype lineFrom = -1, lineTo = 0;
    qreal lineWidth = 0, gap = 0;
    for (qsizetype pos = 0; pos < n;) {
        if (IsBlank(text[pos])) {
            gap += w.Advance(text[pos++]);
            continue;
        }
        qsizetype end = pos;
        qreal unit = 0;
        while (end < n && !IsBlank(text[end])) {
            unit += w.Advance(text[end]);
            if (BreaksAfter(text, end++, pos))
                break;
        }
        if (lineFrom >= 0 && lineWidth + gap + unit <= room) {
            lineWidth += gap + unit;
            lineTo = end;
        } else {
            if (lineFrom >= 0)
                add(lineFrom, lineTo);
            lineFrom = -1;
            for (qsizetype from = pos; from < end;) {
                // As much of the piece as the column holds, at least one letter.
                qsizetype to = from;
                qreal width = 0;
                while (to < end && (to == from || width + w.Advance(text[to]) <= room))
                    width += w.Advance(text[to++]);
                if (to == end) {
                    lineFrom = from;
                    lineTo = end;
                    lineWidth = width;
                    break;
                }
                add(from, to);
                from = to;
            }
        }
        gap = 0;
        pos = end;
    }
    if (lineFrom >= 0)
        add(lineFrom, lineTo);
    return count;
}

// What a cell shows: its field's bytes as they stand, or a name looked up.
struct CellText {
    QByteArrayView Raw;
    QString Name;
    bool IsName = false;

    CellText(const GridCells& cells, const RecordFields& fields, int column)
    {
        if (GridCells::ShowsField(column)) {
            Raw = fields[GridCells::FieldOf(column)];
        } else {
            Name = cells.Text(fields, column);
            IsName = true;
        }
    }
    Extent Measure(const TextWidths& w) const
    {
        return IsName ? ExtentOf(QStringView(Name), w) : ExtentOf(Raw, w);
    }
    qsizetype Lines(qreal room, const TextWidths& w, std::vector<Span>* lines) const
    {
        return IsName ? BreakLines(QStringView(Name), room, w, lines) : BreakLines(Raw, room, w, lines);
    }
    QString Whole() const { return IsName ? Name : cp1251::Decode(Raw); }
    // The cell's text as bytes that name it within its column (a column
    // shows either fields or names), not copied.
    QByteArray Key() const
    {
        return IsName ? QByteArray::fromRawData(reinterpret_cast<const char*>(Name.utf16()), Name.size() * 2)
                      : QByteArray::fromRawData(Raw.data(), Raw.size());
    }
    // A line of the cell as it is printed.
    QString Text(Span s) const
    {
        return Printable(IsName ? Name.mid(s.From, s.Size) : cp1251::Decode(Raw.sliced(s.From, s.Size)));
    }
};

// The lines of the cells' texts as glyphs, each distinct text of a column
// broken and shaped once: levels, kinds, specialties, qualifications and
// institutions repeat through a register, and shaping them again for every
// row was most of the time of drawing it. A column whose texts seldom repeat
// (names, numbers) is drawn as it comes, and a column keeps a bounded number
// of texts, so a register of millions of names takes no more memory.
class ShapedCells {
public:
    struct Line {
        QList<QGlyphRun> Runs;
        qreal Ascent = 0; // the glyphs' baseline below the line's top, in the painter's units
    };

    explicit ShapedCells(size_t columns) : Columns(columns) {}

    // The cell's lines in column `c`, shaped for the painter's font; null
    // when the column's texts are drawn as they come.
    const std::vector<Line>* Lines(QPainter& p, size_t c, const CellText& cell, qreal room, const TextWidths& w)
    {
        Column& column = Columns[c];
        if (column.AsTheyCome)
            return nullptr;
        const QByteArray key = cell.Key();
        ++column.Looks;
        if (const auto it = column.Texts.constFind(key); it != column.Texts.cend()) {
            ++column.Hits;
            return &it.value();
        }
        if (column.Looks >= Trial && column.Hits * 2 < column.Looks) {
            column.AsTheyCome = true;
            column.Texts.clear();
            return nullptr;
        }
        if (column.Texts.size() >= Bound)
            column.Texts.clear();
        std::vector<Span> spans;
        cell.Lines(room, w, &spans);
        std::vector<Line> lines;
        lines.reserve(spans.size());
        for (const Span& s : spans)
            lines.push_back(Shape(p, cell.Text(s)));
        return &*column.Texts.insert(QByteArray(key.constData(), key.size()), std::move(lines));
    }

    // One line of text shaped in the painter's font, as drawText would.
    static Line Shape(QPainter& p, const QString& text)
    {
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(p.layoutDirection());
        QTextLayout layout(text, p.font(), p.device());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setPosition(QPointF(0, 0));
        layout.endLayout();
        return line.isValid() ? Line{line.glyphRuns(), line.ascent()} : Line{};
    }

    static void Draw(QPainter& p, QPointF baseline, const Line& line)
    {
        for (const QGlyphRun& run : line.Runs)
            p.drawGlyphRun(baseline - QPointF(0, line.Ascent), run);
    }

private:
    static constexpr qsizetype Trial = 4096; // looks before a column's repeats are judged
    static constexpr qsizetype Bound = 4096; // texts a column keeps

    struct Column {
        QHash<QByteArray, std::vector<Line>> Texts;
        qsizetype Looks = 0, Hits = 0;
        bool AsTheyCome = false;
    };
    std::vector<Column> Columns;
};

// Where a page begins: a record of the view, and the first of its lines
// there (not 0 when a record taller than a page goes on from the page before).
struct PageStart {
    qsizetype Record = 0;
    qsizetype Line = 0;
};

// The pages of the register on a page of `page` points (the printable area):
// the scale of the page, the width of every column, the lines of every
// record, where pages begin. A point of the layout is Scale points of the page.
class Layout {
public:
    Layout(QSizeF page, const OpenDocument& doc, const GridCells& cells, const GridView& view, const RegisterHeading& heading)
        : Doc(doc), Cells(cells), View(view), Heading(heading), Width(page.width()), Height(page.height()),
          Cell(ReportFont(7, false)), Head(ReportFont(7, true)), Title(ReportFont(11, true)), CellWidths(Cell),
          HeadWidths(Head), TitleWidths(Title)
    {
        LineH = CellWidths.LineHeight();
        HPad = LineH * 0.18;
        VPad = LineH * 0.2;
        FootHeight = LineH * 2;
        HeadingLines = {u"Файл: "_s + heading.FileName, u"Учреждение образования: "_s + heading.Institution};
        if (!heading.Note.isEmpty())
            HeadingLines.append(heading.Note);
        for (int column : View.Columns)
            Headers.append(QString::fromUtf16(GridColumns[size_t(column)].Caption));
    }

    // Pass one: the scale of the page and the columns' widths. No column is
    // narrower than the longest piece of its texts in any record (nor than
    // its header's longest word), so no word breaks but at a hyphen. The
    // widths past that come from the texts of a sample of the records: the
    // fewest lines that nine rows in ten need, on a page drawn smaller (down to
    // MinScale) when that gives more rows to the page.
    void FitColumns(UserInteraction& ui)
    {
        const size_t k = View.Columns.size();
        const qsizetype n = qsizetype(View.Records.size());
        std::vector<qreal> least(k, 0);
        std::vector<QHash<QString, qsizetype>> sampled(k);
        const qsizetype every = std::max<qsizetype>(1, n / SampleSize);
        qsizetype samples = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const RecordFields fields = SplitRecord(Doc.DiplomList()[View.Records[size_t(i)]]);
            const bool sample = i % every == 0;
            samples += sample;
            for (size_t c = 0; c < k; ++c) {
                const CellText cell(Cells, fields, View.Columns[c]);
                least[c] = std::max(least[c], cell.Measure(CellWidths).Unit);
                if (sample)
                    ++sampled[c][cell.Whole()];
            }
            if ((i & 1023) == 0)
                ui.SetProgressOf(i, 3 * n);
        }
        for (size_t c = 0; c < k; ++c) {
            const qreal head = ExtentOf(QStringView(Headers[qsizetype(c)]), HeadWidths).Word;
            // A share of the page at most, against a stray endless word.
            least[c] = std::min(std::max(least[c], head), Width * 0.15) + 2 * HPad;
        }
        // The width column c needs for nine sampled rows in ten to take
        // `lines` lines at most.
        const auto needs = [&](size_t c, qsizetype lines) {
            const auto fits = [&](qreal width) {
                qsizetype fitting = 0;
                for (auto it = sampled[c].cbegin(); it != sampled[c].cend(); ++it)
                    if (BreakLines(QStringView(it.key()), width - 2 * HPad + 1e-3, CellWidths, nullptr) <= lines)
                        fitting += it.value();
                return fitting * 10 >= samples * 9;
            };
            qreal narrow = least[c], wide = Width / MinScale;
            if (fits(narrow) || !fits(wide))
                return fits(narrow) ? narrow : wide;
            while (wide - narrow > 0.25) {
                const qreal mid = (narrow + wide) / 2;
                (fits(mid) ? wide : narrow) = mid;
            }
            return wide;
        };
        const auto total = [](const std::vector<qreal>& v) { return std::accumulate(v.begin(), v.end(), qreal(0)); };
        qsizetype lines = 0;
        qreal cost = 0;
        for (qsizetype l = 1; l <= MostLines; ++l) {
            std::vector<qreal> need(k);
            for (size_t c = 0; c < k; ++c)
                need[c] = needs(c, l);
            const qreal scale = std::min<qreal>(1, Width / total(need));
            if (scale >= MinScale && (lines == 0 || scale * qreal(l) < cost)) {
                lines = l;
                cost = scale * qreal(l);
                Scale = scale;
                Widths = std::move(need);
            }
            if (scale >= 1)
                break;
        }
        if (lines == 0) { // the rows are tall whatever the widths: the page is drawn small, for more lines
            Widths = least;
            Scale = MinScale;
        }
        Width /= Scale;
        Height /= Scale;
        // What is left goes to the columns that would need it for a line
        // less; with rows tall whatever the widths, to those that need it to
        // come nearer the most lines a row should take.
        const qreal spare = Width - total(Widths);
        std::vector<qreal> more(k, 0);
        if (lines > 1 || (lines == 0 && spare > 0))
            for (size_t c = 0; c < k; ++c)
                more[c] = std::max<qreal>(0, needs(c, lines > 1 ? lines - 1 : MostLines) - Widths[c]);
        if (total(more) <= 0)
            more = Widths;
        const qreal wanted = total(more);
        for (size_t c = 0; c < k && wanted > 0; ++c)
            Widths[c] += spare * more[c] / wanted; // less than nothing: too many columns, long pieces break
        for (size_t c = 0; c < k; ++c)
            HeaderLines = std::max(HeaderLines, BreakLines(QStringView(Headers[qsizetype(c)]), Room(c), HeadWidths, nullptr));
        HeaderHeight = std::max<qsizetype>(1, HeaderLines) * LineH + 2 * VPad;
        // The heading's lines, on the page's final width: a long institution
        // or path goes on below rather than losing its middle.
        qsizetype headingLines = 0;
        for (const QString& line : HeadingLines)
            headingLines += std::max<qsizetype>(1, BreakLines(QStringView(line), Width, CellWidths, nullptr));
        HeadingHeight = TitleWidths.LineHeight() * 1.5 + LineH * 1.2 * qreal(headingLines) + LineH * 0.5;
    }

    // Pass two: every record's lines and where each page begins. A record
    // goes whole to the next page when it does not fit on this one; one
    // taller than a page begins where it is and goes on over the next pages.
    void Paginate(UserInteraction& ui)
    {
        const qsizetype n = qsizetype(View.Records.size());
        Lines.resize(size_t(n));
        Pages = {PageStart{}};
        const qreal top = HeaderHeight, bottom = Height - FootHeight;
        const qsizetype perPage = std::max<qsizetype>(1, LinesIn(bottom - top));
        qreal y = HeadingHeight + HeaderHeight;
        bool pageHasRows = false;
        for (qsizetype i = 0; i < n; ++i) {
            const RecordFields fields = SplitRecord(Doc.DiplomList()[View.Records[size_t(i)]]);
            qsizetype lines = 1;
            for (size_t c = 0; c < View.Columns.size(); ++c)
                lines = std::max(lines, CellText(Cells, fields, View.Columns[c]).Lines(Room(c), CellWidths, nullptr));
            Lines[size_t(i)] = lines;
            const qreal h = RowHeight(lines);
            if (y + h <= bottom) {
                y += h;
            } else if (pageHasRows && lines <= perPage) {
                Pages.push_back({i, 0});
                y = top + h;
            } else {
                qsizetype done = LinesIn(bottom - y);
                if (done < 1) { // not a line more here: it begins on the next page
                    Pages.push_back({i, 0});
                    y = top;
                    done = perPage;
                }
                if (done >= lines) {
                    y += h;
                } else {
                    for (; lines - done > perPage; done += perPage)
                        Pages.push_back({i, done});
                    Pages.push_back({i, done});
                    y = top + RowHeight(lines - done);
                }
            }
            pageHasRows = true;
            if ((i & 1023) == 0)
                ui.SetProgressOf(n + i, 3 * n);
        }
    }

    int PageCount() const { return int(Pages.size()); }
    // The page's size to the layout's: 1, or less for many columns.
    qreal PageScale() const { return Scale; }

    // Pass three: page `page` (0-based) drawn; the painter's unit is 1/Fine point.
    void PaintPage(QPainter& p, int page, UserInteraction& ui) const
    {
        const qsizetype n = qsizetype(View.Records.size());
        qreal y = 0;
        if (page == 0) {
            p.setFont(Title);
            TextLine(p, TitleWidths, 0, y, Width, u"Реестр выданных документов об образовании"_s);
            y = TitleWidths.LineHeight() * 1.5;
            p.setFont(Cell);
            std::vector<Span> parts;
            for (const QString& line : HeadingLines) {
                parts.clear();
                BreakLines(QStringView(line), Width, CellWidths, &parts);
                for (const Span& s : parts) {
                    p.drawText(At(0, y + CellWidths.Ascent()), Printable(line.mid(s.From, s.Size)));
                    y += LineH * 1.2;
                }
            }
            y = HeadingHeight;
        }
        const qreal tableTop = y;
        // The column headers, on a grey band.
        p.fillRect(Box(0, y, Width, HeaderHeight), QColor(0xe0, 0xe0, 0xe0));
        p.setFont(Head);
        std::vector<Span> spans;
        if (HeaderLineRuns.empty()) // the same on every page: shaped once
            for (size_t c = 0; c < Widths.size(); ++c) {
                spans.clear();
                const QString& header = Headers[qsizetype(c)];
                BreakLines(QStringView(header), Room(c), HeadWidths, &spans);
                auto& lines = HeaderLineRuns.emplace_back();
                for (const Span& s : spans)
                    lines.push_back(ShapedCells::Shape(p, header.mid(s.From, s.Size)));
            }
        qreal x = 0;
        for (size_t c = 0; c < Widths.size(); ++c) {
            const auto& lines = HeaderLineRuns[c];
            for (size_t l = 0; l < lines.size(); ++l)
                ShapedCells::Draw(p, At(x + HPad, y + VPad + qreal(l) * LineH + HeadWidths.Ascent()), lines[l]);
            x += Widths[c];
        }
        y += HeaderHeight;
        p.setPen(Rule());
        p.drawLine(At(0, y), At(Width, y));
        p.setPen(Qt::black);
        // The records of the page, the first and the last maybe in part.
        p.setFont(Cell);
        const QPen ink(Qt::black), rule = Rule();
        const PageStart from = Pages[size_t(page)];
        const PageStart to = page + 1 < PageCount() ? Pages[size_t(page) + 1] : PageStart{n, 0};
        for (qsizetype i = from.Record; i < n && (i < to.Record || (i == to.Record && to.Line > 0)); ++i) {
            const qsizetype first = i == from.Record ? from.Line : 0;
            const qsizetype last = i == to.Record ? to.Line : Lines[size_t(i)];
            const RecordFields fields = SplitRecord(Doc.DiplomList()[View.Records[size_t(i)]]);
            x = 0;
            for (size_t c = 0; c < Widths.size(); ++c) {
                const CellText cell(Cells, fields, View.Columns[c]);
                const auto baseline = [&](qsizetype l) {
                    return At(x + HPad, y + VPad + qreal(l - first) * LineH + CellWidths.Ascent());
                };
                if (const auto* lines = Shaped.Lines(p, c, cell, Room(c), CellWidths)) {
                    for (qsizetype l = first; l < std::min<qsizetype>(last, qsizetype(lines->size())); ++l)
                        ShapedCells::Draw(p, baseline(l), (*lines)[size_t(l)]);
                } else {
                    spans.clear();
                    cell.Lines(Room(c), CellWidths, &spans);
                    for (qsizetype l = first; l < std::min<qsizetype>(last, qsizetype(spans.size())); ++l)
                        p.drawText(baseline(l), cell.Text(spans[size_t(l)]));
                }
                x += Widths[c];
            }
            y += RowHeight(last - first);
            p.setPen(rule);
            p.drawLine(At(0, y), At(Width, y));
            p.setPen(ink);
            if ((i & 1023) == 0)
                ui.SetProgressOf(2 * n + i, 3 * n);
        }
        // The columns' rules, from the headers down to the last record.
        p.setPen(rule);
        x = 0;
        p.drawLine(At(0, tableTop), At(0, y));
        for (const qreal w : Widths) {
            x += w;
            p.drawLine(At(x, tableTop), At(x, y));
        }
        p.setPen(Qt::black);
        // The foot: the date printed and the page's number.
        const qreal footLine = Height - LineH * 1.2;
        const QString date = u"Дата печати: "_s + Heading.Printed.toString(u"dd.MM.yyyy"_s);
        TextLine(p, CellWidths, 0, footLine, Width, date);
        const QString number = u"Стр. %1 из %2"_s.arg(page + 1).arg(PageCount());
        const qreal numberWidth = ExtentOf(QStringView(number), CellWidths).Whole;
        TextLine(p, CellWidths, Width - numberWidth, footLine, numberWidth, number);
    }

private:
    // The text's room in a column; the thousandth of a point keeps a word
    // exactly as wide as the room from breaking on a rounding.
    qreal Room(size_t column) const { return Widths[column] - 2 * HPad + 1e-3; }
    qreal RowHeight(qsizetype lines) const { return qreal(lines) * LineH + 2 * VPad; }
    qsizetype LinesIn(qreal height) const { return qsizetype(std::floor((height - 2 * VPad) / LineH + 1e-9)); }

    static QPointF At(qreal x, qreal y) { return {x * Fine, y * Fine}; }
    static QRectF Box(qreal x, qreal y, qreal w, qreal h) { return {x * Fine, y * Fine, w * Fine, h * Fine}; }
    static QPen Rule() { return QPen(QColor(0x90, 0x90, 0x90), 0.4 * Fine); }

    // One line of text from its top at (x, y), shortened in the middle when
    // wider than `room`.
    static void TextLine(QPainter& p, const TextWidths& w, qreal x, qreal y, qreal room, const QString& text)
    {
        const QString shown =
            ExtentOf(QStringView(text), w).Whole <= room ? text : w.FineMetrics().elidedText(text, Qt::ElideMiddle, room * Fine);
        p.drawText(At(x, y + w.Ascent()), shown);
    }

    const OpenDocument& Doc;
    const GridCells& Cells;
    const GridView& View;
    const RegisterHeading& Heading;
    static constexpr qreal MinScale = 6.0 / 7;
    static constexpr qsizetype MostLines = 8; // a row's lines that widths are fitted for
    static constexpr qsizetype SampleSize = 2000;
    qreal Width = 0, Height = 0, Scale = 1;
    QFont Cell, Head, Title;
    TextWidths CellWidths, HeadWidths, TitleWidths;
    qreal LineH = 0, HPad = 0, VPad = 0, FootHeight = 0, HeaderHeight = 0, HeadingHeight = 0;
    qsizetype HeaderLines = 0;
    QStringList Headers;
    QStringList HeadingLines; // under the title on the first page
    std::vector<qreal> Widths;
    std::vector<qsizetype> Lines;
    std::vector<PageStart> Pages;
    mutable ShapedCells Shaped{View.Columns.size()};
    mutable std::vector<std::vector<ShapedCells::Line>> HeaderLineRuns; // by column
};

} // namespace

QPageLayout RegisterPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

RegisterHeading HeadingOf(const OpenDocument& doc, const Classifiers& c, const QDate& printed)
{
    return {QDir::toNativeSeparators(doc.CurrentFileName()), SchoolNameOf(c.SchoolList, c.CurrentSchoolCode), printed,
            QString()};
}

int PaintRegister(QPainter& painter, QPagedPaintDevice& device, const OpenDocument& doc, const Classifiers& c,
                  const GridView& view, const RegisterHeading& heading, UserInteraction& ui)
{
    const GridCells cells(c);
    Layout layout(device.pageLayout().paintRect(QPageLayout::Point).size(), doc, cells, view, heading);
    layout.FitColumns(ui);
    layout.Paginate(ui);
    // The device's pixels to the layout's units.
    const qreal scale = layout.PageScale() / (72 * Fine);
    painter.scale(device.logicalDpiX() * scale, device.logicalDpiY() * scale);
    // The pages the print dialog was given, if any; they keep their numbers.
    const QPageRanges chosen = device.pageRanges();
    int painted = 0;
    for (int page = 0; page < layout.PageCount(); ++page) {
        if (!chosen.isEmpty() && !chosen.contains(page + 1))
            continue;
        if (painted > 0 && !device.newPage())
            throw VedarisError(u"Не удалось начать страницу %1."_s.arg(page + 1));
        layout.PaintPage(painter, page, ui);
        ++painted;
    }
    if (painted == 0) // the print job is dropped, not sent with a blank page
        throw VedarisError(u"Выбранных страниц нет: в реестре %1 стр."_s.arg(layout.PageCount()));
    return painted;
}

int PrintRegister(QPagedPaintDevice& device, const OpenDocument& doc, const Classifiers& c, const GridView& view,
                  const RegisterHeading& heading, UserInteraction& ui, const std::function<void()>& abandon)
{
    if (view.Columns.empty()) // pages of empty rows
        throw VedarisError(NoColumnsShownText());
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&device))
        return -1;
    try {
        const int pages = PaintRegister(*painter, device, doc, c, view, heading, ui);
        painter->end(); // the last page and the file's tail: this may run out of memory too
        return pages;
    } catch (...) {
        if (abandon) {
            try {
                abandon();
            } catch (...) {
            }
        }
        try {
            painter->end();
        } catch (...) {
        }
        // A painter that could not be ended is left as it is: its
        // destructor would try again, where a failure ends the program.
        if (painter->isActive())
            (void)painter.release();
        throw;
    }
}

int WriteRegisterPdf(const QString& path, const OpenDocument& doc, const Classifiers& c, const GridView& view,
                     const RegisterHeading& heading, UserInteraction& ui)
{
    if (view.Columns.empty())
        throw VedarisError(NoColumnsShownText());
    QSaveFile file(path); // dropped unless committed: a failed PDF leaves the old file, or none
    if (!file.open(QIODevice::WriteOnly))
        throw VedarisError(FileErrorText(u"создать"_s, path, CreateFailureReason(path, file.errorString())));
    int pages = 0;
    {
        QPdfWriter pdf(&file);
        pdf.setCreator(u"Ведарис"_s);
        pdf.setTitle(u"Реестр выданных документов: "_s + FileNameNoExt(doc.CurrentFileName()));
        pdf.setPageLayout(RegisterPageLayout());
        pdf.setResolution(600);
        pages = PrintRegister(pdf, doc, c, view, heading, ui);
    }
    if (pages < 0)
        throw VedarisError(FileErrorText(u"записать"_s, path, SystemReason(file.errorString())));
    if (file.error() != QFileDevice::NoError || !file.commit())
        throw VedarisError(FileErrorText(u"записать"_s, path, SystemReason(file.errorString())));
    return pages;
}

} // namespace vedaris
