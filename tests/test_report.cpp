#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "base/PendingFile.h"
#include "base/VedarisError.h"
#include "classifiers/ClassifierFiles.h"
#include "core/DocumentFile.h"
#include "core/GridCells.h"
#include "core/Record.h"
#include "report/RegisterPrint.h"
#include "report/XlsxExport.h"
#include "ui/DiplomTableModel.h"
#include "ui/MainUnit.h"

#include <QHeaderView>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

using namespace vedaris;
using namespace vedaris::ui;

// The register printed to PDF and written to Excel, read back with the
// tools a user would open them with (poppler's pdftotext, unzip).
class TestReport : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    Classifiers C = MakeClassifiers();

    QString P(const QString& name) const { return Dir.filePath(name); }

    static QString Run(const QString& program, const QStringList& arguments)
    {
        QProcess p;
        p.start(program, arguments);
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qFatal("%s failed: %s", qPrintable(program), p.readAllStandardError().constData());
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    static QString PageText(const QString& pdf, int page)
    {
        return Run(u"pdftotext"_s, {u"-f"_s, QString::number(page), u"-l"_s, QString::number(page), pdf, u"-"_s});
    }

    static QString Sheet(const QString& xlsx, int sheet)
    {
        return Run(u"unzip"_s, {u"-p"_s, xlsx, u"xl/worksheets/sheet%1.xml"_s.arg(sheet)});
    }

    // The register laid out for a printer (one printing to a PDF file), at
    // the printer's high resolution as the preview and the print command use,
    // or at the screen's.
    static int PrinterPages(const QString& pdf, const OpenDocument& doc, const Classifiers& c,
                            const RegisterHeading& heading, QPrinter::PrinterMode mode = QPrinter::HighResolution)
    {
        QPrinter printer(mode);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageLayout(RegisterPageLayout());
        QPainter painter;
        if (!painter.begin(&printer))
            qFatal("no printer");
        ScriptedInteraction ui;
        const int pages = PaintRegister(painter, printer, doc, c, GridView::WholeDocument(doc), heading, ui);
        painter.end();
        return pages;
    }

    static int PdfPages(const QString& pdf)
    {
        const auto m = QRegularExpression(u"Pages:\\s+(\\d+)\\n"_s).match(Run(u"pdfinfo"_s, {pdf}));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    // The words of a text, a compound word parted after its hyphen as a line
    // may part it ("Инженер-" and "программист"), and how often each comes.
    static QMap<QString, int> Words(const QString& text)
    {
        static const QRegularExpression afterHyphen(u"(?<=[^\\s-]-)(?=\\S)"_s);
        QMap<QString, int> words;
        for (const QString& word : text.split(QRegularExpression(u"\\s+"_s), Qt::SkipEmptyParts))
            for (const QString& piece : word.split(afterHyphen))
                ++words[piece];
        return words;
    }

    // The words a register of `doc` may hold beyond its records' own.
    static QMap<QString, int> FrameWords(const RegisterHeading& heading, int pages)
    {
        QString frame = u"Реестр выданных документов об образовании Файл: "_s + heading.FileName
                        + u" Учреждение образования: "_s + heading.Institution + u" Дата печати: "_s
                        + heading.Printed.toString(u"dd.MM.yyyy"_s);
        for (const GridColumnInfo& column : GridColumns)
            frame += u' ' + QString::fromUtf16(column.Caption);
        for (int page = 1; page <= pages; ++page)
            frame += u" Стр. %1 из %2"_s.arg(page).arg(pages);
        return Words(frame);
    }

    static QList<QByteArray> Records(int n)
    {
        QList<QByteArray> records;
        for (int i = 0; i < n; ++i) {
            QStringList f = Fields(QString::number(i + 1), u"3"_s, u"АБ"_s, u"%1"_s.arg(i + 1, 7, 10, QChar(u'0')), u"12"_s);
            f[F] = i == n / 2 ? u"Уникальнова"_s : u"Сидорова"_s;
            records.append(Line(f));
        }
        return records;
    }

private slots:
    void init() { QVERIFY(FreshFolder(Dir)); }

    void pdfRepeatsHeadersAndNumbersItsPages()
    {
        // Enough one-line rows for three pages.
        const OpenDocument doc = DocumentAt(P(u"r.diplom"_s), Records(110));
        ScriptedInteraction ui;
        const int pages = WriteRegisterPdf(P(u"r.pdf"_s), doc, C, GridView::WholeDocument(doc),
                                           HeadingOf(doc, C, QDate(2026, 12, 22)), ui);
        QCOMPARE(pages, 3);
        QVERIFY(Run(u"pdfinfo"_s, {P(u"r.pdf"_s)}).contains(QRegularExpression(u"Pages:\\s+3\\n"_s)));
        QVERIFY(Run(u"pdfinfo"_s, {P(u"r.pdf"_s)}).contains(u"842 x 595 pts (A4)"_s)); // landscape
        for (int page = 1; page <= 3; ++page) {
            const QString text = PageText(P(u"r.pdf"_s), page);
            QVERIFY2(text.contains(u"Стр. %1 из 3"_s.arg(page)), qPrintable(text.right(200)));
            QVERIFY(text.contains(u"Фамилия"_s)); // the headers on every page
            QVERIFY(text.contains(u"Дата печати: 22.12.2026"_s));
            QCOMPARE(text.contains(u"Уникальнова"_s), page == 2);
            QCOMPARE(text.contains(u"Учреждение образования: "_s), page == 1);
        }
    }

    void pdfWrapsALongCellWhole()
    {
        QStringList f = Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s);
        f[Spec] = u"Экономика и управление на предприятии промышленности строительных материалов и изделий"_s;
        const OpenDocument doc = DocumentAt(P(u"w.diplom"_s), {Line(f)});
        ScriptedInteraction ui;
        WriteRegisterPdf(P(u"w.pdf"_s), doc, C, GridView::WholeDocument(doc), HeadingOf(doc, C, QDate(2026, 1, 1)), ui);
        const QString text = PageText(P(u"w.pdf"_s), 1).simplified();
        for (const QString& word : f[Spec].split(u' '))
            QVERIFY2(text.contains(word), qPrintable(word));
    }

    // The first page names the institution and the file whole, however long:
    // a heading line wider than the page goes on below, and the table after it.
    void theHeadingNamesALongInstitutionAndFileWhole()
    {
        const OpenDocument doc = DocumentAt(P(u"h.diplom"_s), Records(3));
        RegisterHeading heading = HeadingOf(doc, C, QDate(2026, 12, 25));
        heading.Institution = u"Государственное учреждение образования «Республиканский институт профессионального "
                              "образования – имени Ёлкина, Іванова и Ўсціна» № 1 при Министерстве образования Республики "
                              "Беларусь, филиал по подготовке, переподготовке и повышению квалификации кадров"_s;
        heading.FileName = u"/"_s + QString(u"Папка_без_пробелов_"_s).repeated(14) + u"/h.diplom"_s;
        ScriptedInteraction ui;
        QCOMPARE(WriteRegisterPdf(P(u"h.pdf"_s), doc, C, GridView::WholeDocument(doc), heading, ui), 1);
        QString raw = Run(u"pdftotext"_s, {u"-raw"_s, P(u"h.pdf"_s), u"-"_s});
        raw.remove(QRegularExpression(u"\\s"_s));
        QVERIFY2(raw.contains(QString(u"Учреждениеобразования:"_s + heading.Institution).remove(u' ')), qPrintable(raw.left(600)));
        QVERIFY2(raw.contains(u"Файл:"_s + heading.FileName), qPrintable(raw.left(600)));
        QVERIFY(!raw.contains(u'…'));
        // The lines of the heading stand above the table's, none over another.
        const QString layout = PageText(P(u"h.pdf"_s), 1);
        QVERIFY(layout.indexOf(u"кадров"_s) < layout.indexOf(u"Фамилия"_s));
        QVERIFY(layout.indexOf(u"h.diplom"_s) < layout.indexOf(u"Учреждение образования"_s));
    }

    // A tab or another control character that an imported file brought into
    // a field has no letter to print: it prints as a blank, so the text stays
    // in its cell and no empty box stands for it. The page is the one of the
    // same record with blanks in their places.
    void aControlCharacterInACellPrintsAsABlank()
    {
        QStringList f = Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s);
        f[F] = u"Ив\tанов"_s;
        f[I] = u"Пётр"_s + QChar(0);
        f[O] = u"А"_s + QString(20, u'\t') + u"Б"_s;
        f[Spec] = u"Эконо\x01мика и\x07право "_s + QChar(0x98) + u"Ё"_s; // 0x98: the byte Windows-1251 leaves unnamed
        QStringList blanks = f;
        for (QString& field : blanks)
            for (QChar& c : field)
                if (c.unicode() < 0x20 || c.unicode() == 0x98)
                    c = u' ';
        const RegisterHeading heading{u"ctl.diplom"_s, u"Гимназия № 1"_s, QDate(2026, 12, 25), QString()};
        ScriptedInteraction ui;
        const auto page = [&](const QString& name, const QStringList& fields) {
            const OpenDocument doc = DocumentAt(P(u"ctl.diplom"_s), {Line(fields)});
            WriteRegisterPdf(P(name + u".pdf"_s), doc, C, GridView::WholeDocument(doc), heading, ui);
            Run(u"pdftoppm"_s, {u"-r"_s, u"40"_s, u"-gray"_s, u"-singlefile"_s, P(name + u".pdf"_s), P(name)});
            return ReadAll(P(name + u".pgm"_s));
        };
        const QByteArray controls = page(u"controls"_s, f);
        QVERIFY(!controls.isEmpty());
        QVERIFY(controls == page(u"blanks"_s, blanks));
    }

    // The sample document: no word of it is broken across lines but after a
    // hyphen, every word of it is there, and the PDF writer and a printer
    // give the same pages, filled to the foot.
    void theSampleIsPrintedInWholeWordsOnTheSamePagesEverywhere()
    {
        ScriptedInteraction ui;
        ColumnVisibility columns{};
        const Classifiers c = LoadClassifiers(QStringLiteral(VEDARIS_SOURCE_DIR "/Files"), ui, columns);
        OpenDocument doc;
        doc.CreateLists();
        doc.SetFileName(QStringLiteral(VEDARIS_SOURCE_DIR "/samples/Пример.diplom"));
        doc.AppendRecords(ReadDiplomRecords(doc.CurrentFileName()));
        QCOMPARE(doc.DiplomList().size(), 100);
        const RegisterHeading heading = HeadingOf(doc, c, QDate(2026, 12, 25));
        const int pages = WriteRegisterPdf(P(u"s.pdf"_s), doc, c, GridView::WholeDocument(doc), heading, ui);
        QCOMPARE(PrinterPages(P(u"printer.pdf"_s), doc, c, heading), pages);
        QCOMPARE(PrinterPages(P(u"screen.pdf"_s), doc, c, heading, QPrinter::ScreenResolution), pages);
        QCOMPARE(PdfPages(P(u"s.pdf"_s)), pages);
        QCOMPARE(PdfPages(P(u"printer.pdf"_s)), pages);
        QVERIFY2(pages <= 6, qPrintable(QString::number(pages))); // three-line rows, not five
        const QString text = Run(u"pdftotext"_s, {u"-layout"_s, P(u"s.pdf"_s), u"-"_s});
        QCOMPARE(Words(Run(u"pdftotext"_s, {u"-layout"_s, P(u"printer.pdf"_s), u"-"_s})), Words(text));
        QCOMPARE(Words(Run(u"pdftotext"_s, {u"-layout"_s, P(u"screen.pdf"_s), u"-"_s})), Words(text));

        const GridCells cells(c);
        QString records;
        for (qsizetype i = 0; i < doc.DiplomList().size(); ++i)
            for (int column = 0; column < 16; ++column)
                records += cells.Text(SplitRecord(doc.DiplomList()[i]), column) + u' ';
        const QMap<QString, int> expected = Words(records), frame = FrameWords(heading, pages);
        const QMap<QString, int> printed = Words(text);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(printed.contains(it.key()), qPrintable(it.key()));
        for (auto it = printed.cbegin(); it != printed.cend(); ++it) // a broken word leaves pieces no record has
            QVERIFY2(expected.contains(it.key()) || frame.contains(it.key()), qPrintable(it.key()));
    }

    // A record whose cell needs more lines than a page holds goes on over the
    // next pages, the headers repeated, and the next record follows it; every
    // word of the cell is printed once, and a word wider than its column alone
    // is broken, not cut.
    void aRecordTallerThanAPageIsPrintedWhole()
    {
        QList<QByteArray> records = Records(6);
        QStringList f = Fields(u"7"_s, u"3"_s, u"АБ"_s, u"7"_s, u"12"_s);
        QString cell;
        for (int i = 1; cell.size() < 3000; ++i)
            cell += u"Слово%1 "_s.arg(i);
        f[Spec] = cell.trimmed();
        f[F] = QString(u'Ж').repeated(150) + u"Конец"_s;
        records.insert(3, Line(f)); // before "Уникальнова"
        const OpenDocument doc = DocumentAt(P(u"t.diplom"_s), records);
        ScriptedInteraction ui;
        const RegisterHeading heading = HeadingOf(doc, C, QDate(2026, 12, 25));
        const int pages = WriteRegisterPdf(P(u"t.pdf"_s), doc, C, GridView::WholeDocument(doc), heading, ui);
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
        QCOMPARE(PrinterPages(P(u"tp.pdf"_s), doc, C, heading), pages);
        const QMap<QString, int> printed = Words(Run(u"pdftotext"_s, {u"-layout"_s, P(u"t.pdf"_s), u"-"_s}));
        const QMap<QString, int> words = Words(f[Spec]);
        QCOMPARE(words.size(), f[Spec].count(u' ') + 1);
        for (auto it = words.cbegin(); it != words.cend(); ++it)
            QVERIFY2(printed.value(it.key()) == 1, qPrintable(u"%1: %2"_s.arg(it.key()).arg(printed.value(it.key()))));
        for (int page = 1; page <= pages; ++page)
            QVERIFY(PageText(P(u"t.pdf"_s), page).contains(u"Фамилия"_s));
        // The next record follows on the page where the tall one ends.
        const QString lastWord = f[Spec].section(u' ', -1);
        int ends = 0;
        for (int page = 1; page <= pages && ends == 0; ++page)
            if (PageText(P(u"t.pdf"_s), page).contains(lastWord))
                ends = page;
        QVERIFY(ends > 1);
        QVERIFY(PageText(P(u"t.pdf"_s), ends).contains(u"Уникальнова"_s));
        QString raw = Run(u"pdftotext"_s, {u"-raw"_s, P(u"t.pdf"_s), u"-"_s});
        raw.remove(QRegularExpression(u"\\s"_s));
        QVERIFY(raw.contains(f[F]));
    }

    // When some rows are tall at any width, the width the other columns leave
    // goes to the columns whose texts need it, not to those of short texts:
    // a specialty of 700 words beside one ordinary record takes two pages,
    // not eleven.
    void theTallColumnGetsTheWidthTheOthersLeave()
    {
        QStringList f = Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s);
        QStringList words;
        for (int i = 1; i < 700; ++i)
            words.append(u"Слово%1"_s.arg(i));
        f[Spec] = words.join(u' ');
        const OpenDocument doc = DocumentAt(P(u"tf.diplom"_s), {Line(f), Records(1)[0]});
        ScriptedInteraction ui;
        const int pages = WriteRegisterPdf(P(u"tf.pdf"_s), doc, C, GridView::WholeDocument(doc),
                                           HeadingOf(doc, C, QDate(2026, 12, 25)), ui);
        QVERIFY2(pages <= 2, qPrintable(QString::number(pages)));
        const QMap<QString, int> printed = Words(Run(u"pdftotext"_s, {u"-raw"_s, P(u"tf.pdf"_s), u"-"_s}));
        for (const QString& word : words)
            QCOMPARE(printed.value(word), 1);
        QVERIFY(PageText(P(u"tf.pdf"_s), pages).contains(u"Уникальнова"_s));
    }

    // Cell texts are shaped once and drawn again from what was kept: a
    // column of texts met once each (surnames), one whose texts outnumber
    // what a column keeps (each personal number twice) and one repeated
    // throughout all print every record's own text, as often as it comes.
    void everyRecordsTextIsPrintedWhateverItsColumnRepeats()
    {
        constexpr int n = 9000;
        QList<QByteArray> records;
        for (int i = 0; i < n; ++i) {
            QStringList f = Fields(QString::number(i + 1), u"3"_s, u"АБ"_s, u"%1"_s.arg(i + 1, 7, 10, QChar(u'0')), u"12"_s);
            f[F] = u"Фамилия%1"_s.arg(i);
            f[Pasp] = u"П%1"_s.arg(i / 2);
            records.append(Line(f));
        }
        const OpenDocument doc = DocumentAt(P(u"many.diplom"_s), records);
        ScriptedInteraction ui;
        const int pages = WriteRegisterPdf(P(u"many.pdf"_s), doc, C, GridView::WholeDocument(doc),
                                           HeadingOf(doc, C, QDate(2026, 12, 25)), ui);
        QCOMPARE(PdfPages(P(u"many.pdf"_s)), pages);
        const QMap<QString, int> printed = Words(Run(u"pdftotext"_s, {u"-raw"_s, P(u"many.pdf"_s), u"-"_s}));
        for (int i = 0; i < n; ++i) {
            QCOMPARE(printed.value(u"Фамилия%1"_s.arg(i)), 1);
            if (i % 2 == 0)
                QCOMPARE(printed.value(u"П%1"_s.arg(i / 2)), 2);
        }
        QCOMPARE(printed.value(u"Экономика"_s), n);
    }

    void xlsxHoldsTypedCellsAndGoesOnInASecondSheet()
    {
        QList<QByteArray> records = Records(3);
        records[0].replace(W(u"Сидорова"_s), QByteArray("\x01\x00\x41", 3)); // control bytes reach the sheet whole
        const OpenDocument doc = DocumentAt(P(u"x.diplom"_s), records);
        ScriptedInteraction ui;
        WriteXlsx(P(u"x.xlsx"_s), doc, C, GridView::WholeDocument(doc), ui, 2);
        const QString first = Sheet(P(u"x.xlsx"_s), 1);
        QVERIFY(first.contains(QRegularExpression(u"<pane ySplit=\"1\" topLeftCell=\"A2\"[^>]* state=\"frozen\""_s)));
        QVERIFY(first.contains(u"<t>Уникальнова</t>"_s));
        QVERIFY(first.contains(u"<t>0000001</t>"_s));        // the number keeps its zeros, as text
        QVERIFY(first.contains(u"<c r=\"I2\" s=\""_s));        // the issue date...
        QVERIFY(first.contains(QRegularExpression(u"<c r=\"I2\" s=\"\\d+\"><v>38158</v>"_s))); // ...is 20.06.2004
        QVERIFY(first.contains(u"<t>Диплом</t>"_s));          // the type by its name
        QVERIFY(first.contains(u"<cols>"_s));
        QVERIFY(first.contains(u"<t>_x0001__x0000_A</t>"_s));
        QVERIFY(!first.contains(u"<row r=\"4\""_s));           // two records and the header
        const QString second = Sheet(P(u"x.xlsx"_s), 2);
        QVERIFY(second.contains(u"<t>Рег.номер</t>"_s));
        QVERIFY(second.contains(u"<row r=\"2\""_s) && !second.contains(u"<row r=\"3\""_s));
        QVERIFY(Run(u"unzip"_s, {u"-p"_s, P(u"x.xlsx"_s), u"xl/workbook.xml"_s}).contains(u"name=\"Реестр (2)\""_s));
        QVERIFY(Run(u"unzip"_s, {u"-p"_s, P(u"x.xlsx"_s), u"xl/styles.xml"_s}).contains(u"<b/>"_s));
    }

    // An issue date is a date cell where Excel has the day (1900 to 9999);
    // one before 1900 (a slip typed in an old file) would show as "#####":
    // it is kept as the text stored, as is a date that is no day.
    void xlsxKeepsAnIssueDateExcelCannotHoldAsItsText()
    {
        const QStringList issued{u"01.01.1900"_s, u"01.03.1900"_s, u"31.12.9999"_s, u"31.12.1899"_s,
                                 u"30.06.0205"_s, u"31.02.2005"_s};
        QList<QByteArray> records;
        for (const QString& date : issued)
            records.append(Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s, u"1999"_s, u"2004"_s, date)));
        const OpenDocument doc = DocumentAt(P(u"d.diplom"_s), records);
        ScriptedInteraction ui;
        WriteXlsx(P(u"d.xlsx"_s), doc, C, GridView::WholeDocument(doc), ui);
        const QString sheet = Sheet(P(u"d.xlsx"_s), 1);
        const QStringList cells{u"<v>1</v>"_s, u"<v>61</v>"_s, u"<v>2958465</v>"_s, u"<is><t>31.12.1899</t></is>"_s,
                                u"<is><t>30.06.0205</t></is>"_s, u"<is><t>31.02.2005</t></is>"_s};
        for (int row = 0; row < issued.size(); ++row) {
            const QRegularExpression cell(u"<c r=\"I%1\"[^>]*>(.*?)</c>"_s.arg(row + 2));
            QCOMPARE(cell.match(sheet).captured(1), cells[row]);
        }
    }

    void aFailedExportLeavesNothing()
    {
        const OpenDocument doc = DocumentAt(P(u"f.diplom"_s), Records(2));
        ScriptedInteraction ui;
        QVERIFY(QDir(Dir.path()).mkdir(u"taken.xlsx"_s)); // a folder where the file goes
        QVERIFY_THROWS_EXCEPTION(VedarisError, WriteXlsx(P(u"taken.xlsx"_s), doc, C, GridView::WholeDocument(doc), ui));
        QVERIFY_THROWS_EXCEPTION(VedarisError, WriteXlsx(P(u"none/f.xlsx"_s), doc, C, GridView::WholeDocument(doc), ui));
        QVERIFY(QFileInfo(P(u"taken.xlsx"_s)).isDir());
        QCOMPARE(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()); // no piece left behind
        QDir(P(u"taken.xlsx"_s)).removeRecursively();
    }

    // A workbook is written under a temporary name its writer holds. The one
    // a killed export left goes with the next export into that folder, as do
    // the ones older versions left there long ago; one that another export is
    // still writing stays.
    void anExportRemovesWhatKilledOnesLeft()
    {
        const OpenDocument doc = DocumentAt(P(u"k.diplom"_s), Records(2));
        ScriptedInteraction ui;
        WriteAll(P(u".x.xlsx.vedaris-tmp-2147483646"_s), "killed");
        // A name that only ends in a line feed after the pattern is the user's.
        const QString usersOld = u".x.xlsx.AbC124\n"_s, usersTmp = u".x.xlsx.vedaris-tmp-2147483645\n"_s;
        WriteAll(P(usersTmp), "the user's");
        for (const QString& name : {u".x.xlsx.AbC123"_s, usersOld}) {
            WriteAll(P(name), "killed long ago");
            QFile old(P(name));
            QVERIFY(old.open(QIODevice::ReadWrite));
            QVERIFY(old.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
        }
        WriteAll(P(u".y.xlsx.XyZ789"_s), "maybe being written by an older version");
        PendingFile live(P(u"z.xlsx"_s));
        QVERIFY(live.IsOpen());
        WriteXlsx(P(u"k.xlsx"_s), doc, C, GridView::WholeDocument(doc), ui);
        QStringList hidden = QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden);
        hidden.removeIf([](const QString& name) { return !name.startsWith(u'.'); });
        QCOMPARE(hidden, (QStringList{usersOld, usersTmp, u".y.xlsx.XyZ789"_s, QFileInfo(live.Path()).fileName()}));
        QFile::remove(P(usersOld));
        QFile::remove(P(usersTmp));
        QVERIFY(QFileInfo(P(u"k.xlsx"_s)).permissions().testFlag(QFile::ReadOther)); // an ordinary file
        QFile::remove(P(u".y.xlsx.XyZ789"_s));
    }

    // When a file of the library cannot be written, the user reads in Russian
    // which and the system's reason; the library's own lines stay off the
    // screen, and nothing is left behind. Its rows' temporary file fails
    // (every file of the process stops at 100 KB), or the workbook's folder
    // goes away while the rows are written.
    void aWorkbookThatCannotBeWrittenSaysWhy()
    {
        const OpenDocument doc = DocumentAt(P(u"e.diplom"_s), Records(3000));
        ScriptedInteraction ui;
        const auto attempt = [&](const QString& path) {
            QTemporaryFile errors;
            if (!errors.open())
                qFatal("no file for stderr");
            std::fflush(stderr);
            const int savedStderr = ::dup(2);
            ::dup2(errors.handle(), 2);
            QString message;
            try {
                WriteXlsx(path, doc, C, GridView::WholeDocument(doc), ui);
            } catch (const VedarisError& e) {
                message = e.message();
            }
            std::fflush(stderr);
            ::dup2(savedStderr, 2);
            ::close(savedStderr);
            return std::pair{message, ReadAll(errors.fileName())};
        };

        struct rlimit before {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &before) == 0);
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = before;
        small.rlim_cur = 100000;
        ::setrlimit(RLIMIT_FSIZE, &small);
        const auto [rowsMessage, rowsStderr] = attempt(P(u"e.xlsx"_s));
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldSignal);
        QCOMPARE(rowsMessage, u"Не удалось записать файл Excel \"%1\" (временная папка \"%2\"): %3"_s.arg(
                                  QDir::toNativeSeparators(P(u"e.xlsx"_s)),
                                  QDir::toNativeSeparators(QDir::tempPath()), SystemErrorText(EFBIG)));
        QCOMPARE(rowsStderr, QByteArray());
        QCOMPARE(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        QVERIFY(QDir(Dir.path()).mkdir(u"gone"_s));
        ui.OnProgress = [&] {
            if (QDir(P(u"gone"_s)).exists())
                QDir(P(u"gone"_s)).removeRecursively();
        };
        const auto [goneMessage, goneStderr] = attempt(P(u"gone/e.xlsx"_s));
        ui.OnProgress = nullptr;
        QCOMPARE(goneMessage, u"Не удалось записать файл Excel \"%1\": %2"_s.arg(
                                  QDir::toNativeSeparators(P(u"gone/e.xlsx"_s)), SystemErrorText(ENOENT)));
        QCOMPARE(goneStderr, QByteArray());
        QVERIFY(!QFileInfo::exists(P(u"gone"_s)));
    }

    // The window exports what the grid shows: the shown columns in their
    // order, the rows in their sort order.
    void windowExportsTheGridAsShown()
    {
        WriteAll(P(u"g.diplom"_s), Document(Records(3)));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"g.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        for (int column = 0; column < 16; ++column)
            w.Grid()->setColumnHidden(column, column != RegNum && column != F && column != Num);
        w.Grid()->horizontalHeader()->moveSection(w.Grid()->horizontalHeader()->visualIndex(Num), 0);
        w.Grid()->sortByColumn(RegNum, Qt::DescendingOrder);
        ui.SaveAnswers = {P(u"g.xlsx"_s)};
        w.ExcelItClick();
        QCOMPARE(ui.Messages.last(), u"Сформирован файл \"%1\""_s.arg(QDir::toNativeSeparators(P(u"g.xlsx"_s))));
        const QString sheet = Sheet(P(u"g.xlsx"_s), 1);
        const QRegularExpression cell(u"<c r=\"([A-Z]+\\d+)\"[^>]*><is><t>([^<]*)</t>"_s);
        QStringList cells;
        for (auto it = cell.globalMatch(sheet); it.hasNext();) {
            const auto m = it.next();
            cells.append(m.captured(1) + u'=' + m.captured(2));
        }
        QCOMPARE(cells.mid(0, 6), (QStringList{u"A1=Номер"_s, u"B1=Рег.номер"_s, u"C1=Фамилия"_s, u"A2=0000003"_s,
                                              u"B2=3"_s, u"C2=Сидорова"_s}));
        QVERIFY(!sheet.contains(u"D1"_s));
    }

    // With every column of the grid hidden the pages and the sheet would hold
    // nothing: preview, print, PDF and Excel say so before any dialog opens,
    // and no file is written.
    void everyColumnHiddenLeavesNothingToPrint()
    {
        const QString message = u"Все столбцы таблицы скрыты: печатать и выгружать нечего. Покажите нужные "
                                "столбцы командой «Видимость столбцов» (правая кнопка мыши на таблице)."_s;
        WriteAll(P(u"n.diplom"_s), Document(Records(3)));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"n.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        for (int column = 0; column < 16; ++column)
            w.Grid()->setColumnHidden(column, true);
        int dialogs = 0;
        w.ExecDialog = [&](QDialog&) { return ++dialogs, int(QDialog::Rejected); };
        const QStringList before = QDir(Dir.path()).entryList(QDir::Files);
        for (const auto& command : {&TMainForm::PreViewButtonClick, &TMainForm::PrintButtonClick,
                                    &TMainForm::PdfItClick, &TMainForm::ExcelItClick}) {
            ui.Messages.clear();
            ui.SaveAnswers = {P(u"n.pdf"_s)};
            (w.*command)();
            QCOMPARE(ui.Messages, QStringList{message});
            QCOMPARE(ui.SaveAnswers.size(), 1); // no file was asked for
        }
        QCOMPARE(dialogs, 0);
        QCOMPARE(QDir(Dir.path()).entryList(QDir::Files), before);

        const OpenDocument doc = DocumentAt(P(u"n.diplom"_s), Records(3));
        GridView none = GridView::WholeDocument(doc);
        none.Columns.clear();
        QCOMPARE(ErrorOf([&] { WriteRegisterPdf(P(u"n.pdf"_s), doc, C, none, HeadingOf(doc, C, QDate(2026, 12, 25)), ui); }),
                 message);
        QCOMPARE(ErrorOf([&] { WriteXlsx(P(u"n.xlsx"_s), doc, C, none, ui); }), message);
        QCOMPARE(QDir(Dir.path()).entryList(QDir::Files), before);
    }

    // The file dialog's answer is weighed before anything is written: the open
    // document, its copy and any other register are refused with a message.
    void windowRefusesADocumentAsOutput_data()
    {
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        const QString pdfRemedy = u"; выберите другое имя для PDF."_s;
        const QString xlsxRemedy = u"; выберите другое имя для книги Excel."_s;
        QTest::newRow("the open document") << true << u"o.diplom"_s << u"Файл «%1» — исходный документ"_s + pdfRemedy;
        QTest::newRow("its copy") << false << u"o.diplom.temp"_s << u"Файл «%1» — копия документа"_s + xlsxRemedy;
        QTest::newRow("another register") << true << u"other.diplom"_s << u"Файл «%1» — документ"_s + pdfRemedy;
        QTest::newRow("an exchange file") << false << u"Export_o.xml"_s << u"Файл «%1» — документ"_s + xlsxRemedy;
        QTest::newRow("a link to the document")
            << true << u"link"_s << u"Файл «%1.pdf» — тот же файл, что и документ «%2»"_s + pdfRemedy;
    }

    void windowRefusesADocumentAsOutput()
    {
        QFETCH(bool, pdf);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        WriteAll(P(u"o.diplom"_s), Document(Records(2)));
        WriteAll(P(u"other.diplom"_s), Document(Records(1)));
        QFile::remove(P(u"link.pdf"_s));
        QVERIFY(QFile::link(P(u"o.diplom"_s), P(u"link.pdf"_s)));
        const QStringList before = QDir(Dir.path()).entryList(QDir::Files | QDir::System, QDir::Name);
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"o.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        ui.SaveAnswers = {P(answer)};
        ui.WaitTexts.clear();
        pdf ? w.PdfItClick() : w.ExcelItClick();
        QCOMPARE(ui.Messages.last(), message.arg(QDir::toNativeSeparators(P(answer)), P(u"o.diplom"_s)));
        QCOMPARE(ui.WaitTexts, QStringList()); // nothing was begun
        QCOMPARE(QDir(Dir.path()).entryList(QDir::Files | QDir::System, QDir::Name), before);
        QCOMPARE(ReadAll(P(u"o.diplom"_s)), Document(Records(2)));
        QCOMPARE(ReadAll(P(u"other.diplom"_s)), Document(Records(1)));
        QVERIFY(w.Document().IsOpen());
    }

    // Printed to a file, the pages never replace the open document, its copy
    // or another register, whatever name the print dialog was given.
    void printToAFileRefusesADocument_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message"); // empty: the pages are written
        const QString remedy = u"; выберите другое имя файла для печати."_s;
        QTest::newRow("the open document") << u"o.diplom"_s << u"Файл «%1» — исходный документ"_s + remedy;
        QTest::newRow("another register") << u"other.diplom"_s << u"Файл «%1» — документ"_s + remedy;
        QTest::newRow("a link to the document") << u"link"_s << u"Файл «%1» — тот же файл, что и документ «%2»"_s + remedy;
        QTest::newRow("a file of another name") << u"Печать"_s << QString();
    }
    void printToAFileRefusesADocument()
    {
        QFETCH(QString, answer);
        QFETCH(QString, message);
        WriteAll(P(u"o.diplom"_s), Document(Records(2)));
        WriteAll(P(u"other.diplom"_s), Document(Records(1)));
        QFile::remove(P(u"link"_s));
        QFile::remove(P(u"Печать"_s));
        QVERIFY(QFile::link(P(u"o.diplom"_s), P(u"link"_s)));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"o.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        w.ExecDialog = [&](QDialog& d) {
            QPrinter* printer = qobject_cast<QPrintDialog*>(&d)->printer();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(P(answer));
            return int(QDialog::Accepted);
        };
        const qsizetype shown = ui.Messages.size();
        w.PrintButtonClick();
        if (message.isEmpty()) {
            QCOMPARE(ui.Messages.size(), shown);
            QVERIFY(ReadAll(P(answer)).startsWith("%PDF-"));
        } else {
            QCOMPARE(ui.Messages.value(shown),
                     QString(message).replace(u"%1"_s, QDir::toNativeSeparators(P(answer))).replace(u"%2"_s, P(u"o.diplom"_s)));
            QVERIFY(!ReadAll(P(answer)).startsWith("%PDF-"));
        }
        QCOMPARE(ReadAll(P(u"o.diplom"_s)), Document(Records(2)));
        QCOMPARE(ReadAll(P(u"other.diplom"_s)), Document(Records(1)));
        QVERIFY(w.Document().IsOpen());
    }

    // The pages chosen in the print dialog are the pages printed, numbered as
    // in the whole register; a choice past its last page prints nothing and
    // says how many pages it has.
    void printPrintsThePagesChosen()
    {
        WriteAll(P(u"r.diplom"_s), Document(Records(110))); // three pages
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"r.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        int from = 0, to = 0;
        w.ExecDialog = [&](QDialog& d) {
            QPrinter* printer = qobject_cast<QPrintDialog*>(&d)->printer();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(P(u"p.pdf"_s));
            printer->setPrintRange(QPrinter::PageRange);
            printer->setFromTo(from, to);
            return int(QDialog::Accepted);
        };
        from = to = 2;
        w.PrintButtonClick();
        QCOMPARE(PdfPages(P(u"p.pdf"_s)), 1);
        QVERIFY(PageText(P(u"p.pdf"_s), 1).contains(u"Стр. 2 из 3"_s));
        QVERIFY(PageText(P(u"p.pdf"_s), 1).contains(u"Уникальнова"_s));
        from = 2, to = 3;
        w.PrintButtonClick();
        QCOMPARE(PdfPages(P(u"p.pdf"_s)), 2);
        QVERIFY(PageText(P(u"p.pdf"_s), 2).contains(u"Стр. 3 из 3"_s));
        const QByteArray printed = ReadAll(P(u"p.pdf"_s));
        const qsizetype shown = ui.Messages.size();
        from = 4, to = 5;
        w.PrintButtonClick();
        QCOMPARE(ui.Messages.value(shown), u"Выбранных страниц нет: в реестре 3 стр."_s);
        QCOMPARE(ReadAll(P(u"p.pdf"_s)), printed); // the file printed before stays
    }

    // A name without the extension gets it; the dialog asked about the name as
    // typed, so replacing the file with the extension is asked again.
    void windowAddsTheExtensionAndAsksBeforeReplacing()
    {
        WriteAll(P(u"e.diplom"_s), Document(Records(2)));
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"e.diplom"_s)}};
        TMainForm w(C, AllColumnsVisible(), ui, Dir.path());
        w.OpenFileButtonClick();
        ui.SaveAnswers = {P(u"Реестр"_s)};
        w.PdfItClick();
        QCOMPARE(ui.Messages.last(), u"Сформирован файл \"%1\" (страниц: 1)"_s.arg(QDir::toNativeSeparators(P(u"Реестр.pdf"_s))));
        QVERIFY(ReadAll(P(u"Реестр.pdf"_s)).startsWith("%PDF-"));
        QVERIFY(!QFileInfo::exists(P(u"Реестр"_s)));

        WriteAll(P(u"Книга.xlsx"_s), "kept");
        ui.SaveAnswers = {P(u"Книга"_s)};
        ui.YesNoAnswers = {false};
        const qsizetype shown = ui.Messages.size();
        w.ExcelItClick();
        QCOMPARE(ui.Questions.last(), u"Файл «%1» уже существует. Заменить его?"_s.arg(QDir::toNativeSeparators(P(u"Книга.xlsx"_s))));
        QCOMPARE(ui.DefaultYes.last(), false);
        QCOMPARE(ui.Messages.size(), shown);
        QCOMPARE(ReadAll(P(u"Книга.xlsx"_s)), QByteArray("kept"));
        ui.SaveAnswers = {P(u"Книга"_s)};
        ui.YesNoAnswers = {true};
        w.ExcelItClick();
        QCOMPARE(ui.Messages.last(), u"Сформирован файл \"%1\""_s.arg(QDir::toNativeSeparators(P(u"Книга.xlsx"_s))));
        QVERIFY(ReadAll(P(u"Книга.xlsx"_s)).startsWith("PK"));
    }
};

QTEST_MAIN(TestReport)
#include "test_report.moc"
