#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "exchange/LegacyFile.h"
#include "exchange/Merge.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vedaris;

namespace {

const QString S = QString(QChar(0x0F));

// A legacy record: 14 fields.
QString Legacy(const QString& regNum, const QString& type, const QString& ser, const QString& num, const QString& vuz,
               const QString& issued = u"20.06.2004"_qs)
{
    return QStringList{regNum, type, u"Петров"_qs, u"Петр"_qs, u"Петрович"_qs, u"1999"_qs, u"2004"_qs, issued, ser, num,
                       vuz, u"s1"_qs, u"p1"_qs, u"k1"_qs}.join(S);
}

QByteArray LegacyFile(const QStringList& lines)
{
    return W(lines.join(u"\r\n"_qs) + u"\r\n"_qs);
}

QStringList Tables()
{
    return {u"~VUZ~"_qs, u"V1"_qs + S + u"Гимназия № 1"_qs, u"v2"_qs + S + u"Школа искусств"_qs, u"V3"_qs + S + u"Политехнический техникум"_qs,
            u"~SPEC~"_qs, u"S1"_qs + S + u"Экономика"_qs, u"~SP~"_qs, u"P1"_qs + S + u"Финансы"_qs, u"~KW~"_qs, u"K1"_qs + S + u"3"_qs};
}

} // namespace

class TestLegacyMerge : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    Classifiers C = MakeClassifiers();
    QString P(const QString& name) const { return Dir.filePath(name); }

    OpenDocument Import(const QByteArray& file, ScriptedInteraction& ui)
    {
        WriteAll(P(u"in.kmFL"_qs), file);
        OpenDocument doc;
        ImportLegacyDocument(doc, C, ui, P(u"in.kmFL"_qs));
        return doc;
    }

private slots:
    void init()
    {
        QVERIFY(FreshFolder(Dir)); // reports land in the current folder
    }

    void importConvertsRecords()
    {
        ScriptedInteraction ui;
        const OpenDocument doc = Import(LegacyFile(Tables() + QStringList{u"~DIP~"_qs, Legacy(u"1"_qs, u"Диплом магистра"_qs, u"АБ"_qs, u"11111"_qs, u"v1"_qs),
                                                                         QString(), Legacy(u"2"_qs, QString(), u"ВГ"_qs, u"22222"_qs, u"V1"_qs)}),
                                        ui);
        QVERIFY(doc.IsOpen());
        QCOMPARE(doc.DiplomList.size(), 2);
        QCOMPARE(SplitRecordTexts(doc.DiplomList[0]),
                 (QStringList{u"1"_qs, u"0"_qs, u"10"_qs, u"Петров"_qs, u"Петр"_qs, u"Петрович"_qs, u"1999"_qs, u"2004"_qs,
                              u"20.06.2004"_qs, u"АБ"_qs, u"11111"_qs, u"-"_qs, u"Экономика"_qs, u"Финансы"_qs, u"3"_qs, u"12"_qs}));
        QCOMPARE(SplitRecordTexts(doc.DiplomList[1])[DocType], u"0"_qs);
        QCOMPARE(doc.DocKeys.size(), 2);
        QVERIFY(!doc.Modified);
        QCOMPARE(WindowCaption(doc), u"Ведарис - \"in\""_qs);
        QVERIFY(ui.Reconciled.isEmpty());
        QVERIFY(!QFile::exists(P(u"Error.txt"_qs)));
        QVERIFY(ui.WaitTexts.contains(u"Выполняется конвертация файла в формат .diplom"_qs));
    }

    void sections_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("spz");
        const QString dip = Legacy(u"1"_qs, QString(), u"АБ"_qs, u"11111"_qs, u"V1"_qs);
        QStringList noSpec = Tables();
        noSpec.remove(4, 2);
        QTest::newRow("missing section") << (noSpec + QStringList{u"~DIP~"_qs, dip}) << 1 << QString() << u"Финансы"_qs;
        QTest::newRow("out of order stops the reading")
            << QStringList{u"~VUZ~"_qs, u"V1"_qs + S + u"Гимназия № 1"_qs, u"~SP~"_qs, u"P1"_qs + S + u"Финансы"_qs,
                           u"~SPEC~"_qs, u"S1"_qs + S + u"Экономика"_qs, u"~DIP~"_qs, dip}
            << 0 << QString() << QString();
        QTest::newRow("markers are case-sensitive") << QStringList{u"~vuz~"_qs, u"~DIP~"_qs, dip} << 0 << QString() << QString();
        QTest::newRow("no leading marker") << QStringList{u"VUZ"_qs, u"~DIP~"_qs, dip} << 0 << QString() << QString();
    }
    void sections()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, records);
        QFETCH(QString, spec);
        QFETCH(QString, spz);
        ScriptedInteraction ui;
        const OpenDocument doc = Import(LegacyFile(lines), ui);
        QCOMPARE(doc.DiplomList.size(), records);
        if (records) {
            QCOMPARE(SplitRecordTexts(doc.DiplomList[0])[Spec], spec);
            QCOMPARE(SplitRecordTexts(doc.DiplomList[0])[Spz], spz);
        }
    }

    void importReportsDuplicates()
    {
        ScriptedInteraction ui;
        Import(LegacyFile(Tables() + QStringList{u"~DIP~"_qs, Legacy(u"1"_qs, u"Диплом магистра"_qs, u"АБВ"_qs, u"11111"_qs, u"V1"_qs),
                                                 Legacy(u"2"_qs, u"Диплом магистра"_qs, u"АБВ"_qs, u"011111"_qs, u"V3"_qs),
                                                 Legacy(u"3"_qs, u"Диплом"_qs, u"А"_qs, u"1"_qs, u"V1"_qs)}),
               ui);
        QCOMPARE(ReadAll(P(u"Error.txt"_qs)), W(u"Обнаружены дубликаты\r\nДиплом магистра, серия: АБВ, номер: 11111\r\n"_qs));
        QCOMPARE(ui.Opened, QStringList{P(u"Error.txt"_qs)});
    }

    void unknownInstitutionIsAskedOnceAndMovedByDate()
    {
        QStringList lines = Tables() + QStringList{u"~DIP~"_qs};
        for (int i = 0; i < 30; ++i)
            lines.append(Legacy(QString::number(i), QString(), u"АБ"_qs, QString::number(10000 + i), u"V2"_qs));
        ScriptedInteraction ui;
        ui.SchoolAnswers = {{u"Школа искусств"_qs, 5}}; // a name that changed on 01.01.2003
        const OpenDocument doc = Import(LegacyFile(lines), ui);
        QCOMPARE(ui.Reconciled, QStringList{u"Школа искусств|20.06.2004"_qs});
        QCOMPARE(doc.DiplomList.size(), 30);
        QCOMPARE(SplitRecordTexts(doc.DiplomList[29])[School], u"9"_qs);
    }

    void breakingOffLeavesAnEmptyDocument()
    {
        ScriptedInteraction ui;
        const OpenDocument doc = Import(LegacyFile(Tables() + QStringList{u"~DIP~"_qs, Legacy(u"1"_qs, QString(), u"АБ"_qs, u"11111"_qs, u"V1"_qs),
                                                                         Legacy(u"2"_qs, QString(), u"АБ"_qs, u"22222"_qs, u"V2"_qs)}),
                                        ui);
        QVERIFY(doc.IsOpen());
        QVERIFY(doc.DiplomList.isEmpty());
        QVERIFY(doc.DocKeys.isEmpty());
    }

    void oddLinesAreListedNotDropped()
    {
        QStringList lines = Tables();
        lines.insert(1, u"без разделителя"_qs);
        lines.insert(6, u"S2"_qs + S + u"Право"_qs + S + u"и суд"_qs);
        QStringList wide = Legacy(u"1"_qs, QString(), u"АБ"_qs, u"11111"_qs, u"V1"_qs).split(S);
        wide[LSpecKey] = u"S2"_qs;
        lines += QStringList{u"~DIP~"_qs, (wide + QStringList{u"лишнее"_qs, u"ещё"_qs}).join(S),
                             Legacy(u"2"_qs, QString(), u"АБ"_qs, u"22222"_qs, u"V2"_qs, u"вчера"_qs)};
        ScriptedInteraction ui;
        ui.SchoolAnswers = {{u"Школа искусств"_qs, 5}};
        const OpenDocument doc = Import(LegacyFile(lines), ui);
        QCOMPARE(doc.DiplomList.size(), 2);
        QCOMPARE(SplitRecordTexts(doc.DiplomList[0]).size(), 16);
        QCOMPARE(SplitRecordTexts(doc.DiplomList[0])[Spec], u"Право и суд"_qs);
        QCOMPARE(SplitRecordTexts(doc.DiplomList[1])[School], u"5"_qs); // no date to move by
        QCOMPARE(ui.Messages.size(), 1);
        for (const QString& what : {u"строка 2: строка справочника без разделителя"_qs, u"заменен пробелом"_qs,
                                    u"строка 14: в записи больше 14 полей"_qs, u"строка 15: дата вручения \"вчера\""_qs})
            QVERIFY2(ui.Messages[0].contains(what), qPrintable(what));
    }

    void mergeJoinsSourcesInOrder()
    {
        const QByteArray a1 = Line(Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"11111"_qs, u"12"_qs));
        const QByteArray b1 = Line(Fields(u"2"_qs, u"3"_qs, u"АБ"_qs, u"11111"_qs, u"5"_qs)); // another institution
        WriteAll(P(u"a.diplom"_qs), Document({a1}));
        WriteAll(P(u"b.diplom"_qs), b1 + "\r\n");
        WriteAll(P(u"c.kmFL"_qs), LegacyFile(Tables() + QStringList{u"~DIP~"_qs, Legacy(u"7"_qs, u"Диплом"_qs, u"АБ"_qs, u"11111"_qs, u"V1"_qs)}));
        WriteAll(P(u"Итог.diplom"_qs), "older result");
        ScriptedInteraction ui;
        ui.FileAnswers = {{P(u"a.diplom"_qs), P(u"b.diplom"_qs), P(u"c.kmFL"_qs)}};
        ui.TextAnswers = {u"Итог"_qs};
        const MergeOutcome out = MergeCommand(C, ui);
        QVERIFY(out.Written);
        QCOMPARE(out.ResultPath, P(u"Итог.diplom"_qs));
        const QByteArray legacy = Line({u"7"_qs, u"0"_qs, u"3"_qs, u"Петров"_qs, u"Петр"_qs, u"Петрович"_qs, u"1999"_qs, u"2004"_qs,
                                        u"20.06.2004"_qs, u"АБ"_qs, u"11111"_qs, u"-"_qs, u"Экономика"_qs, u"Финансы"_qs, u"3"_qs, u"12"_qs});
        QCOMPARE(ReadAll(P(u"Итог.diplom"_qs)), a1 + "\r\n" + b1 + "\r\n" + legacy + "\r\n");
        QCOMPARE(ui.Questions.first(), u"Объединить файлы...|Ведарис (*.diplom *.kmFL)"_qs);
        QVERIFY(ui.Messages.isEmpty());
        QVERIFY(!ui.WaitShown);
    }

    void mergeReportsDuplicatesExactly()
    {
        QStringList rec = Fields(u"15"_qs, u"10"_qs, u"МГ"_qs, u"1234567"_qs, u"12"_qs);
        rec[Level] = u"1"_qs;
        const QByteArray line = Line(rec);
        WriteAll(P(u"a.diplom"_qs), Document({line}));
        WriteAll(P(u"b.diplom"_qs), Document({line, Line(Fields(u"3"_qs, u"3"_qs, u"АБ"_qs, u"5"_qs, u"12"_qs))}));
        WriteAll(P(u"R.diplom"_qs), "kept");
        ScriptedInteraction ui;
        const MergeOutcome out = MergeFiles(C, ui, {P(u"a.diplom"_qs), P(u"b.diplom"_qs)}, u"R"_qs);
        QVERIFY(!out.Written);
        QCOMPARE(ReadAll(P(u"R.diplom"_qs)), QByteArray("kept"));
        QCOMPARE(ui.Opened, QStringList{P(u"Error.txt"_qs)});
        QStringList expected{u"Внимание: невозможно объединить файлы!"_qs, u"Имеются дубликаты записей"_qs, QString(), u"  Ошибка № 1:"_qs};
        for (const QString& file : {P(u"a.diplom"_qs), P(u"b.diplom"_qs)})
            expected += QStringList{u"    Файл \""_qs + QDir::toNativeSeparators(file) + u'"',
                                    u"     запись 15, Диплом магистра на имя Иванов Иван Иванович (личн.номер не установлен)"_qs,
                                    u"     серия МГ номер 1234567 выдан 20.06.2004"_qs,
                                    u"     специальность \"Экономика\""_qs,
                                    u"     специализация \"Финансы\""_qs,
                                    u"     квалификация \"3\""_qs,
                                    u"     учебное заведение \"Гимназия № 1\""_qs,
                                    QString()};
        QCOMPARE(ReadAll(P(u"Error.txt"_qs)), W(expected.join(u"\r\n"_qs) + u"\r\n"_qs));
    }

    void mergeDuplicateKinds_data()
    {
        QTest::addColumn<QString>("second"); // the other source
        QTest::addColumn<int>("errors");     // numbered errors in the report, -1: merged
        QTest::newRow("legacy and legacy, other institutions") << u"legacy-other"_qs << 1;
        QTest::newRow("diplom and legacy") << u"diplom"_qs << -1;
        QTest::newRow("three times") << u"thrice"_qs << 2;
    }
    void mergeDuplicateKinds()
    {
        QFETCH(QString, second);
        QFETCH(int, errors);
        const QString rec = Legacy(u"1"_qs, u"Диплом"_qs, u"АБ"_qs, u"11111"_qs, u"V1"_qs);
        WriteAll(P(u"a.kmFL"_qs), LegacyFile(Tables() + QStringList{u"~DIP~"_qs, rec}));
        QStringList sources{P(u"a.kmFL"_qs), P(u"b.kmFL"_qs)};
        if (second == u"diplom") {
            WriteAll(P(u"b.diplom"_qs), Document({Line(Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"11111"_qs, u"12"_qs))}));
            sources[1] = P(u"b.diplom"_qs);
        } else {
            // The same document, its number typed with a leading zero.
            QStringList dip{u"~DIP~"_qs, Legacy(u"2"_qs, u"Диплом"_qs, u"АБ"_qs, u"011111"_qs, u"V3"_qs)};
            if (second == u"thrice")
                dip.append(Legacy(u"3"_qs, u"Диплом"_qs, u"АБ"_qs, u"11111"_qs, u"V1"_qs));
            WriteAll(P(u"b.kmFL"_qs), LegacyFile(Tables() + dip));
        }
        ScriptedInteraction ui;
        const MergeOutcome out = MergeFiles(C, ui, sources, u"R"_qs);
        QCOMPARE(out.Written, errors < 0);
        if (errors < 0)
            return;
        const QString report = cp1251::Decode(ReadAll(P(u"Error.txt"_qs)));
        QCOMPARE(report.count(u"  Ошибка № "_qs), errors);
        QCOMPARE(report.count(u"    Файл \""_qs), errors * (second == u"thrice" ? 3 : 2));
    }

    void tooManyDuplicates_data()
    {
        QTest::addColumn<int>("repeated");
        QTest::addColumn<int>("listed");
        QTest::newRow("100") << 100 << 100;
        QTest::newRow("101") << 101 << 101;
        QTest::newRow("150") << 150 << 102;
    }
    void tooManyDuplicates()
    {
        QFETCH(int, repeated);
        QFETCH(int, listed);
        QList<QByteArray> lines;
        for (int i = 0; i < repeated; ++i)
            lines.append(Line(Fields(QString::number(i), u"3"_qs, u"АБ"_qs, QString::number(10000 + i), u"12"_qs)));
        WriteAll(P(u"a.diplom"_qs), Document(lines));
        WriteAll(P(u"b.diplom"_qs), Document(lines));
        ScriptedInteraction ui;
        MergeFiles(C, ui, {P(u"a.diplom"_qs), P(u"b.diplom"_qs)}, u"R"_qs);
        QCOMPARE(ui.Messages.size(), repeated > 100 ? 1 : 0);
        if (repeated > 100)
            QCOMPARE(ui.Messages[0], u"Слишком много ошибок (более 100)\n\rПродолжение невозможно!!"_qs);
        QCOMPARE(cp1251::Decode(ReadAll(P(u"Error.txt"_qs))).count(u"  Ошибка № "_qs), listed);
    }

    void mergeRefusals_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("one file") << QStringList{u"a.diplom"_qs} << u"R"_qs << u"Укажите не менее двух файлов для объединения..."_qs;
        QTest::newRow("no name") << QStringList{u"a.diplom"_qs, u"b.diplom"_qs} << QString() << u"Не указано имя файла..."_qs;
        QTest::newRow("a source's name") << QStringList{u"a.diplom"_qs, u"b.diplom"_qs} << u"B"_qs
                                         << u"Укажите имя файла, отличное от имени файла-источника..."_qs;
    }
    void mergeRefusals()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, name);
        QFETCH(QString, message);
        for (QString& f : files) {
            WriteAll(P(f), "x");
            f = P(f);
        }
        ScriptedInteraction ui;
        ui.FileAnswers = {files};
        ui.TextAnswers = {name};
        QVERIFY(!MergeCommand(C, ui).Written);
        QCOMPARE(ui.Messages, QStringList{message});
        QCOMPARE(QDir(Dir.path()).entryList(QDir::Files).size(), files.size());
    }

    void mergeListsADateItCannotUse()
    {
        WriteAll(P(u"a.kmFL"_qs), LegacyFile(Tables() + QStringList{u"~DIP~"_qs, Legacy(u"1"_qs, QString(), u"АБ"_qs, u"11111"_qs, u"V2"_qs, u"вчера"_qs)}));
        WriteAll(P(u"b.diplom"_qs), Document({Line(Fields(u"9"_qs, u"3"_qs, u"ВГ"_qs, u"44444"_qs, u"12"_qs))}));
        ScriptedInteraction ui;
        ui.SchoolAnswers = {{u"Школа искусств"_qs, 5}};
        QVERIFY(MergeFiles(C, ui, {P(u"a.kmFL"_qs), P(u"b.diplom"_qs)}, u"R"_qs).Written);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"строка 12: дата вручения \"вчера\""_qs));
    }

    void breakingOffEndsOnlyThatSource()
    {
        WriteAll(P(u"a.kmFL"_qs), LegacyFile(Tables() + QStringList{u"~DIP~"_qs, Legacy(u"1"_qs, QString(), u"АБ"_qs, u"11111"_qs, u"V1"_qs),
                                                                    Legacy(u"2"_qs, QString(), u"АБ"_qs, u"22222"_qs, u"V2"_qs),
                                                                    Legacy(u"3"_qs, QString(), u"АБ"_qs, u"33333"_qs, u"V2"_qs)}));
        WriteAll(P(u"b.diplom"_qs), Document({Line(Fields(u"9"_qs, u"3"_qs, u"ВГ"_qs, u"44444"_qs, u"12"_qs))}));
        ScriptedInteraction ui;
        const MergeOutcome out = MergeFiles(C, ui, {P(u"a.kmFL"_qs), P(u"b.diplom"_qs)}, u"R"_qs);
        QVERIFY(out.Written);
        QCOMPARE(ui.Reconciled.size(), 1);
        QCOMPARE(ReadAll(P(u"R.diplom"_qs)).count("\r\n"), 2);
        QCOMPARE(out.CutShort.size(), 1);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"не записано записей: 2"_qs));
    }
};

QTEST_GUILESS_MAIN(TestLegacyMerge)
#include "test_legacy_merge.moc"
