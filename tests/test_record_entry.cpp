#include "Fixtures.h"

#include "core/GridFill.h"
#include "core/RecordEntry.h"

#include <QTest>

using namespace vedaris;

namespace {

RecordEntry GoodEntry()
{
    RecordEntry e;
    e.DocType = 3;
    e.DocTypeText = u"Диплом"_qs;
    e.Level = 0;
    e.LevelText = u"Высшее"_qs;
    e.RegNum = u"15"_qs;
    e.F = u"Иванов"_qs;
    e.I = u"Иван"_qs;
    e.O = u"Иванович"_qs;
    e.Ser = u"аб"_qs;
    e.Num = u"0012345"_qs;
    e.Start = u"2002"_qs;
    e.Stop = u"2007"_qs;
    e.Issued = QDate(2007, 6, 30);
    e.Pasp = u"Не установлен"_qs;
    e.Spec = u"Экономика"_qs;
    e.Spz = u"Финансы"_qs;
    e.Kw = u"3"_qs;
    return e;
}

OpenDocument DocWith(const QList<QByteArray>& lines)
{
    OpenDocument doc;
    doc.CreateLists();
    for (const QByteArray& l : lines)
        AppendRecord(doc, l);
    doc.Modified = false;
    return doc;
}

} // namespace

class TestRecordEntry : public QObject {
    Q_OBJECT
private slots:
    void okChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        const int num = int(EntryField::Num), stop = int(EntryField::Stop);
        QTest::newRow("good") << QString() << QString() << QString() << -1;
        QTest::newRow("empty surname") << u"F"_qs << QString() << QString() << int(EntryField::F);
        QTest::newRow("empty personal number") << u"Pasp"_qs << QString() << QString() << int(EntryField::Pasp);
        QTest::newRow("start after stop") << u"Start"_qs << u"2008"_qs
                                          << u"Дата окончания должна быть больше даты начала обучения "_qs << stop;
        QTest::newRow("equal years") << u"Start"_qs << u"2007"_qs << QString() << -1;
        QTest::newRow("issued before the end") << u"Issued"_qs << u"31.12.2006"_qs
                                               << u"Дата выдачи диплома должна быть больше даты окончания"_qs << stop;
        QTest::newRow("issued on 1 January of the end") << u"Issued"_qs << u"01.01.2007"_qs << QString() << -1;
        QTest::newRow("entry 1985 skips year checks") << u"Start"_qs << u"1985"_qs << QString() << -1;
        QTest::newRow("entry no number skips year checks") << u"Start"_qs << u"года"_qs << QString() << -1;
        QTest::newRow("end 1990 skips year checks") << u"Stop"_qs << u"1990"_qs << QString() << -1;
        QTest::newRow("duplicate type skips year checks") << u"DocTypeText"_qs << u"Дубликат диплома"_qs << QString() << -1;
        QTest::newRow("number not numeric") << u"Num"_qs << u"9876543210"_qs
                                            << u"Номер документа должен быть числовым значением!"_qs << num;
        QTest::newRow("number too short") << u"Num"_qs << u"0001234"_qs << u"Номер документа слишком короткий!"_qs << num;
        QTest::newRow("already present") << u"Num"_qs << u"54321"_qs
                                         << u"Документ такого типа с таким номером и серией уже присутствует в списке"_qs << num;
        QTest::newRow("present but for leading zeros") << u"Num"_qs << u"0054321"_qs
                                         << u"Документ такого типа с таким номером и серией уже присутствует в списке"_qs << num;
        QTest::newRow("year check before number") << u"Start+Num"_qs << u"2008"_qs
                                                  << u"Дата окончания должна быть больше даты начала обучения "_qs << stop;
        QTest::newRow("pasted line break") << u"Spec"_qs << u"Эконо\nмика"_qs << u"*"_qs << int(EntryField::Spec);
        QTest::newRow("not in Windows-1251") << u"I"_qs << u"Ли\u4E2D"_qs << u"*"_qs << int(EntryField::I);
    }
    void okChecks()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(int, focus);
        RecordEntry e = GoodEntry();
        if (field == u"F") e.F = value;
        if (field == u"I") e.I = value;
        if (field == u"Pasp") e.Pasp = value;
        if (field == u"Start") e.Start = value;
        if (field == u"Stop") e.Stop = value;
        if (field == u"Num") e.Num = value;
        if (field == u"Spec") e.Spec = value;
        if (field == u"DocTypeText") { e.DocTypeText = value; e.Issued = QDate(2001, 1, 1); }
        if (field == u"Issued") e.Issued = QDate::fromString(value, u"dd.MM.yyyy"_qs);
        if (field == u"Start+Num") { e.Start = value; e.Num = u"12"_qs; }
        if (field.startsWith(u"Start") && value == u"1985") e.Issued = QDate(2000, 1, 1);
        if (field == u"Stop" && value == u"1990") e.Issued = QDate(1989, 1, 1);
        const OpenDocument doc = DocWith({Line(Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"54321"_qs, u"12"_qs))});
        const EntryCheck check = CheckRecordEntry(e, EditOrigin{}, &doc);
        QCOMPARE(check.Accepted, focus < 0);
        if (focus >= 0) {
            QCOMPARE(int(check.Focus), focus);
            if (message == u"*")
                QVERIFY(check.Message.contains(u"Windows-1251"_qs));
            else
                QCOMPARE(check.Message, message);
        }
    }

    void okUpperCasesSeriesAndKeepsTheNumber()
    {
        RecordEntry e = GoodEntry();
        e.Num = u"0012345"_qs;
        QVERIFY(CheckRecordEntry(e, {}, nullptr).Accepted);
        QCOMPARE(e.Ser, u"АБ"_qs);
        QCOMPARE(e.Num, u"0012345"_qs); // as printed on the blank
        const QStringList f = SplitRecordTexts(BuildRecordLine(e, "12"));
        QCOMPARE(f, (QStringList{u"15"_qs, u"0"_qs, u"3"_qs, u"Иванов"_qs, u"Иван"_qs, u"Иванович"_qs, u"2002"_qs, u"2007"_qs,
                                 u"30.06.2007"_qs, u"АБ"_qs, u"0012345"_qs, u"-"_qs, u"Экономика"_qs, u"Финансы"_qs, u"3"_qs, u"12"_qs}));
        // Refused later, the series is still upper-cased.
        e = GoodEntry();
        e.Num = u"12"_qs;
        QVERIFY(!CheckRecordEntry(e, {}, nullptr).Accepted);
        QCOMPARE(e.Ser, u"АБ"_qs);
    }

    void duplicateLookupFollowsTheDocument()
    {
        OpenDocument doc = DocWith({Line(Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"54321"_qs, u"12"_qs)),
                                    Line(Fields(u"2"_qs, u"10"_qs, u"МГ"_qs, u"77777"_qs, u"12"_qs))});
        RecordEntry e = GoodEntry();
        e.Num = u"54321"_qs;
        QVERIFY(!CheckRecordEntry(e, {}, &doc).Accepted);                   // read from file: refused
        QVERIFY(CheckRecordEntry(e, {3, u"АБ"_qs, u"54321"_qs}, &doc).Accepted); // editing that record itself
        e.Num = u"054321"_qs;
        QVERIFY(CheckRecordEntry(e, {3, u"АБ"_qs, u"54321"_qs}, &doc).Accepted); // a zero put before its own number
        e.Num = u"54321"_qs;
        e.DocType = 10;
        e.Ser = u"МГ"_qs;
        e.Num = u"77777"_qs;
        QVERIFY(!CheckRecordEntry(e, {}, &doc).Accepted); // a type of two digits
        e.DocType = 1;
        e.Ser = u"0МГ"_qs;
        QVERIFY(CheckRecordEntry(e, {}, &doc).Accepted); // type and series never run together

        QStringList edited = Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"99999"_qs, u"12"_qs);
        ReplaceRecord(doc, 0, Line(edited));
        QVERIFY(doc.Modified);
        e = GoodEntry();
        e.Num = u"54321"_qs;
        QVERIFY(CheckRecordEntry(e, {}, &doc).Accepted); // the old number is free
        e.Num = u"99999"_qs;
        QVERIFY(!CheckRecordEntry(e, {}, &doc).Accepted);
        DeleteRecord(doc, 0);
        QCOMPARE(doc.DiplomList.size(), 1);
        QCOMPARE(doc.DocKeys.size(), 1);
        QVERIFY(CheckRecordEntry(e, {}, &doc).Accepted); // deleted: enterable again
    }

    void capitalisation()
    {
        QCOMPARE(CapitaliseName(u"иВАНОВ-ПЕТРОВ"_qs), u"Иванов-петров"_qs);
        QCOMPARE(CapitaliseName(u"ёЛКИН"_qs), u"Ёлкин"_qs);
        QCOMPARE(CapitaliseName(u"ўЛАДЗІМІР"_qs), u"Ўладзімір"_qs);
        QCOMPARE(UpperSeries(u"аб1µ"_qs), u"АБ1µ"_qs);
    }

    void choiceLists()
    {
        const QList<SpecRow> rows{
            {u"K1-001"_qs, u"Швея"_qs, u"Швея; закройщик"_qs, u"2-4"_qs},
            {u"K1-002"_qs, u"Токарь"_qs, u"Токарь"_qs, u"4-2"_qs},
            {u"K1-003"_qs, u"Швея"_qs, u"Портной"_qs, u"3-x"_qs},
            {u"K1-004"_qs, u"Повар"_qs, u"Повар"_qs, u"5"_qs},
            {u"K1-005"_qs, u"Повар"_qs, u"Кондитер"_qs, u"9-10"_qs},
            {u"K1-006"_qs, u"Слесарь"_qs, u"-"_qs, u"0-0"_qs},
            {u"K1-007"_qs, u"Сварщик"_qs, u"Сварщик"_qs, u"2-150"_qs},
        };
        SpecChoices all = SetComboBoxes(rows, 0, QString(), QString());
        QCOMPARE(all.Specs, (QStringList{u"Повар"_qs, u"Сварщик"_qs, u"Слесарь"_qs, u"Токарь"_qs, u"Швея"_qs}));
        QCOMPARE(all.Specializations.size(), 7);
        QCOMPARE(all.Grades, QStringList{u"-"_qs}); // the range of the last line not present already
        QCOMPARE(all.BadGrades, QStringList{u"2-150"_qs});

        SpecChoices sewing = SetComboBoxes(rows, 1, u"Швея"_qs, QString());
        QCOMPARE(sewing.Specializations, (QStringList{u"Портной"_qs, u"Швея; закройщик"_qs}));
        QCOMPARE(sewing.Grades, (QStringList{u"0"_qs, u"1"_qs, u"2"_qs, u"3"_qs}));
        QCOMPARE(SetComboBoxes(rows, 2, u"Швея"_qs, u"Швея; закройщик"_qs).Grades, (QStringList{u"2"_qs, u"3"_qs, u"4"_qs}));
        QCOMPARE(SetComboBoxes(rows, 2, u"Токарь"_qs, u"Токарь"_qs).Grades, (QStringList{u"2"_qs, u"3"_qs, u"4"_qs}));
        QCOMPARE(SetComboBoxes(rows, 2, u"Повар"_qs, u"Кондитер"_qs).Grades, (QStringList{u"10"_qs, u"9"_qs}));
        QCOMPARE(SetComboBoxes(rows, 1, u"Повар"_qs, QString()).Specializations, (QStringList{u"Кондитер"_qs, u"Повар"_qs}));
        QCOMPARE(SetComboBoxes({}, 0, QString(), QString()).Specs, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestRecordEntry)
#include "test_record_entry.moc"
