/*
 * Tests the import of legacy .kmFL files and the merging of several documents into one .diplom
 * file. Helpers build legacy text from tables and records; the tests write it to a temporary
 * folder and run the import or merge with a ScriptedInteraction, which supplies prepared answers
 * and keeps the questions, messages and opened reports. The checks then read the resulting files
 * back as bytes or look at the fields of the document. A record whose institution is unknown
 * depends on a scripted answer, so leaving that answer out is how a test breaks a conversion off.
 * Fixed names such as in.kmFL and Error.txt recur, so init() has to renew the folder before each
 * test.
 */
#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "core/GridFill.h"
#include "exchange/DocumentKinds.h"
#include "exchange/LegacyFile.h"
#include "exchange/Merge.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vedaris;

namespace {

// Separates key from name in the table lines and field from field in the records. A name that
// contains it cannot be told from extra fields, which oddLinesAreListedNotDropped() relies on.
const QString S = QString(QChar(0x0F));

// A legacy record: 14 fields.
QString Legacy(const QString& regNum, const QString& type, const QString& ser, const QString& num, const QString& vuz,
               const QString& issued = u"20.06.2004"_s)
{
    // The keys s1, p1 and k1 are lower case while Tables() spells them S1, P1 and K1, so each test
    // that expects "Экономика" or "Финансы" also checks that keys are matched without regard to
    // case.
    return QStringList{regNum, type, u"Петров"_s, u"Петр"_s, u"Петрович"_s, u"1999"_s, u"2004"_s, issued, ser, num,
                       vuz, u"s1"_s, u"p1"_s, u"k1"_s}.join(S);
}

// Joins the lines with CRLF and ends the last one too. Positions in the list map directly to the
// line numbers in messages: index 0 is "строка 1".
QByteArray LegacyFile(const QStringList& lines)
{
    return W(lines.join(u"\r\n"_s) + u"\r\n"_s);
}

QStringList Tables()
{
    return {u"~VUZ~"_s, u"V1"_s + S + u"Гимназия № 1"_s, u"v2"_s + S + u"Школа искусств"_s, u"V3"_s + S + u"Политехнический техникум"_s,
            u"~SPEC~"_s, u"S1"_s + S + u"Экономика"_s, u"~SP~"_s, u"P1"_s + S + u"Финансы"_s, u"~KW~"_s, u"K1"_s + S + u"3"_s};
}

} // namespace

// Qt Test runs the private slots as tests, except init() and those ending in _data, which supply
// the rows that QFETCH reads in the slot of the same name without that ending. Helpers such as
// Import() must stay outside that section, or they would be taken for tests.
class TestLegacyMerge : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    Classifiers C = MakeClassifiers();
    QString P(const QString& name) const { return Dir.filePath(name); }

    // The import of a file; its bytes imported from memory give the same records and messages.
    OpenDocument Import(const QByteArray& file, ScriptedInteraction& ui)
    {
        // Copied before either run, so both imports start with the same scripted answers and the
        // same earlier messages. Copied later, the twin would carry the results of the other run
        // and the comparisons would mean nothing.
        ScriptedInteraction twin = ui;
        OpenDocument fromBytes;
        const bool converted = ImportLegacyBytes(fromBytes, C, twin, P(u"in.kmFL"_s), file);
        WriteAll(P(u"in.kmFL"_s), file);
        OpenDocument doc;
        // QCOMPARE leaves the enclosing function with a plain return on failure, which does not
        // compile in a function that returns a document. The lambda gives it a void function to
        // leave; after a failure the document is still returned and the calling test goes on.
        [&] {
            QCOMPARE(ImportLegacyDocument(doc, C, ui, P(u"in.kmFL"_s)), converted);
            QCOMPARE(fromBytes.DiplomList(), doc.DiplomList());
            QCOMPARE(twin.Messages, ui.Messages);
            QCOMPARE(twin.Reconciled, ui.Reconciled);
            QCOMPARE(WindowCaption(fromBytes), WindowCaption(doc));
        }();
        return doc;
    }

private slots:
    void init()
    {
        // Qt Test calls init() before each test function and again before each data row, so a
        // report or result left by one row cannot satisfy the checks of the next.
        QVERIFY(FreshFolder(Dir)); // reports land in the current folder
    }

    void importConvertsRecords()
    {
        ScriptedInteraction ui;
        // The empty line between the two records must be skipped rather than become a third
        // record. The first record names its institution "v1" against "V1" in the table.
        const OpenDocument doc = Import(LegacyFile(Tables() + QStringList{u"~DIP~"_s, Legacy(u"1"_s, u"Диплом магистра"_s, u"АБ"_s, u"11111"_s, u"v1"_s),
                                                                         QString(), Legacy(u"2"_s, QString(), u"ВГ"_s, u"22222"_s, u"V1"_s)}),
                                        ui);
        QVERIFY(doc.IsOpen());
        QCOMPARE(doc.DiplomList().size(), 2);
        // The 14 legacy fields become 16: the type text turns into code 10, the keys into the
        // names "Экономика", "Финансы" and "3", and the institution into code 12 at the end.
        QCOMPARE(SplitRecordTexts(doc.DiplomList()[0]),
                 (QStringList{u"1"_s, u"0"_s, u"10"_s, u"Петров"_s, u"Петр"_s, u"Петрович"_s, u"1999"_s, u"2004"_s,
                              u"20.06.2004"_s, u"АБ"_s, u"11111"_s, u"-"_s, u"Экономика"_s, u"Финансы"_s, u"3"_s, u"12"_s}));
        // A record with no type text is still taken and gets type 0.
        QCOMPARE(SplitRecordTexts(doc.DiplomList()[1])[DocType], u"0"_s);
        // A finished import does not count as an edit, although the document now differs in format
        // from the file it came from.
        QVERIFY(!doc.Modified());
        QCOMPARE(WindowCaption(doc), u"Ведарис - \"in\""_s);
        QVERIFY(ui.Reconciled.isEmpty());
        QVERIFY(!QFile::exists(P(u"Error.txt"_s)));
        QVERIFY(ui.WaitTexts.contains(u"Выполняется конвертация файла в формат .diplom"_s));
    }

    void sections_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("spz");
        const QString dip = Legacy(u"1"_s, QString(), u"АБ"_s, u"11111"_s, u"V1"_s);
        QStringList noSpec = Tables();
        // Indexes 4 and 5 are "~SPEC~" and its only entry. The record still imports, but its key
        // s1 finds nothing, so the speciality is empty while the specialisation is still resolved.
        noSpec.remove(4, 2);
        QTest::newRow("missing section") << (noSpec + QStringList{u"~DIP~"_s, dip}) << 1 << QString() << u"Финансы"_s;
        // "~SPEC~" comes after "~SP~" here, against the order in Tables(). The reading ends there,
        // so the record below "~DIP~" is not reached and the count is 0. A section that is merely
        // absent does not have this effect, as the row above shows.
        QTest::newRow("out of order stops the reading")
            << QStringList{u"~VUZ~"_s, u"V1"_s + S + u"Гимназия № 1"_s, u"~SP~"_s, u"P1"_s + S + u"Финансы"_s,
                           u"~SPEC~"_s, u"S1"_s + S + u"Экономика"_s, u"~DIP~"_s, dip}
            << 0 << QString() << QString();
        QTest::newRow("markers are case-sensitive") << QStringList{u"~vuz~"_s, u"~DIP~"_s, dip} << 0 << QString() << QString();
        QTest::newRow("no leading marker") << QStringList{u"VUZ"_s, u"~DIP~"_s, dip} << 0 << QString() << QString();
    }
    void sections()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, records);
        QFETCH(QString, spec);
        QFETCH(QString, spz);
        ScriptedInteraction ui;
        const OpenDocument doc = Import(LegacyFile(lines), ui);
        QCOMPARE(doc.DiplomList().size(), records);
        // The rows that expect no records have no first element to look at, and indexing the empty
        // list would abort the program.
        if (records) {
            QCOMPARE(SplitRecordTexts(doc.DiplomList()[0])[Spec], spec);
            QCOMPARE(SplitRecordTexts(doc.DiplomList()[0])[Spz], spz);
        }
    }

    void importReportsDuplicates()
    {
        ScriptedInteraction ui;
        // The first two records match by type, series and number although the institutions differ,
        // V1 and V3, and the second number has a leading zero: 011111 counts as 11111. The third
        // record shares none of these and must stay out of the report.
        Import(LegacyFile(Tables() + QStringList{u"~DIP~"_s, Legacy(u"1"_s, u"Диплом магистра"_s, u"АБВ"_s, u"11111"_s, u"V1"_s),
                                                 Legacy(u"2"_s, u"Диплом магистра"_s, u"АБВ"_s, u"011111"_s, u"V3"_s),
                                                 Legacy(u"3"_s, u"Диплом"_s, u"А"_s, u"1"_s, u"V1"_s)}),
               ui);
        // The pair is reported once, with the number written without the leading zero.
        QCOMPARE(ReadAll(P(u"Error.txt"_s)), W(u"Обнаружены дубликаты\r\nДиплом магистра, серия: АБВ, номер: 11111\r\n"_s));
        QCOMPARE(ui.Opened, QStringList{P(u"Error.txt"_s)});

        // Not through a link under its name to the file converted.
        const QByteArray converted = ReadAll(P(u"in.kmFL"_s));
        // Error.txt becomes a link to the source file, so writing the report under that name would
        // overwrite the records being imported. The import has to notice that both names lead to
        // one file, leave the report out and say so.
        QVERIFY(QFile::remove(P(u"Error.txt"_s)) && QFile::link(u"in.kmFL"_s, P(u"Error.txt"_s)));
        ScriptedInteraction linked;
        Import(converted, linked);
        QCOMPARE(ReadAll(P(u"in.kmFL"_s)), converted);
        QVERIFY(linked.Opened.isEmpty());
        QVERIFY(linked.Messages.contains(u"Файл «%1» — тот же файл, что и документ «%2»; отчет о дубликатах не записан."_s.arg(
            P(u"Error.txt"_s), P(u"in.kmFL"_s))));
    }

    void unknownInstitutionIsAskedOnceAndMovedByDate()
    {
        QStringList lines = Tables() + QStringList{u"~DIP~"_s};
        // All 30 records point to V2 and have different numbers, 10000 to 10029, so the duplicate
        // check stays out of the way and only the repeated institution matters.
        for (int i = 0; i < 30; ++i)
            lines.append(Legacy(QString::number(i), QString(), u"АБ"_s, QString::number(10000 + i), u"V2"_s));
        ScriptedInteraction ui;
        ui.SchoolAnswers = {{u"Школа искусств"_s, 5}}; // a name that changed on 01.01.2003
        const OpenDocument doc = Import(LegacyFile(lines), ui);
        // A single entry for 30 records: the answer is remembered for the name. The entry also
        // holds the issue date of the record that raised the question.
        QCOMPARE(ui.Reconciled, QStringList{u"Школа искусств|20.06.2004"_s});
        QCOMPARE(doc.DiplomList().size(), 30);
        // The scripted answer was 5, but the issue date 20.06.2004 lies after the change on
        // 01.01.2003, so code 9 is stored. Checking the last record shows that the move by date
        // also applies where the answer was reused.
        QCOMPARE(SplitRecordTexts(doc.DiplomList()[29])[School], u"9"_s);
    }

    // Broken off, the import leaves an empty document of the file's name. Its
    // records were never taken: a save writes what the clerk adds and leaves
    // the legacy file where it is, to be imported again.
    void breakingOffLeavesAnEmptyDocument()
    {
        // No SchoolAnswers are given, so V2 in the second record breaks the import off. The first
        // record, which needs no answer, is dropped as well.
        ScriptedInteraction ui;
        const QByteArray file = LegacyFile(Tables() + QStringList{u"~DIP~"_s, Legacy(u"1"_s, QString(), u"АБ"_s, u"11111"_s, u"V1"_s),
                                                                  Legacy(u"2"_s, QString(), u"АБ"_s, u"22222"_s, u"V2"_s)});
        OpenDocument doc = Import(file, ui);
        QVERIFY(doc.IsOpen());
        QVERIFY(doc.DiplomList().isEmpty());
        const QByteArray added = Line(Fields(u"7"_s, u"0"_s, u"ВВ"_s, u"7"_s, u"9"_s));
        doc.Append(added);
        QVERIFY(SaveDocument(doc, C, ui));
        // The legacy file must be byte for byte the same, since it is still the only place that
        // holds the two records.
        QCOMPARE(ReadAll(P(u"in.kmFL"_s)), file);
        QVERIFY(!QFile::exists(P(u"in.kmFL.temp"_s)));
        QCOMPARE(ReadDiplomRecords(P(u"in.diplom"_s)).ToList(), QList<QByteArray>{added});
        // After the save the document goes by its new .diplom name, so later saves do not aim at
        // the legacy file.
        QCOMPARE(doc.CurrentFileName(), P(u"in.diplom"_s));
        // Imported whole, the file is converted: its save leaves it as its ".temp".
        QFile::remove(P(u"in.diplom"_s));
        // Only V1 occurs here, so the import finishes without a question and the same ui can be
        // used again without answers.
        OpenDocument whole = Import(LegacyFile(Tables() + QStringList{u"~DIP~"_s, Legacy(u"1"_s, QString(), u"АБ"_s, u"11111"_s, u"V1"_s)}), ui);
        QCOMPARE(whole.DiplomList().size(), 1);
        QVERIFY(SaveDocument(whole, C, ui));
        QVERIFY(!QFile::exists(P(u"in.kmFL"_s)));
        QVERIFY(QFile::exists(P(u"in.kmFL.temp"_s)));
    }

    void oddLinesAreListedNotDropped()
    {
        QStringList lines = Tables();
        lines.insert(1, u"без разделителя"_s);
        // The insertion above moved "~SPEC~" to index 5, so index 6 puts this entry just below it.
        // Its name contains a separator, which becomes a space: "Право" and "и суд" give "Право и
        // суд".
        lines.insert(6, u"S2"_s + S + u"Право"_s + S + u"и суд"_s);
        QStringList wide = Legacy(u"1"_s, QString(), u"АБ"_s, u"11111"_s, u"V1"_s).split(S);
        wide[LSpecKey] = u"S2"_s;
        lines += QStringList{u"~DIP~"_s, (wide + QStringList{u"лишнее"_s, u"ещё"_s}).join(S),
                             Legacy(u"2"_s, QString(), u"АБ"_s, u"22222"_s, u"V2"_s, u"вчера"_s)};
        ScriptedInteraction ui;
        ui.SchoolAnswers = {{u"Школа искусств"_s, 5}};
        const OpenDocument doc = Import(LegacyFile(lines), ui);
        QCOMPARE(doc.DiplomList().size(), 2);
        QCOMPARE(SplitRecordTexts(doc.DiplomList()[0]).size(), 16);
        QCOMPARE(SplitRecordTexts(doc.DiplomList()[0])[Spec], u"Право и суд"_s);
        // The same institution and answer give 9 in unknownInstitutionIsAskedOnceAndMovedByDate();
        // without a readable date the answered code 5 stays as it is.
        QCOMPARE(SplitRecordTexts(doc.DiplomList()[1])[School], u"5"_s); // no date to move by
        // The four remarks are gathered into one message, so the user is not stopped once for each
        // odd line.
        QCOMPARE(ui.Messages.size(), 1);
        for (const QString& what : {u"строка 2: строка справочника без разделителя"_s, u"заменен пробелом"_s,
                                    u"строка 14: в записи больше 14 полей"_s, u"строка 15: дата вручения \"вчера\""_s})
            QVERIFY2(ui.Messages[0].contains(what), qPrintable(what));
    }

    void mergeJoinsSourcesInOrder()
    {
        const QByteArray a1 = Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"11111"_s, u"12"_s));
        // Type, series and number equal those of a1, yet the merge must accept both: between
        // .diplom sources a different institution, 5 against 12, makes a different document.
        const QByteArray b1 = Line(Fields(u"2"_s, u"3"_s, u"АБ"_s, u"11111"_s, u"5"_s)); // another institution
        WriteAll(P(u"a.diplom"_s), Document({a1}));
        // Written without Document(), so this source has no header line. Its first line must be
        // read as a record and not skipped.
        WriteAll(P(u"b.diplom"_s), b1 + "\r\n");
        // This record has the type, series, number and institution of a1 once converted. It is
        // merged all the same, because a legacy record is not matched against a .diplom record.
        WriteAll(P(u"c.kmFL"_s), LegacyFile(Tables() + QStringList{u"~DIP~"_s, Legacy(u"7"_s, u"Диплом"_s, u"АБ"_s, u"11111"_s, u"V1"_s)}));
        WriteAll(P(u"Итог.diplom"_s), "older result");
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"a.diplom"_s), P(u"b.diplom"_s), P(u"c.kmFL"_s)}};
        ui.TextAnswers = {u"Итог"_s};
        const MergeOutcome out = MergeCommand(C, ui);
        QVERIFY(out.Written);
        QCOMPARE(out.ResultPath, P(u"Итог.diplom"_s));
        const QByteArray legacy = Line({u"7"_s, u"0"_s, u"3"_s, u"Петров"_s, u"Петр"_s, u"Петрович"_s, u"1999"_s, u"2004"_s,
                                        u"20.06.2004"_s, u"АБ"_s, u"11111"_s, u"-"_s, u"Экономика"_s, u"Финансы"_s, u"3"_s, u"12"_s});
        // The result consists of the record lines alone, in the order the files were chosen, each
        // ended with CRLF.
        QCOMPARE(ReadAll(P(u"Итог.diplom"_s)), a1 + "\r\n" + b1 + "\r\n" + legacy + "\r\n");
        QCOMPARE(ui.Questions.first(), u"Объединить файлы...|Ведарис (*.diplom *.kmFL)"_s);
        QVERIFY(ui.Messages.isEmpty());
        QVERIFY(!ui.WaitShown);
        // The file the result replaced is kept beside it, and the outcome names
        // the copy; a later merge keeps the next one apart from it.
        QCOMPARE(ReadAll(P(u"Итог.diplom.temp"_s)), QByteArray("older result"));
        QCOMPARE(out.FormerCopy, P(u"Итог.diplom.temp"_s));
        // The name "Итог.diplom.temp" is already taken by the first copy, so the result of the
        // first merge moves to "Итог.diplom.1.temp" and the older copy keeps its content.
        const MergeOutcome again = MergeFiles(C, ui, {P(u"a.diplom"_s), P(u"b.diplom"_s)}, u"Итог"_s);
        QVERIFY(again.Written);
        QCOMPARE(again.FormerCopy, P(u"Итог.diplom.1.temp"_s));
        QCOMPARE(ReadAll(P(u"Итог.diplom.1.temp"_s)), a1 + "\r\n" + b1 + "\r\n" + legacy + "\r\n");
        QCOMPARE(ReadAll(P(u"Итог.diplom.temp"_s)), QByteArray("older result"));
        QFile::remove(P(u"Итог.diplom"_s));
        // With the previous result removed there is nothing to keep, and the outcome reports an
        // empty name.
        QCOMPARE(MergeFiles(C, ui, {P(u"a.diplom"_s), P(u"b.diplom"_s)}, u"Итог"_s).FormerCopy, QString());
    }

    // Many sources, read side by side, with a legacy file among them: the
    // result holds them in the order given, and a repeat across any two is found.
    void manySourcesKeepTheirOrder()
    {
        QStringList sources;
        QByteArray expected;
        for (int k = 0; k < 40; ++k) {
            // The numbers run from 100 to 139, so no two sources clash and the position of each
            // line in the result tells which source it came from.
            const QByteArray line = Line(Fields(QString::number(k), u"3"_s, u"АБ"_s, QString::number(100 + k), u"12"_s));
            sources.append(P(u"s%1.diplom"_s.arg(k)));
            WriteAll(sources.last(), Document({line}));
            expected += line + "\r\n";
            // Puts the legacy file between s20 and s21, so that a source needing conversion sits
            // amid those that are copied, and a result that appended converted records last would
            // fail.
            if (k == 20) {
                sources.append(P(u"c.kmFL"_s));
                WriteAll(sources.last(), LegacyFile(Tables() + QStringList{u"~DIP~"_s, Legacy(u"7"_s, u"Диплом"_s, u"АБ"_s, u"11111"_s, u"V1"_s)}));
                expected += Line({u"7"_s, u"0"_s, u"3"_s, u"Петров"_s, u"Петр"_s, u"Петрович"_s, u"1999"_s, u"2004"_s,
                                  u"20.06.2004"_s, u"АБ"_s, u"11111"_s, u"-"_s, u"Экономика"_s, u"Финансы"_s, u"3"_s, u"12"_s})
                            + "\r\n";
            }
        }
        ScriptedInteraction ui;
        // Repeated because sources read side by side may finish in a different order from run to
        // run; one correct result could be luck.
        for (int round = 0; round < 5; ++round) {
            const MergeOutcome out = MergeFiles(C, ui, sources, u"R"_s);
            QVERIFY(out.Written);
            QCOMPARE(ReadAll(P(u"R.diplom"_s)), expected);
        }
        // The legacy file at index 21 shifts the later ones, so index 39 is s38. Its number
        // becomes 102, which s2 already has (100 + 2), and the merge must be refused although the
        // two sources are far apart.
        WriteAll(sources[39], Document({Line(Fields(u"x"_s, u"3"_s, u"АБ"_s, u"102"_s, u"12"_s))})); // the number of s2
        QVERIFY(!MergeFiles(C, ui, sources, u"R2"_s).Written);
    }

    // Every kind of source, at every size the writing pass treats apart: a
    // kind the merge reads has all its records written and searched for
    // repeats; any other is refused, naming it, with nothing written.
    void mergeSourceKinds_data()
    {
        QTest::addColumn<QString>("name");   // the source under test
        QTest::addColumn<bool>("read");      // the merge reads its kind
        QTest::addColumn<qint64>("ahead");   // MergeSizes: read beforehand up to this average
        QTest::addColumn<qint64>("whole");   // MergeSizes: held whole up to this size
        QTest::addColumn<bool>("repeat");    // the source holds one document twice
        const struct {
            const char* Row;
            // A limit of 1 byte is below the size of the sources written here, which forces the
            // slower way of reading. The first row keeps both defaults, the second lowers only the
            // limit for reading ahead, the third lowers both.
            qint64 Ahead, Whole;
        } sizes[] = {{"read ahead", MergeSizes{}.ReadAheadPerSource, MergeSizes{}.WholeDocument},
                     {"read in turn", 1, MergeSizes{}.WholeDocument},
                     {"streamed", 1, 1}};
        const struct {
            const char* Name;
            // Upper-case X.DIPLOM checks that the extension is compared without regard to case.
            // The refused names include one with a foreign extension and one with none.
            bool Read;
        } kinds[] = {{"x.diplom", true}, {"X.DIPLOM", true}, {"x.kmFL", true},
                     {"x.xml", false}, {"small.txt", false}, {"x", false}};
        for (const auto& k : kinds)
            for (const auto& z : sizes)
                for (const bool repeat : {false, true})
                    QTest::addRow("%s, %s%s", k.Name, z.Row, repeat ? ", a repeat" : "")
                        << QString::fromLatin1(k.Name) << k.Read << z.Ahead << z.Whole << repeat;
    }
    void mergeSourceKinds()
    {
        QFETCH(QString, name);
        QFETCH(bool, read);
        QFETCH(qint64, ahead);
        QFETCH(qint64, whole);
        QFETCH(bool, repeat);
        const bool legacy = name.endsWith(u".kmFL"_s);
        // Three records in the source, its first one again at the end when it repeats.
        QStringList dip{u"~DIP~"_s};
        QList<QByteArray> lines;
        // The bool adds one pass when a repeat is wanted. In that pass i is 3 and i % 3 is 0, so
        // number 50000 comes again under a different registration number, which does not keep it
        // from being a duplicate.
        for (int i = 0; i < 3 + repeat; ++i) {
            const QString num = QString::number(50000 + i % 3);
            dip.append(Legacy(QString::number(i), u"Диплом"_s, u"ЛФ"_s, num, u"V1"_s));
            lines.append(Line(Fields(QString::number(i), u"3"_s, u"ДФ"_s, num, u"12"_s)));
        }
        // The refused kinds also get the bytes of a valid document, so their refusal can rest only
        // on the file name.
        const QByteArray source = legacy ? LegacyFile(Tables() + dip) : Document(lines);
        WriteAll(P(name), source);
        const QByteArray other = Line(Fields(u"9"_s, u"3"_s, u"ВГ"_s, u"44444"_s, u"12"_s)) + "\r\n";
        WriteAll(P(u"b.diplom"_s), other);
        // Taken before the merge, so the refusal branch can show that neither a result nor a
        // report was added to the folder.
        const QStringList before = QDir(Dir.path()).entryList(QDir::Files);

        ScriptedInteraction ui;
        const MergeOutcome out = MergeFiles(C, ui, {P(name), P(u"b.diplom"_s)}, u"R"_s, MergeSizes{ahead, whole});
        if (!read) {
            QVERIFY(!out.Written);
            QCOMPARE(ui.Messages.size(), 1);
            QVERIFY2(ui.Messages[0].startsWith(u"Файл \""_s + QDir::toNativeSeparators(P(name)) + u"\" "_s), qPrintable(ui.Messages[0]));
            QVERIFY(ui.Messages[0].endsWith(u"Объединяются только документы Ведарис (*.diplom) и файлы прежнего формата (*.kmFL); файлы не объединены."_s));
            QCOMPARE(QDir(Dir.path()).entryList(QDir::Files), before); // no result, no report
            QVERIFY(!ui.WaitShown);
            QVERIFY(ui.Opened.isEmpty());
            return;
        }
        QCOMPARE(out.Written, !repeat);
        QVERIFY(ui.Messages.isEmpty());
        if (repeat) {
            QVERIFY(!QFile::exists(P(u"R.diplom"_s)));
            QCOMPARE(ui.Opened, QStringList{P(u"Error.txt"_s)});
            const QString report = cp1251::Decode(ReadAll(P(u"Error.txt"_s)));
            QCOMPARE(report.count(u"  Ошибка № "_s), 1);
            // Both places of the repeat lie in the same source, so its name appears twice. The
            // next check finds no other file line, so b.diplom is not drawn into the error.
            QCOMPARE(report.count(u"    Файл \""_s + QDir::toNativeSeparators(P(name)) + u'"'), 2);
            QCOMPARE(report.count(u"    Файл \""_s), 2);
            return;
        }
        QVERIFY(!QFile::exists(P(u"Error.txt"_s)));
        // Three records from the source under test and one from b.diplom.
        QCOMPARE(out.Records, 4);
        const QByteArray result = ReadAll(P(u"R.diplom"_s));
        QCOMPARE(result.count("\r\n"), 4);
        QVERIFY(result.endsWith(other));
        if (!legacy)
            QCOMPARE(result, source.sliced(source.indexOf("\r\n") + 2) + other); // the header is not copied
    }

    // The command says so as soon as the files are chosen, before it asks for the result's name.
    void mergeCommandRefusesAKindAtOnce()
    {
        WriteAll(P(u"a.diplom"_s), Document({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s))}));
        WriteAll(P(u"Export_a.xml"_s), "<diploms></diploms>");
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"a.diplom"_s), P(u"Export_a.xml"_s)}};
        ui.TextAnswers = {u"R"_s};
        QVERIFY(!MergeCommand(C, ui).Written);
        // Only the choice of files was asked. The prepared answer "R" stays unused, which shows
        // that the refusal comes before the question about the name.
        QCOMPARE(ui.Questions, QStringList{u"Объединить файлы...|Ведарис (*.diplom *.kmFL)"_s});
        QCOMPARE(ui.Messages,
                 QStringList{u"Файл \""_s + QDir::toNativeSeparators(P(u"Export_a.xml"_s))
                             + u"\" — файл обмена XML, он не объединяется: откройте его и сохраните как документ Ведарис (*.diplom).\n"
                               "Объединяются только документы Ведарис (*.diplom) и файлы прежнего формата (*.kmFL); файлы не объединены."_s});
        // Just the two sources: neither a result nor a report was written.
        QCOMPARE(QDir(Dir.path()).entryList(QDir::Files).size(), 2);
    }

    // One entry for each kind, and the dialogs offer what the entries say.
    void everyKindHasOneEntry()
    {
        for (const DocumentFormat f : {DocumentFormat::Diplom, DocumentFormat::Exchange, DocumentFormat::Legacy, DocumentFormat::Other})
            QCOMPARE(std::count_if(DocumentKinds().cbegin(), DocumentKinds().cend(), [&](const DocumentKind& k) { return k.Format == f; }), 1);
        QCOMPARE(DocumentKindOf(P(u"a.KMFL"_s)).Format, DocumentFormat::Legacy);
        // The legacy kind is left out of the filter for opening and XML out of the one for
        // merging, so each dialog offers only part of the kinds.
        QCOMPARE(OpenDialogFilter(), u"Ведарис (*.diplom);;Файлы XML (*.xml)"_s);
        QCOMPARE(DocumentKindOf(DocumentFormat::Legacy).DialogFilter(), u"Ведарис (*.kmFL)"_s);
        QCOMPARE(MergeDialogFilter(), u"Ведарис (*.diplom *.kmFL)"_s);
    }

    void mergeReportsDuplicatesExactly()
    {
        QStringList rec = Fields(u"15"_s, u"10"_s, u"МГ"_s, u"1234567"_s, u"12"_s);
        rec[Level] = u"1"_s;
        const QByteArray line = Line(rec);
        WriteAll(P(u"a.diplom"_s), Document({line}));
        // The second record is unrelated to the first and must not show up in the report.
        WriteAll(P(u"b.diplom"_s), Document({line, Line(Fields(u"3"_s, u"3"_s, u"АБ"_s, u"5"_s, u"12"_s))}));
        // Stands for an earlier result. A refused merge must leave it in place, neither replaced
        // nor moved to a copy.
        WriteAll(P(u"R.diplom"_s), "kept");
        ScriptedInteraction ui;
        const MergeOutcome out = MergeFiles(C, ui, {P(u"a.diplom"_s), P(u"b.diplom"_s)}, u"R"_s);
        QVERIFY(!out.Written);
        QCOMPARE(ReadAll(P(u"R.diplom"_s)), QByteArray("kept"));
        QCOMPARE(ui.Opened, QStringList{P(u"Error.txt"_s)});
        QStringList expected{u"Внимание: невозможно объединить файлы!"_s, u"Имеются дубликаты записей"_s, QString(), u"  Ошибка № 1:"_s};
        // The entries follow the order of the sources. Each ends with an empty string, which
        // becomes the blank line between entries and after the last one.
        for (const QString& file : {P(u"a.diplom"_s), P(u"b.diplom"_s)})
            expected += QStringList{u"    Файл \""_s + QDir::toNativeSeparators(file) + u'"',
                                    u"     запись 15, Диплом магистра на имя Иванов Иван Иванович (личн.номер не установлен)"_s,
                                    u"     серия МГ номер 1234567 выдан 20.06.2004"_s,
                                    u"     специальность \"Экономика\""_s,
                                    u"     специализация \"Финансы\""_s,
                                    u"     квалификация \"3\""_s,
                                    u"     учебное заведение \"Гимназия № 1\""_s,
                                    QString()};
        QCOMPARE(ReadAll(P(u"Error.txt"_s)), W(expected.join(u"\r\n"_s) + u"\r\n"_s));
    }

    void mergeDuplicateKinds_data()
    {
        QTest::addColumn<QString>("second"); // the other source
        QTest::addColumn<int>("errors");     // numbered errors in the report, -1: merged
        QTest::newRow("legacy and legacy, other institutions") << u"legacy-other"_s << 1;
        QTest::newRow("diplom and legacy") << u"diplom"_s << -1;
        // Three copies count as two errors, one for each copy after the first.
        QTest::newRow("three times") << u"thrice"_s << 2;
    }
    void mergeDuplicateKinds()
    {
        QFETCH(QString, second);
        QFETCH(int, errors);
        const QString rec = Legacy(u"1"_s, u"Диплом"_s, u"АБ"_s, u"11111"_s, u"V1"_s);
        WriteAll(P(u"a.kmFL"_s), LegacyFile(Tables() + QStringList{u"~DIP~"_s, rec}));
        QStringList sources{P(u"a.kmFL"_s), P(u"b.kmFL"_s)};
        if (second == u"diplom") {
            WriteAll(P(u"b.diplom"_s), Document({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"11111"_s, u"12"_s))}));
            sources[1] = P(u"b.diplom"_s);
        } else {
            // The same document, its number typed with a leading zero.
            QStringList dip{u"~DIP~"_s, Legacy(u"2"_s, u"Диплом"_s, u"АБ"_s, u"011111"_s, u"V3"_s)};
            if (second == u"thrice")
                dip.append(Legacy(u"3"_s, u"Диплом"_s, u"АБ"_s, u"11111"_s, u"V1"_s));
            WriteAll(P(u"b.kmFL"_s), LegacyFile(Tables() + dip));
        }
        ScriptedInteraction ui;
        const MergeOutcome out = MergeFiles(C, ui, sources, u"R"_s);
        QCOMPARE(out.Written, errors < 0);
        if (errors < 0)
            return;
        const QString report = cp1251::Decode(ReadAll(P(u"Error.txt"_s)));
        QCOMPARE(report.count(u"  Ошибка № "_s), errors);
        // Each error lists all the places where the document occurs: two errors of three places
        // give 6 file lines for "thrice", one error of two places gives 2 otherwise.
        QCOMPARE(report.count(u"    Файл \""_s), errors * (second == u"thrice" ? 3 : 2));
    }

    void tooManyDuplicates_data()
    {
        QTest::addColumn<int>("repeated");
        QTest::addColumn<int>("listed");
        QTest::newRow("100") << 100 << 100;
        QTest::newRow("101") << 101 << 101;
        // The listing stops soon after the limit: 101 repeats are still listed in full, while 150
        // are cut to 102 entries. Only more than 100 brings up the message.
        QTest::newRow("150") << 150 << 102;
    }
    void tooManyDuplicates()
    {
        QFETCH(int, repeated);
        QFETCH(int, listed);
        QList<QByteArray> lines;
        for (int i = 0; i < repeated; ++i)
            lines.append(Line(Fields(QString::number(i), u"3"_s, u"АБ"_s, QString::number(10000 + i), u"12"_s)));
        // Both files hold the same lines with distinct numbers, so the number of duplicate pairs
        // is exactly the value of repeated.
        WriteAll(P(u"a.diplom"_s), Document(lines));
        WriteAll(P(u"b.diplom"_s), Document(lines));
        ScriptedInteraction ui;
        MergeFiles(C, ui, {P(u"a.diplom"_s), P(u"b.diplom"_s)}, u"R"_s);
        QCOMPARE(ui.Messages.size(), repeated > 100 ? 1 : 0);
        if (repeated > 100)
            QCOMPARE(ui.Messages[0], u"Слишком много ошибок (более 100)\n\rПродолжение невозможно!!"_s);
        QCOMPARE(cp1251::Decode(ReadAll(P(u"Error.txt"_s))).count(u"  Ошибка № "_s), listed);
    }

    void mergeRefusals_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("one file") << QStringList{u"a.diplom"_s} << u"R"_s << u"Укажите не менее двух файлов для объединения..."_s;
        QTest::newRow("no name") << QStringList{u"a.diplom"_s, u"b.diplom"_s} << QString() << u"Не указано имя файла..."_s;
        // "B" would give B.diplom, which differs from the source b.diplom only by case and is
        // refused as the same name.
        QTest::newRow("a source's name") << QStringList{u"a.diplom"_s, u"b.diplom"_s} << u"B"_s
                                         << u"Укажите имя файла, отличное от имени файла-источника..."_s;
        QTest::newRow("a source twice") << QStringList{u"a.diplom"_s, u"b.diplom"_s, u"a.diplom"_s} << u"R"_s
                                        << u"Файл «%1» указан для объединения дважды; укажите каждый файл один раз."_s;
        QTest::newRow("a link to a source") << QStringList{u"a.diplom"_s, u"link:a.diplom"_s} << u"R"_s
                                            << u"Файл «%2» — тот же файл, что и «%1»; укажите каждый файл для объединения "
                                               "один раз."_s;
    }
    void mergeRefusals()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, name);
        QFETCH(QString, message);
        for (QString& f : files) {
            // For "link:a.diplom" the part after the five characters of the prefix is the target.
            // The entry itself is renamed to link.diplom on the way, so the line after the branch
            // builds the path of the link and not of its target.
            if (const QString target = f.startsWith(u"link:"_s) ? f.sliced(5) : QString(); !target.isEmpty())
                QVERIFY(QFile::link(target, P(f = u"link.diplom"_s)));
            else
                WriteAll(P(f), "x");
            f = P(f);
        }
        ScriptedInteraction ui;
        ui.FileAnswers = {files};
        ui.TextAnswers = {name};
        QVERIFY(!MergeCommand(C, ui).Written);
        // %1 stands for the path of a.diplom and %2 for the last chosen file, known only once the
        // folder exists. Messages without these marks pass through unchanged.
        QCOMPARE(ui.Messages, QStringList{QString(message).replace(u"%1"_s, P(u"a.diplom"_s)).replace(u"%2"_s, files.last())});
        // A set is used because one row names a.diplom twice: three choices, two files. The link
        // counts as a file of its own. An equal count shows that nothing was written.
        QCOMPARE(QDir(Dir.path()).entryList(QDir::Files).size(), QSet<QString>(files.cbegin(), files.cend()).size());
        QFile::remove(P(u"link.diplom"_s));
    }

    void mergeListsADateItCannotUse()
    {
        WriteAll(P(u"a.kmFL"_s), LegacyFile(Tables() + QStringList{u"~DIP~"_s, Legacy(u"1"_s, QString(), u"АБ"_s, u"11111"_s, u"V2"_s, u"вчера"_s)}));
        WriteAll(P(u"b.diplom"_s), Document({Line(Fields(u"9"_s, u"3"_s, u"ВГ"_s, u"44444"_s, u"12"_s))}));
        ScriptedInteraction ui;
        ui.SchoolAnswers = {{u"Школа искусств"_s, 5}};
        // An unreadable date does not hold the merge up: the record is written and the date is
        // only mentioned in a message, as in a plain import.
        QVERIFY(MergeFiles(C, ui, {P(u"a.kmFL"_s), P(u"b.diplom"_s)}, u"R"_s).Written);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"строка 12: дата вручения \"вчера\""_s));
    }

    void breakingOffEndsOnlyThatSource()
    {
        WriteAll(P(u"a.kmFL"_s), LegacyFile(Tables() + QStringList{u"~DIP~"_s, Legacy(u"1"_s, QString(), u"АБ"_s, u"11111"_s, u"V1"_s),
                                                                    Legacy(u"2"_s, QString(), u"АБ"_s, u"22222"_s, u"V2"_s),
                                                                    Legacy(u"3"_s, QString(), u"АБ"_s, u"33333"_s, u"V2"_s)}));
        WriteAll(P(u"b.diplom"_s), Document({Line(Fields(u"9"_s, u"3"_s, u"ВГ"_s, u"44444"_s, u"12"_s))}));
        ScriptedInteraction ui;
        // No answer is prepared, so the second record of a.kmFL, with V2, breaks that source off.
        // Unlike an import, the merge keeps the record converted before it and goes on with
        // b.diplom.
        const MergeOutcome out = MergeFiles(C, ui, {P(u"a.kmFL"_s), P(u"b.diplom"_s)}, u"R"_s);
        QVERIFY(out.Written);
        // The third record also needs V2, but the question is not put again once the user has
        // broken off.
        QCOMPARE(ui.Reconciled.size(), 1);
        // One record from a.kmFL before the break and one from b.diplom. The other two are the
        // ones counted as not written in the message, and CutShort has an entry for the source
        // concerned.
        QCOMPARE(ReadAll(P(u"R.diplom"_s)).count("\r\n"), 2);
        QCOMPARE(out.CutShort.size(), 1);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"не записано записей: 2"_s));
    }
};

// Runs the tests with a core application and without a GUI, which is enough because the dialogs
// are scripted. The .moc include that follows is needed since the Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(TestLegacyMerge)
#include "test_legacy_merge.moc"

using namespace Qt::StringLiterals;
