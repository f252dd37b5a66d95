/*
 * Checks which output paths CheckOutputTarget accepts or refuses, and which files GuardedFilesOf
 * protects for a document. initTestCase first fills one temporary folder with plain files, hard
 * links and symbolic links, and the table rows then refer to these by name. For a row, the
 * document's guarded files are worked out and handed to CheckOutputTarget with the requested name
 * and the kind of output; the resulting path and message are compared in full. The rows share that
 * folder, so adding or removing an entry for one row can change what another meets.
 */
#include "Fixtures.h"

#include "core/OutputTarget.h"

#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace vedaris;

// QTest keeps the kind column as a QVariant, so the enum has to be known to Qt's meta-type system.
// The macro must stand outside any namespace.
Q_DECLARE_METATYPE(vedaris::OutputKind)

// Where an output may go: never over what the command reads, nor over a
// register, whatever name or link leads there.
class TestOutputTarget : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;

    QString P(const QString& name) const { return Dir.filePath(name); }
    void File(const QString& name) const { WriteAll(P(name), "x"); }
    // The target is stored as given, without P, so it is resolved from the link's own folder:
    // "../other.diplom" in other/Error.txt leads to other.diplom at the top. The target need not
    // exist.
    void SymLink(const QString& target, const QString& name) const { QVERIFY(QFile::link(target, P(name))); }
    void HardLink(const QString& target, const QString& name) const
    {
        // Unlike a symbolic link, this needs an existing target and full paths for both names.
        // Afterwards the two names are equal entries for one file, so following links cannot tell
        // that they belong together; the files themselves have to be compared.
        QCOMPARE(::link(QFile::encodeName(P(target)).constData(), QFile::encodeName(P(name)).constData()), 0);
    }

private slots:
    // QTest calls this once before the other tests and runs none of them if it fails. Plain files
    // come first because the hard links need their targets on disk.
    void initTestCase()
    {
        QVERIFY(FreshFolder(Dir));
        QVERIFY(QDir(Dir.path()).mkdir(u"sub"_s));
        for (const QString& f : {u"doc.diplom"_s, u"doc.diplom.temp"_s, u"other.diplom"_s, u"other.xml"_s, u"plain.pdf"_s,
                                 u"Export_doc.xml"_s, u"h.diplom"_s, u"sub/Export_doc3.xml"_s, u"legacy.kmFL"_s})
            File(f);
        SymLink(u"doc.diplom"_s, u"sym.pdf"_s);
        HardLink(u"doc.diplom"_s, u"hard.pdf"_s);
        SymLink(u"doc.diplom.temp"_s, u"tempsym.pdf"_s);
        HardLink(u"doc.diplom.temp"_s, u"hardtemp.xlsx"_s);
        SymLink(u"other.diplom"_s, u"linkother.pdf"_s);
        SymLink(u"new.diplom"_s, u"dangling.pdf"_s); // where a register would be made
        // The name an export of h.diplom would take is here h.diplom itself.
        HardLink(u"h.diplom"_s, u"Export_h.xml"_s);
        HardLink(u"doc.diplom"_s, u"_doc.diplom.txt"_s);
        SymLink(u"other.xml"_s, u"Export_doc2.xml"_s);
        SymLink(u"sub/Export_doc3.xml"_s, u"Export_doc3.xml"_s);
        SymLink(u"legacy.kmFL"_s, u"legacy.pdf"_s);
        SymLink(u"doc.diplom"_s, u"Error.txt"_s);
        // The duplicate report keeps the name Error.txt in its rows, so its three cases need three
        // folders: a link to the document at the top, a link to another register in "other", an
        // ordinary file in "plain".
        QVERIFY(QDir(Dir.path()).mkdir(u"other"_s) && QDir(Dir.path()).mkdir(u"plain"_s));
        SymLink(u"../other.diplom"_s, u"other/Error.txt"_s);
        File(u"plain/Error.txt"_s);
        SymLink(u"other.diplom"_s, u"linkresult.diplom"_s);
    }

    void refusesWhatItMustNotReplace_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("output");
        QTest::addColumn<OutputKind>("kind");
        QTest::addColumn<QString>("path");    // the file written, in the folder
        QTest::addColumn<QString>("refusal"); // how the message goes on after the file's name; empty: written
        const auto pdf = OutputKind::Pdf, xlsx = OutputKind::Xlsx;
        const QString d = u"doc.diplom"_s;
        // The end of a refusal depends on the kind of output: for a PDF or a workbook it asks for
        // another name, while for an exchange file or a report it says that the file was not
        // written.
        const QString pdfRemedy = u"; выберите другое имя для PDF."_s;
        QTest::newRow("the document itself") << d << d << pdf << d << u" — исходный документ"_s + pdfRemedy;
        // The expected path is doc.diplom without "sub/..", so the target's path must come back
        // cleaned as well as refused.
        QTest::newRow("by another path") << d << u"sub/../doc.diplom"_s << pdf << d << u" — исходный документ"_s + pdfRemedy;
        QTest::newRow("its .temp copy") << d << u"doc.diplom.temp"_s << pdf << u"doc.diplom.temp"_s
                                        << u" — копия документа"_s + pdfRemedy;
        // initTestCase makes no h.diplom.temp, so this refusal can rest on the name alone.
        QTest::newRow("its .temp not yet made") << u"h.diplom"_s << u"h.diplom.temp"_s << xlsx << u"h.diplom.temp"_s
                                                << u" — копия документа; выберите другое имя для книги Excel."_s;
        // A register's name is refused as it stands: no ".pdf" is added, though "Отчет.txt" below
        // becomes "Отчет.txt.pdf". The file is not among the document's guarded ones, hence
        // "документ" instead of "исходный документ".
        QTest::newRow("another register") << d << u"other.diplom"_s << pdf << u"other.diplom"_s << u" — документ"_s + pdfRemedy;
        QTest::newRow("a register in capitals") << d << u"NEW.DIPLOM"_s << pdf << u"NEW.DIPLOM"_s << u" — документ"_s + pdfRemedy;
        QTest::newRow("a legacy file") << d << u"x.kmFL"_s << xlsx << u"x.kmFL"_s
                                       << u" — документ; выберите другое имя для книги Excel."_s;
        // The same name is accepted further down when the kind is Exchange; what is refused is a
        // workbook put in its place.
        QTest::newRow("an exchange file") << d << u"Export_doc.xml"_s << xlsx << u"Export_doc.xml"_s
                                          << u" — документ; выберите другое имя для книги Excel."_s;
        QTest::newRow("a further copy") << d << u"other.diplom.3.temp"_s << pdf << u"other.diplom.3.temp"_s
                                        << u" — документ"_s + pdfRemedy;
        // The extension is added before links are looked at: "sym" becomes "sym.pdf", and that
        // entry leads to the document.
        QTest::newRow("a symbolic link to it") << d << u"sym"_s << pdf << u"sym.pdf"_s
                                               << u" — тот же файл, что и документ «%1»"_s.arg(P(d)) + pdfRemedy;
        QTest::newRow("a hard link to it") << d << u"hard.pdf"_s << pdf << u"hard.pdf"_s
                                           << u" — тот же файл, что и документ «%1»"_s.arg(P(d)) + pdfRemedy;
        QTest::newRow("a link to its copy") << d << u"tempsym.pdf"_s << pdf << u"tempsym.pdf"_s
                                            << u" — тот же файл, что и копия документа «%1.temp»"_s.arg(P(d)) + pdfRemedy;
        QTest::newRow("a hard link to its copy")
            << d << u"hardtemp"_s << xlsx << u"hardtemp.xlsx"_s
            << u" — тот же файл, что и копия документа «%1.temp»; выберите другое имя для книги Excel."_s.arg(P(d));
        // The target is a register outside the guarded files, so the message speaks of a link to a
        // document, not of the same file.
        QTest::newRow("a link to another register") << d << u"linkother.pdf"_s << pdf << u"linkother.pdf"_s
                                                    << u" — ссылка на документ «%1»"_s.arg(P(u"other.diplom"_s)) + pdfRemedy;
        QTest::newRow("a link to a legacy file") << d << u"legacy.pdf"_s << pdf << u"legacy.pdf"_s
                                                 << u" — ссылка на документ «%1»"_s.arg(P(u"legacy.kmFL"_s)) + pdfRemedy;
        // new.diplom does not exist, so there is no file to compare; the name the link leads to
        // has to decide.
        QTest::newRow("a link to where a register would be")
            << d << u"dangling.pdf"_s << pdf << u"dangling.pdf"_s
            << u" — ссылка на документ «%1»"_s.arg(P(u"new.diplom"_s)) + pdfRemedy;
        QTest::newRow("another file is replaced") << d << u"plain"_s << pdf << u"plain.pdf"_s << QString();
        // The extension is recognised whatever its case, so no second ".pdf" is added.
        QTest::newRow("the extension in capitals") << d << u"Отчет.PDF"_s << pdf << u"Отчет.PDF"_s << QString();
        QTest::newRow("another extension is kept") << d << u"Отчет.txt"_s << pdf << u"Отчет.txt.pdf"_s << QString();
        QTest::newRow("a workbook's extension") << d << u"Отчет"_s << xlsx << u"Отчет.xlsx"_s << QString();
        QTest::newRow("a PDF's name for a workbook") << d << u"Отчет.pdf"_s << xlsx << u"Отчет.pdf.xlsx"_s << QString();
        QTest::newRow("a name beginning with -") << d << u"--bogus"_s << pdf << u"--bogus.pdf"_s << QString();
        QTest::newRow("the export's own name") << d << u"Export_doc.xml"_s << OutputKind::Exchange << u"Export_doc.xml"_s
                                               << QString();
        QTest::newRow("the export's name is the document")
            << u"h.diplom"_s << u"Export_h.xml"_s << OutputKind::Exchange << u"Export_h.xml"_s
            << u" — тот же файл, что и документ «%1»; файл обмена не записан."_s.arg(P(u"h.diplom"_s));
        // doc2.diplom is not on disk either. The link is refused because it ends at an exchange
        // file of another name; the next exchange row accepts one that ends at the same name in
        // "sub".
        QTest::newRow("the export's name leads to another exchange file")
            << u"doc2.diplom"_s << u"Export_doc2.xml"_s << OutputKind::Exchange << u"Export_doc2.xml"_s
            << u" — ссылка на документ «%1»; файл обмена не записан."_s.arg(P(u"other.xml"_s));
        QTest::newRow("the export's name leads to its namesake")
            << u"doc3.diplom"_s << u"Export_doc3.xml"_s << OutputKind::Exchange << u"Export_doc3.xml"_s << QString();
        QTest::newRow("the report is the document")
            << d << u"_doc.diplom.txt"_s << OutputKind::Statistics << u"_doc.diplom.txt"_s
            << u" — тот же файл, что и документ «%1»; отчет не записан."_s.arg(P(d));
        const auto report = OutputKind::DuplicateReport;
        QTest::newRow("the duplicate report is a link to the document")
            << d << u"Error.txt"_s << report << u"Error.txt"_s
            << u" — тот же файл, что и документ «%1»; отчет о дубликатах не записан."_s.arg(P(d));
        QTest::newRow("the duplicate report is a link to another register")
            << d << u"other/Error.txt"_s << report << u"other/Error.txt"_s
            << u" — ссылка на документ «%1»; отчет о дубликатах не записан."_s.arg(P(u"other.diplom"_s));
        const QString mergeRemedy = u"; файлы не объединены: укажите другое имя результирующего файла."_s;
        QTest::newRow("the merge result is a link to another register")
            << d << u"linkresult.diplom"_s << OutputKind::MergeResult << u"linkresult.diplom"_s
            << u" — ссылка на документ «%1»"_s.arg(P(u"other.diplom"_s)) + mergeRemedy;
        // For a merge a ".diplom" name is the normal result, so an existing register may be
        // replaced here, while a link to one, as in the merge row above, may not.
        QTest::newRow("an older merge result is replaced") << d << u"h.diplom"_s << OutputKind::MergeResult << u"h.diplom"_s
                                                           << QString();
        QTest::newRow("an old duplicate report is replaced") << d << u"plain/Error.txt"_s << report << u"plain/Error.txt"_s
                                                             << QString();
    }

    void refusesWhatItMustNotReplace()
    {
        QFETCH(QString, document);
        QFETCH(QString, output);
        QFETCH(OutputKind, kind);
        QFETCH(QString, path);
        QFETCH(QString, refusal);
        const OutputTarget target = CheckOutputTarget(output, GuardedFilesOf(P(document)), kind);
        QCOMPARE(target.Path, P(path));
        // An accepted target must have a wholly empty message, so the "Файл «…»" part is put in
        // front only when the row expects a refusal.
        QCOMPARE(target.Refusal, refusal.isEmpty() ? QString() : u"Файл «%1»"_s.arg(P(path)) + refusal);
    }

    void aNameWithoutAFileIsRefused()
    {
        // "sub/" names a folder and no file. The guarded list is empty, so the refusal cannot come
        // from a clash with a document.
        for (const QString& output : {QString(), u"sub/"_s})
            QCOMPARE(CheckOutputTarget(output, {}, OutputKind::Pdf).Refusal, u"Не указано имя файла..."_s);
    }

    // An exchange or legacy document is saved to the ".diplom" beside it; its
    // copies are that file's.
    void guardedFilesOfEveryKind()
    {
        // The comparison covers order too: the document, the ".diplom" beside it, that file's
        // copy, then the document's own copy. For a ".diplom" the first two coincide and are
        // listed once, and an empty path guards nothing.
        QCOMPARE(GuardedFilesOf(u"/d/a.diplom"_s), (QStringList{u"/d/a.diplom"_s, u"/d/a.diplom.temp"_s}));
        QCOMPARE(GuardedFilesOf(u"/d/a.xml"_s),
                 (QStringList{u"/d/a.xml"_s, u"/d/a.diplom"_s, u"/d/a.diplom.temp"_s, u"/d/a.xml.temp"_s}));
        QCOMPARE(GuardedFilesOf(u"/d/a.kmFL"_s),
                 (QStringList{u"/d/a.kmFL"_s, u"/d/a.diplom"_s, u"/d/a.diplom.temp"_s, u"/d/a.kmFL.temp"_s}));
        QCOMPARE(GuardedFilesOf(QString()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestOutputTarget)
#include "test_output_target.moc"
