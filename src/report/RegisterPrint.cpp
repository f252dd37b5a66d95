#include "report/RegisterPrint.h"

#include "base/TextFile.h"
#include "base/UserInteraction.h"
#include "base/VedarisError.h"
#include "core/GridFill.h"
#include "core/Record.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <memory>
#include <numeric>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

// Long cells wrap between words; a word wider than its column, anywhere.
int WrapOf(const QString& text, qreal room, const QFontMetricsF& metrics)
{
    for (const QString& w : text.split(u' '))
        if (metrics.horizontalAdvance(w) > room)
            return Qt::TextWrapAnywhere;
    return Qt::TextWordWrap;
}

QFont ReportFont(qreal points, bool bold)
{
    QFont f(u"DejaVu Sans"_s);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The pages of the register: each page's first record (in `view` order),
// the height of every row, the width of every column.
class Layout {
public:
    Layout(QPagedPaintDevice& device, const OpenDocument& doc, const GridCells& cells, const GridView& view,
           const RegisterHeading& heading)
        : Doc(doc), Cells(cells), View(view), Heading(heading), Cell(ReportFont(7, false)),
          Head(ReportFont(7, true)), Title(ReportFont(11, true)), Small(ReportFont(7, false)),
          CellMetrics(Cell, &device), HeadMetrics(Head, &device), TitleMetrics(Title, &device)
    {
        Width = device.width();
        Height = device.height();
        Pad = CellMetrics.height() * 0.2;
        FootHeight = CellMetrics.height() * 2;
        FitColumns();
        HeaderHeight = RowHeight(Headers, HeadMetrics);
        HeadingHeight = TitleMetrics.height() * 1.6 + CellMetrics.height() * (heading.Note.isEmpty() ? 2.4 : 3.6);
    }

    QString Text(int record, int column) const
    {
        return Cells.Text(SplitRecord(Doc.DiplomList()[record]), column);
    }

    // Pass one: every row's height and where each page begins.
    void Paginate(UserInteraction& ui)
    {
        const qsizetype n = qsizetype(View.Records.size());
        Heights.resize(size_t(n));
        PageStarts = {0};
        qreal y = HeadingHeight + HeaderHeight;
        const qreal bottom = Height - FootHeight;
        QStringList texts;
        for (qsizetype i = 0; i < n; ++i) {
            texts.clear();
            for (int column : View.Columns)
                texts.append(Text(View.Records[size_t(i)], column));
            const qreal h = std::min(RowHeight(texts, CellMetrics), bottom - HeaderHeight);
            Heights[size_t(i)] = float(h);
            if (y + h > bottom && i > PageStarts.back()) {
                PageStarts.push_back(i);
                y = HeaderHeight;
            }
            y += h;
            if ((i & 1023) == 0)
                ui.SetProgressOf(i, 2 * n);
        }
    }

    int Pages() const { return int(PageStarts.size()); }

    // Pass two: page `page` (0-based) drawn.
    void PaintPage(QPainter& p, int page, UserInteraction& ui) const
    {
        const qsizetype n = qsizetype(View.Records.size());
        qreal y = 0;
        if (page == 0) {
            p.setFont(Title);
            p.drawText(QRectF(0, 0, Width, TitleMetrics.height() * 1.4), Qt::AlignLeft | Qt::AlignVCenter,
                       u"Реестр выданных документов об образовании"_s);
            y = TitleMetrics.height() * 1.6;
            p.setFont(Small);
            QStringList lines{u"Файл: "_s + Heading.FileName, u"Учреждение образования: "_s + Heading.Institution};
            if (!Heading.Note.isEmpty())
                lines.append(Heading.Note);
            for (const QString& line : lines) {
                p.drawText(QRectF(0, y, Width, CellMetrics.height() * 1.2), Qt::AlignLeft | Qt::AlignVCenter, line);
                y += CellMetrics.height() * 1.2;
            }
            y = HeadingHeight;
        }
        // The column headers, on a grey band.
        p.setFont(Head);
        p.fillRect(QRectF(0, y, Width, HeaderHeight), QColor(0xe0, 0xe0, 0xe0));
        DrawRow(p, y, HeaderHeight, Headers, HeadMetrics);
        y += HeaderHeight;
        p.setFont(Cell);
        const qsizetype first = PageStarts[size_t(page)];
        const qsizetype end = page + 1 < Pages() ? PageStarts[size_t(page) + 1] : n;
        QStringList texts;
        for (qsizetype i = first; i < end; ++i) {
            texts.clear();
            for (int column : View.Columns)
                texts.append(Text(View.Records[size_t(i)], column));
            DrawRow(p, y, Heights[size_t(i)], texts, CellMetrics);
            y += Heights[size_t(i)];
            if ((i & 1023) == 0)
                ui.SetProgressOf(n + i, 2 * n);
        }
        // The foot: the date printed and the page's number.
        p.setFont(Small);
        const QRectF foot(0, Height - FootHeight * 0.75, Width, FootHeight * 0.75);
        p.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter,
                   u"Дата печати: "_s + Heading.Printed.toString(u"dd.MM.yyyy"_s));
        p.drawText(foot, Qt::AlignRight | Qt::AlignVCenter, u"Стр. %1 из %2"_s.arg(page + 1).arg(Pages()));
    }

private:
    // Natural widths from the headers and the first records, stretched or
    // shrunk to the page; a cell wider than its column wraps.
    void FitColumns()
    {
        const size_t k = View.Columns.size();
        std::vector<qreal> natural(k, 0);
        for (size_t c = 0; c < k; ++c) {
            Headers.append(QString::fromUtf16(GridColumns[size_t(View.Columns[c])].Caption));
            natural[c] = HeadMetrics.horizontalAdvance(Headers.back());
        }
        // The longest word of each column, up to a long surname's, is kept whole.
        std::vector<qreal> word(k, 0);
        const qreal longWord = CellMetrics.averageCharWidth() * 14;
        for (size_t c = 0; c < k; ++c)
            for (const QString& w : Headers[qsizetype(c)].split(u' '))
                word[c] = std::max(word[c], HeadMetrics.horizontalAdvance(w));
        const size_t sample = std::min<size_t>(View.Records.size(), 2000);
        for (size_t i = 0; i < sample; ++i)
            for (size_t c = 0; c < k; ++c) {
                const QString text = Text(View.Records[i], View.Columns[c]);
                natural[c] = std::max(natural[c], CellMetrics.horizontalAdvance(text));
                if (CellMetrics.horizontalAdvance(text) > word[c])
                    for (const QString& w : text.split(u' '))
                        word[c] = std::max(word[c], std::min(longWord, CellMetrics.horizontalAdvance(w)));
            }
        // Each column keeps room for the longest word of its header and for a
        // short value whole; what the page lacks is taken from the wide ones.
        std::vector<qreal> least(k, 0);
        qreal total = 0, spare = 0, leastTotal = 0;
        for (size_t c = 0; c < k; ++c) {
            natural[c] = std::min(natural[c], Width * 0.3) + 2 * Pad;
            least[c] = std::min(natural[c], word[c] + 2 * Pad);
            total += natural[c];
            spare += natural[c] - least[c];
            leastTotal += least[c];
        }
        Widths.assign(k, 0);
        for (size_t c = 0; c < k; ++c) {
            if (total <= Width) // room to spare: every column grows alike
                Widths[c] = natural[c] * Width / total;
            else if (leastTotal >= Width)
                Widths[c] = least[c] * Width / leastTotal;
            else
                Widths[c] = least[c] + (natural[c] - least[c]) * (Width - leastTotal) / spare;
        }
    }

    qreal RowHeight(const QStringList& texts, const QFontMetricsF& metrics) const
    {
        qreal h = metrics.height();
        for (qsizetype c = 0; c < texts.size(); ++c) {
            const qreal room = Widths[size_t(c)] - 2 * Pad;
            if (texts[c].isEmpty() || metrics.horizontalAdvance(texts[c]) <= room)
                continue;
            h = std::max(h, metrics.boundingRect(QRectF(0, 0, room, 1e9), WrapOf(texts[c], room, metrics), texts[c]).height());
        }
        return h + 2 * Pad;
    }

    void DrawRow(QPainter& p, qreal y, qreal h, const QStringList& texts, const QFontMetricsF& metrics) const
    {
        qreal x = 0;
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 0));
        p.drawLine(QPointF(0, y + h), QPointF(Width, y + h));
        p.setPen(Qt::black);
        for (qsizetype c = 0; c < texts.size(); ++c) {
            const qreal w = Widths[size_t(c)];
            const qreal room = w - 2 * Pad;
            if (!texts[c].isEmpty()) {
                const int wrap = metrics.horizontalAdvance(texts[c]) <= room ? 0 : WrapOf(texts[c], room, metrics);
                p.drawText(QRectF(x + Pad, y + Pad, room, h - 2 * Pad), wrap | Qt::AlignLeft | Qt::AlignTop, texts[c]);
            }
            x += w;
        }
    }

    const OpenDocument& Doc;
    const GridCells& Cells;
    const GridView& View;
    const RegisterHeading& Heading;
    QFont Cell, Head, Title, Small;
    QFontMetricsF CellMetrics, HeadMetrics, TitleMetrics;
    qreal Width = 0, Height = 0, Pad = 0, FootHeight = 0, HeaderHeight = 0, HeadingHeight = 0;
    QStringList Headers;
    std::vector<qreal> Widths;
    std::vector<float> Heights;
    std::vector<qsizetype> PageStarts;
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
    Layout layout(device, doc, cells, view, heading);
    layout.Paginate(ui);
    for (int page = 0; page < layout.Pages(); ++page) {
        if (page > 0 && !device.newPage())
            throw VedarisError(u"Не удалось начать страницу %1."_s.arg(page + 1));
        layout.PaintPage(painter, page, ui);
    }
    return layout.Pages();
}

int PrintRegister(QPagedPaintDevice& device, const OpenDocument& doc, const Classifiers& c, const GridView& view,
                  const RegisterHeading& heading, UserInteraction& ui, const std::function<void()>& abandon)
{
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
    QSaveFile file(path); // dropped unless committed: a failed PDF leaves the old file, or none
    if (!file.open(QIODevice::WriteOnly))
        throw VedarisError(FileErrorText(u"создать"_s, path, SystemReason(file.errorString())));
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
