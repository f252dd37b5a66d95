#include "Fixtures.h"

#include "core/RecordCheck.h"

#include <QTest>

using namespace vedaris;

namespace {

const QString DateMessage = u"Дата выдачи документа \"%1\" указана неверно. Введите день, месяц и год полностью, "
                            "например 15.07.2025 или 15072025."_s;
const QString Duplicate = u"Документ такого типа с таким номером и серией уже присутствует в списке"_s;

// Record lines of type 3, series АБ, institution 12, with a number each.
LineStore Records(const QList<QStringList>& records)
{
    QList<QByteArray> lines;
    for (const QStringList& f : records)
        lines.append(Line(f));
    return LineStore::Of(lines);
}

// The failing records of one list: "record: message" in record order.
QStringList Failing(const Classifiers& c, const std::vector<const LineStore*>& lists)
{
    const DocumentKeyIndex index(lists);
    QStringList out;
    for (const RecordProblem& p : CheckRecords(c, index))
        out.append(u"%1: %2"_s.arg(p.Record).arg(p.Verdict.Message));
    return out;
}

} // namespace

class TestRecordCheck : public QObject {
    Q_OBJECT
    Classifiers C = MakeClassifiers();

private slots:
    // Each check in the editor's order, with its message and the field the
    // editor would put the focus on; what the editor's lists guarantee on top.
    void eachCheck_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message"); // empty: passes
        QTest::addColumn<int>("focus");
        QTest::addColumn<QString>("caption");
        const int none = -1;
        const auto row = [](const char* name, int field, const QString& value, const QString& message, EntryField focus) {
            QTest::newRow(name) << field << value << message << int(focus) << EntryFieldCaption(focus);
        };
        QTest::newRow("good") << none << QString() << QString() << 0 << QString();
        row("empty surname", F, QString(), u"Не заполнено поле «Фамилия»."_s, EntryField::F);
        row("empty start year", Start, QString(), u"Не заполнено поле «Дата поступления»."_s, EntryField::Start);
        row("empty issue date", Create, QString(), u"Не заполнено поле «Дата выдачи документа»."_s, EntryField::Issued);
        row("type with no name", DocType, u"7"_s, u"Типа документа с кодом \"7\" нет в классификаторе."_s, EntryField::DocType);
        row("type past the list", DocType, u"99"_s, u"Типа документа с кодом \"99\" нет в классификаторе."_s, EntryField::DocType);
        row("type no number", DocType, u"x"_s, u"Типа документа с кодом \"x\" нет в классификаторе."_s, EntryField::DocType);
        row("empty type", DocType, QString(), u"Не заполнено поле «Тип документа об образовании»."_s, EntryField::DocType);
        row("level past the list", Level, u"5"_s, u"Уровня образования с кодом \"5\" нет в классификаторе."_s, EntryField::Level);
        row("negative level", Level, u"-1"_s, u"Уровня образования с кодом \"-1\" нет в классификаторе."_s, EntryField::Level);
        row("date of digits only", Create, u"20062004"_s, DateMessage.arg(u"20062004"_s), EntryField::Issued);
        row("date not in the calendar", Create, u"31.02.2004"_s, DateMessage.arg(u"31.02.2004"_s), EntryField::Issued);
        row("date with a blank", Create, u"20.06.2004 "_s, DateMessage.arg(u"20.06.2004 "_s), EntryField::Issued);
        QTest::newRow("date of one-digit day") << int(Create) << u"1.7.2004"_s << QString() << 0 << QString();
        row("start after stop", Start, u"2005"_s, u"Дата окончания должна быть больше даты начала обучения "_s, EntryField::Stop);
        row("issued before the end", Create, u"31.12.2003"_s, u"Дата выдачи диплома должна быть больше даты окончания"_s,
            EntryField::Stop);
        row("number not numeric", Num, u"12А45"_s, u"Номер документа должен быть числовым значением!"_s, EntryField::Num);
        row("number too short", Num, u"0001234"_s, u"Номер документа слишком короткий!"_s, EntryField::Num);
        QTest::newRow("number with zeros") << int(Num) << u"0012345"_s << QString() << 0 << QString();
        QTest::newRow("personal number empty") << int(Pasp) << QString() << QString() << 0 << QString();
        QTest::newRow("personal number as shown") << int(Pasp) << u"Не установлен"_s << QString() << 0 << QString();
        QTest::newRow("old name of the institution") << int(School) << u"5"_s << QString() << 0 << QString();
        QTest::newRow("unknown institution") << int(School) << u"77"_s
                                             << u"Учреждения образования с кодом \"77\" нет в классификаторе."_s
                                             << int(EntryField::RegNum) << u"Учреждение образования"_s;
        QTest::newRow("institution no number") << int(School) << QString()
                                               << u"Учреждения образования с кодом \"\" нет в классификаторе."_s
                                               << int(EntryField::RegNum) << u"Учреждение образования"_s;
    }
    void eachCheck()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(int, focus);
        QFETCH(QString, caption);
        QStringList f = Fields(u"1"_s, u"3"_s, u"АБ"_s, u"54321"_s, u"12"_s);
        if (field >= 0)
            f[field] = value;
        const RecordVerdict v = JudgeRecord(C, Line(f), DocumentLookup());
        QCOMPARE(v.Passed, message.isEmpty());
        QCOMPARE(v.Message, message);
        if (!v.Passed) {
            QCOMPARE(int(v.Focus), focus);
            QCOMPARE(v.FieldName, caption);
        }
    }

    // The first failing check is the one reported, in the editor's order.
    void firstCheckWins()
    {
        QStringList f = Fields(u"1"_s, u"99"_s, u"АБ"_s, u"12"_s, u"77"_s);
        QCOMPARE(JudgeRecord(C, Line(f), {}).Focus, EntryField::DocType);
        f[DocType] = u"3"_s;
        QCOMPARE(JudgeRecord(C, Line(f), {}).Message, u"Номер документа слишком короткий!"_s);
        f[Start] = u"2010"_s;
        QCOMPARE(JudgeRecord(C, Line(f), {}).Focus, EntryField::Stop);
        // A duplicate type skips the year checks, as in the editor.
        f[DocType] = u"1"_s;
        QCOMPARE(JudgeRecord(C, Line(f), {}).Message, u"Номер документа слишком короткий!"_s);
    }

    // Each record judged against all the others: both of a pair are listed,
    // numbers compared without their leading zeros, the series upper-cased
    // first as the editor does with what it is given.
    void duplicatesAgainstTheOthers()
    {
        const LineStore lines = Records({
            Fields(u"1"_s, u"3"_s, u"АБ"_s, u"0054321"_s, u"12"_s),
            Fields(u"2"_s, u"3"_s, u"АБ"_s, u"54321"_s, u"12"_s),
            Fields(u"3"_s, u"3"_s, u"ВГ"_s, u"11111"_s, u"12"_s),
            Fields(u"4"_s, u"10"_s, u"МГ"_s, u"77777"_s, u"12"_s),
            Fields(u"5"_s, u"1"_s, u"0МГ"_s, u"77777"_s, u"12"_s),  // type and series never run together
            Fields(u"6"_s, u"3"_s, u"де"_s, u"22222"_s, u"12"_s),   // upper-cased, it meets record 7
            Fields(u"7"_s, u"3"_s, u"ДЕ"_s, u"22222"_s, u"12"_s),   // entered anew, it meets "де" stored: no match
            Fields(u"8"_s, u"3"_s, u"ВГ"_s, u"11111"_s, u"20"_s),   // the institution is no part of the key
            Fields(u"9"_s, u"0"_s, u"ВГ"_s, u"11111"_s, u"12"_s),
        });
        QCOMPARE(Failing(C, {&lines}), (QStringList{u"0: "_s + Duplicate, u"1: "_s + Duplicate, u"2: "_s + Duplicate,
                                                   u"5: "_s + Duplicate, u"7: "_s + Duplicate}));
        // One record alone is no duplicate of itself; the same line twice is a pair.
        const LineStore once = Records({Fields(u"1"_s, u"3"_s, u"АБ"_s, u"54321"_s, u"12"_s)});
        QVERIFY(Failing(C, {&once}).isEmpty());
        const LineStore twice = Records({Fields(u"1"_s, u"3"_s, u"АБ"_s, u"54321"_s, u"12"_s),
                                         Fields(u"1"_s, u"3"_s, u"АБ"_s, u"54321"_s, u"12"_s)});
        QCOMPARE(Failing(C, {&twice}).size(), 2);
    }

    // Several files are one list; a candidate from outside is judged against all of it.
    void severalListsAndOutsideCandidates()
    {
        const LineStore a = Records({Fields(u"1"_s, u"3"_s, u"АБ"_s, u"11111"_s, u"12"_s),
                                     Fields(u"2"_s, u"3"_s, u"АБ"_s, u"22222"_s, u"12"_s)});
        const LineStore empty;
        const LineStore b = Records({Fields(u"3"_s, u"3"_s, u"ВГ"_s, u"33333"_s, u"12"_s),
                                     Fields(u"4"_s, u"3"_s, u"АБ"_s, u"022222"_s, u"12"_s)});
        QCOMPARE(Failing(C, {&a, &empty, &b}), (QStringList{u"1: "_s + Duplicate, u"3: "_s + Duplicate}));
        const DocumentKeyIndex index({&a, &empty, &b});
        QCOMPARE(index.size(), 4);
        QCOMPARE(index.Record(2), QByteArrayView(b[0]));
        const QByteArray candidate = Line(Fields(u"9"_s, u"3"_s, u"вг"_s, u"0033333"_s, u"12"_s));
        QCOMPARE(JudgeRecord(C, candidate, LookupIn(index)).Message, Duplicate);
        const QByteArray fresh = Line(Fields(u"9"_s, u"3"_s, u"ВГ"_s, u"33334"_s, u"12"_s));
        QVERIFY(JudgeRecord(C, fresh, LookupIn(index)).Passed);
    }

    // Past the size where the work is shared among the cores: the pair is
    // found wherever it lies, and nothing else is.
    void manyRecords()
    {
        QList<QByteArray> lines;
        const int n = 70000;
        for (int i = 0; i < n; ++i)
            lines.append(Line(Fields(QString::number(i), u"3"_s, u"АБ"_s, QString::number(100000 + i), u"12"_s)));
        lines[n - 1] = Line(Fields(u"last"_s, u"3"_s, u"АБ"_s, u"00100003"_s, u"12"_s));
        lines[40000] = Line(Fields(u"short"_s, u"3"_s, u"АБ"_s, u"123"_s, u"12"_s));
        const LineStore store = LineStore::Of(lines);
        QCOMPARE(Failing(C, {&store}), (QStringList{u"3: "_s + Duplicate, u"40000: Номер документа слишком короткий!"_s,
                                                    u"69999: "_s + Duplicate}));
    }
};

QTEST_GUILESS_MAIN(TestRecordCheck)
#include "test_record_check.moc"
