#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "base/PendingFile.h"
#include "base/VedarisError.h"
#include "report/RegisterPrint.h"
#include "report/XlsxExport.h"
#include "ui/DiplomTableModel.h"
#include "ui/MainUnit.h"

#include <QHeaderView>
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
        WriteAll(P(u".x.xlsx.AbC123"_s), "killed long ago");
        {
            QFile old(P(u".x.xlsx.AbC123"_s));
            QVERIFY(old.open(QIODevice::ReadWrite));
            QVERIFY(old.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
        }
        WriteAll(P(u".y.xlsx.XyZ789"_s), "maybe being written by an older version");
        PendingFile live(P(u"z.xlsx"_s));
        QVERIFY(live.IsOpen());
        WriteXlsx(P(u"k.xlsx"_s), doc, C, GridView::WholeDocument(doc), ui);
        QStringList hidden = QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden);
        hidden.removeIf([](const QString& name) { return !name.startsWith(u'.'); });
        QCOMPARE(hidden, (QStringList{u".y.xlsx.XyZ789"_s, QFileInfo(live.Path()).fileName()}));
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
