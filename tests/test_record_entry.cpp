/*
 * Tests the checking and tidying of a typed record, its conversion to a stored line, and the lists
 * of choices offered for it. The checking tests start from an entry known to pass and change a
 * field or two, so a refusal can be laid to that change. CheckRecordEntry also writes into the
 * entry it is given, so its tests look at the entry afterwards as well as at the verdict.
 * Duplicates are looked up in small documents built in memory, and passing nullptr instead leaves
 * that lookup out. The tests share no state and can run in any order.
 */
#include "Fixtures.h"

#include "core/RecordEntry.h"

#include <QTest>

using namespace vedaris;

namespace {

// The baseline has to pass every check, since the rows of okChecks_data are written as departures
// from it. Its years matter most: 2002 to 2007, issued in 2007, so moving one year past another is
// enough to trigger a refusal.
RecordEntry GoodEntry()
{
    RecordEntry e;
    e.DocType = 3;
    e.DocTypeText = u"Диплом"_s;
    e.Level = 0;
    e.LevelText = u"Высшее"_s;
    e.RegNum = u"15"_s;
    e.F = u"Иванов"_s;
    e.I = u"Иван"_s;
    e.O = u"Иванович"_s;
    // Lower case on purpose: the tests expect "АБ" after the check, and the duplicate rows match a
    // stored "АБ" only through that conversion.
    e.Ser = u"аб"_s;
    e.Num = u"0012345"_s;
    e.Start = u"2002"_s;
    e.Stop = u"2007"_s;
    e.Issued = u"30.06.2007"_s;
    e.Pasp = u"Не установлен"_s;
    e.Spec = u"Экономика"_s;
    e.Spz = u"Финансы"_s;
    e.Kw = u"3"_s;
    return e;
}

// Builds a document from encoded record lines without touching the disk. The lists are created
// before the first line is appended.
OpenDocument DocWith(const QList<QByteArray>& lines)
{
    OpenDocument doc;
    doc.CreateLists();
    for (const QByteArray& l : lines)
        doc.Append(l);
    // Starts the document as unmodified, so that Modified() after a later Replace tells of that
    // edit alone.
    doc.SetModified(false);
    return doc;
}

} // namespace

class TestRecordEntry : public QObject {
    Q_OBJECT
private slots:
    // One row per case: the field to change, its new value, the expected message and the field
    // that should get the focus. A focus of -1 means the entry is accepted. Two field names joined
    // by "+" stand for a change of both, and the messages "*" and "date" are markers that okChecks
    // expands.
    void okChecks_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        const int num = int(EntryField::Num), stop = int(EntryField::Stop);
        QTest::newRow("good") << QString() << QString() << QString() << -1;
        QTest::newRow("empty surname") << u"F"_s << QString() << QString() << int(EntryField::F);
        QTest::newRow("empty personal number") << u"Pasp"_s << QString() << QString() << int(EntryField::Pasp);
        // The focus goes to the end year although the start year was changed; the same holds for
        // the issue date two rows on.
        QTest::newRow("start after stop") << u"Start"_s << u"2008"_s
                                          << u"Дата окончания должна быть больше даты начала обучения "_s << stop;
        QTest::newRow("equal years") << u"Start"_s << u"2007"_s << QString() << -1;
        QTest::newRow("issued before the end") << u"Issued"_s << u"31.12.2006"_s
                                               << u"Дата выдачи диплома должна быть больше даты окончания"_s << stop;
        // The boundary case: a diploma issued on the first day of the end year 2007 passes, while
        // 31.12.2006 does not.
        QTest::newRow("issued on 1 January of the end") << u"Issued"_s << u"01.01.2007"_s << QString() << -1;
        const int issued = int(EntryField::Issued);
        QTest::newRow("date empty") << u"Issued"_s << QString() << QString() << issued;
        QTest::newRow("date digits only") << u"Issued"_s << u"30062007"_s << QString() << -1;
        QTest::newRow("date of one-digit day and month") << u"Issued"_s << u"1.7.2007"_s << QString() << -1;
        QTest::newRow("date two-digit year") << u"Issued"_s << u"15.07.07"_s << u"date"_s << issued;
        QTest::newRow("date without year") << u"Issued"_s << u"15.07."_s << u"date"_s << issued;
        QTest::newRow("date 31 February") << u"Issued"_s << u"31.02.2007"_s << u"date"_s << issued;
        QTest::newRow("date 29 February of a common year") << u"Issued"_s << u"29.02.2007"_s << u"date"_s << issued;
        QTest::newRow("date 29 February of a leap year") << u"Issued"_s << u"29.02.2008"_s << QString() << -1;
        QTest::newRow("date month 13") << u"Issued"_s << u"15.13.2007"_s << u"date"_s << issued;
        QTest::newRow("date seven digits") << u"Issued"_s << u"1507207"_s << u"date"_s << issued;
        // Two faults at once: the date is incomplete and the start 2008 lies after the end 2007.
        // The date message must win, which fixes the order of the checks.
        QTest::newRow("date before the year checks") << u"Issued+Start"_s << u"15.07.20"_s << u"date"_s << issued;
        QTest::newRow("entry 1985 skips year checks") << u"Start"_s << u"1985"_s << QString() << -1;
        QTest::newRow("entry no number skips year checks") << u"Start"_s << u"года"_s << QString() << -1;
        QTest::newRow("end 1990 skips year checks") << u"Stop"_s << u"1990"_s << QString() << -1;
        QTest::newRow("duplicate type skips year checks") << u"DocTypeText"_s << u"Дубликат диплома"_s << QString() << -1;
        // All digits, yet above 2147483647, the largest signed 32-bit value, and refused with the
        // message for a number that is not numeric.
        QTest::newRow("number not numeric") << u"Num"_s << u"9876543210"_s
                                            << u"Номер документа должен быть числовым значением!"_s << num;
        // As long as the accepted "0012345", but only four digits remain without the leading
        // zeros, so zeros do not count towards the length.
        QTest::newRow("number too short") << u"Num"_s << u"0001234"_s << u"Номер документа слишком короткий!"_s << num;
        QTest::newRow("already present") << u"Num"_s << u"54321"_s
                                         << u"Документ такого типа с таким номером и серией уже присутствует в списке"_s << num;
        QTest::newRow("present but for leading zeros") << u"Num"_s << u"0054321"_s
                                         << u"Документ такого типа с таким номером и серией уже присутствует в списке"_s << num;
        // The number becomes "12", too short by itself, but the year message is expected because
        // that check comes first.
        QTest::newRow("year check before number") << u"Start+Num"_s << u"2008"_s
                                                  << u"Дата окончания должна быть больше даты начала обучения "_s << stop;
        QTest::newRow("pasted line break") << u"Spec"_s << u"Эконо\nмика"_s << u"*"_s << int(EntryField::Spec);
        QTest::newRow("not in Windows-1251") << u"I"_s << u"Ли\u4E2D"_s << u"*"_s << int(EntryField::I);
    }
    // Applies one row to a fresh good entry and compares verdict, focus and message. A field name
    // with no branch below would leave the entry unchanged, so a new kind of row needs its own
    // branch.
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
        // The issue year 2001 lies before the end year 2007 and would be refused for an ordinary
        // diploma, so acceptance shows that the year checks were skipped.
        if (field == u"DocTypeText") { e.DocTypeText = value; e.Issued = u"01.01.2001"_s; }
        if (field == u"Issued") e.Issued = value;
        if (field == u"Issued+Start") { e.Issued = value; e.Start = u"2008"_s; }
        if (field == u"Start+Num") { e.Start = value; e.Num = u"12"_s; }
        // Likewise 2000 against the end year 2007: the row passes only if a start of 1985 switches
        // the year checks off.
        if (field.startsWith(u"Start") && value == u"1985") e.Issued = u"01.01.2000"_s;
        // With the end at 1990, both the start 2002 and the issue year 1989 break the year rules,
        // so acceptance again proves the skip.
        if (field == u"Stop" && value == u"1990") e.Issued = u"01.01.1989"_s;
        // The one stored record has type 3, series "АБ" and number 54321; the good entry differs
        // from it in number only, so changing Num is enough to make a duplicate.
        const OpenDocument doc = DocWith({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"54321"_s, u"12"_s))});
        const EntryCheck check = CheckRecordEntry(e, EditOrigin{}, &doc);
        QCOMPARE(check.Accepted, focus < 0);
        if (focus >= 0) {
            QCOMPARE(int(check.Focus), focus);
            if (message == u"*")
                QVERIFY(check.Message.contains(u"Windows-1251"_s));
            else if (message == u"date")
                QCOMPARE(check.Message, u"Дата выдачи документа \"%1\" указана неверно. Введите день, месяц и год "
                                        "полностью, например 15.07.2025 или 15072025."_s.arg(value));
            else
                QCOMPARE(check.Message, message);
        }
    }

    // Covers what the check changes in the entry and what it leaves alone, then the stored line
    // made from the result.
    void okUpperCasesSeriesAndKeepsTheNumber()
    {
        RecordEntry e = GoodEntry();
        e.Num = u"0012345"_s;
        QVERIFY(CheckRecordEntry(e, {}, nullptr).Accepted);
        QCOMPARE(e.Ser, u"АБ"_s);
        QCOMPARE(e.Num, u"0012345"_s); // as printed on the blank
        // A date typed as digits only is written with its points.
        e.Issued = u"30062007"_s;
        QVERIFY(CheckRecordEntry(e, {}, nullptr).Accepted);
        QCOMPARE(e.Issued, u"30.06.2007"_s);
        // The personal number "Не установлен" is stored as "-", and the second argument "12"
        // becomes the last field.
        const QStringList f = SplitRecordTexts(BuildRecordLine(e, "12"));
        QCOMPARE(f, (QStringList{u"15"_s, u"0"_s, u"3"_s, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"2002"_s, u"2007"_s,
                                 u"30.06.2007"_s, u"АБ"_s, u"0012345"_s, u"-"_s, u"Экономика"_s, u"Финансы"_s, u"3"_s, u"12"_s}));
        // Refused later, the series is still upper-cased.
        e = GoodEntry();
        e.Num = u"12"_s;
        QVERIFY(!CheckRecordEntry(e, {}, nullptr).Accepted);
        QCOMPARE(e.Ser, u"АБ"_s);
    }

    // The lookup has to follow edits: each Replace or Remove must free the old number and, for
    // Replace, take up the new one.
    void duplicateLookupFollowsTheDocument()
    {
        OpenDocument doc = DocWith({Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"54321"_s, u"12"_s)),
                                    Line(Fields(u"2"_s, u"10"_s, u"МГ"_s, u"77777"_s, u"12"_s))});
        RecordEntry e = GoodEntry();
        e.Num = u"54321"_s;
        QVERIFY(!CheckRecordEntry(e, {}, &doc).Accepted);                   // read from file: refused
        // The origin names the type, series and number the record had before editing, so a match
        // with itself is no duplicate.
        QVERIFY(CheckRecordEntry(e, {3, u"АБ"_s, u"54321"_s}, &doc).Accepted); // editing that record itself
        e.Num = u"054321"_s;
        QVERIFY(CheckRecordEntry(e, {3, u"АБ"_s, u"54321"_s}, &doc).Accepted); // a zero put before its own number
        e.Num = u"54321"_s;
        e.DocType = 10;
        e.Ser = u"МГ"_s;
        e.Num = u"77777"_s;
        QVERIFY(!CheckRecordEntry(e, {}, &doc).Accepted); // a type of two digits
        // Joined without a separator, type 1 with series "0МГ" would read "10МГ", the same as type
        // 10 with "МГ", and be refused wrongly.
        e.DocType = 1;
        e.Ser = u"0МГ"_s;
        QVERIFY(CheckRecordEntry(e, {}, &doc).Accepted); // type and series never run together

        QStringList edited = Fields(u"1"_s, u"3"_s, u"АБ"_s, u"99999"_s, u"12"_s);
        doc.Replace(0, Line(edited));
        QVERIFY(doc.Modified());
        e = GoodEntry();
        e.Num = u"54321"_s;
        QVERIFY(CheckRecordEntry(e, {}, &doc).Accepted); // the old number is free
        e.Num = u"99999"_s;
        QVERIFY(!CheckRecordEntry(e, {}, &doc).Accepted);
        doc.Remove(0);
        QCOMPARE(doc.DiplomList().size(), 1);
        QVERIFY(CheckRecordEntry(e, {}, &doc).Accepted); // deleted: enterable again
    }

    void capitalisation()
    {
        // Only the first letter of the whole name is raised; the part after the hyphen goes to
        // lower case too.
        QCOMPARE(CapitaliseName(u"иВАНОВ-ПЕТРОВ"_s), u"Иванов-петров"_s);
        QCOMPARE(CapitaliseName(u"ёЛКИН"_s), u"Ёлкин"_s);
        QCOMPARE(CapitaliseName(u"ўЛАДЗІМІР"_s), u"Ўладзімір"_s);
        // The micro sign stays as it is: its Unicode capital is the Greek letter Mu, which
        // Windows-1251 lacks.
        QCOMPARE(UpperSeries(u"аб1µ"_s), u"АБ1µ"_s);
    }

    // The second argument selects how far the rows are narrowed: 0 takes all, 1 those of the given
    // specialty, 2 those of the specialty and specialization together.
    void choiceLists()
    {
        const QList<SpecRow> rows{
            {u"K1-001"_s, u"Швея"_s, u"Швея; закройщик"_s, u"2-4"_s},
            {u"K1-002"_s, u"Токарь"_s, u"Токарь"_s, u"4-2"_s},
            {u"K1-003"_s, u"Швея"_s, u"Портной"_s, u"3-x"_s},
            {u"K1-004"_s, u"Повар"_s, u"Повар"_s, u"5"_s},
            {u"K1-005"_s, u"Повар"_s, u"Кондитер"_s, u"9-10"_s},
            {u"K1-006"_s, u"Слесарь"_s, u"-"_s, u"0-0"_s},
            {u"K1-007"_s, u"Сварщик"_s, u"Сварщик"_s, u"2-150"_s},
        };
        SpecChoices all = SetComboBoxes(rows, 0, QString(), QString());
        // Sorted and without repeats: "Швея", "Повар" occur in two rows each and appear once.
        QCOMPARE(all.Specs, (QStringList{u"Повар"_s, u"Сварщик"_s, u"Слесарь"_s, u"Токарь"_s, u"Швея"_s}));
        QCOMPARE(all.Specializations.size(), 7);
        QCOMPARE(all.Grades, QStringList{u"-"_s}); // the range of the last line not present already
        QCOMPARE(all.BadGrades, QStringList{u"2-150"_s});

        SpecChoices sewing = SetComboBoxes(rows, 1, u"Швея"_s, QString());
        QCOMPARE(sewing.Specializations, (QStringList{u"Портной"_s, u"Швея; закройщик"_s}));
        // The grades come from the later matching row, "3-x", not from "2-4": the unreadable bound
        // counts as 0 and the bounds are put in order, giving 0 to 3.
        QCOMPARE(sewing.Grades, (QStringList{u"0"_s, u"1"_s, u"2"_s, u"3"_s}));
        QCOMPARE(SetComboBoxes(rows, 2, u"Швея"_s, u"Швея; закройщик"_s).Grades, (QStringList{u"2"_s, u"3"_s, u"4"_s}));
        QCOMPARE(SetComboBoxes(rows, 2, u"Токарь"_s, u"Токарь"_s).Grades, (QStringList{u"2"_s, u"3"_s, u"4"_s}));
        // Grades are sorted as text, so "10" comes before "9".
        QCOMPARE(SetComboBoxes(rows, 2, u"Повар"_s, u"Кондитер"_s).Grades, (QStringList{u"10"_s, u"9"_s}));
        QCOMPARE(SetComboBoxes(rows, 1, u"Повар"_s, QString()).Specializations, (QStringList{u"Кондитер"_s, u"Повар"_s}));
        QCOMPARE(SetComboBoxes({}, 0, QString(), QString()).Specs, QStringList());
    }
};

// Runs without a GUI application, as nothing here opens a window. The .moc include after it is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestRecordEntry)
#include "test_record_entry.moc"

using namespace Qt::StringLiterals;
