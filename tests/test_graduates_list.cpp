// The columns of a graduates list matched to the record's fields by their headers.
#include "base/CsvTable.h"
#include "core/GridCells.h"
#include "core/Record.h"
#include "exchange/GraduatesList.h"

#include "Fixtures.h"

#include <QTest>

// Checks three ways a text is turned into a field of the record. ListFieldOf judges one header by
// itself and accepts grid captions, usual headings and field names; MatchListColumns takes a whole
// header row and also settles which of two columns naming the same field keeps it; FieldByName
// serves the command line and knows fewer spellings. All three answer -1 where no field is given.
// Two tests take their captions from GridColumns itself, so they follow any change of wording
// there.
class TestGraduatesList : public QObject {
    Q_OBJECT

private slots:
    void headerNamesAField_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("field");
        QTest::newRow("grid caption") << u"Рег.номер"_s << int(RegNum);
        QTest::newRow("caption, case and blanks aside") << u"  рег. НОМЕР "_s << int(RegNum);
        // The grid's caption is "Дата вруч." with a point, and it still matches without one.
        QTest::newRow("caption without its point") << u"Дата вруч"_s << int(Create);
        QTest::newRow("short caption of a year") << u"Пост."_s << int(Start);
        QTest::newRow("column dialog's caption") << u"Идентификационный номер"_s << int(Pasp);
        QTest::newRow("usual: year of entry") << u"Год поступления"_s << int(Start);
        QTest::newRow("usual: year of completion") << u"ГОД ОКОНЧАНИЯ"_s << int(Stop);
        QTest::newRow("usual: date of issue") << u"Дата  выдачи"_s << int(Create);
        QTest::newRow("usual: personal number") << u"Личный номер"_s << int(Pasp);
        QTest::newRow("usual: number sign") << u"Рег. №"_s << int(RegNum);
        // The words are joined by U+00A0, which has to count as an ordinary blank for the match.
        QTest::newRow("non-breaking blank") << u"Год\u00A0выпуска"_s << int(Stop);
        QTest::newRow("field's own name") << u"DocType"_s << int(DocType);
        QTest::newRow("field's own name, any case") << u"kw"_s << int(Kw);
        QTest::newRow("institution by the grid's caption") << u"Учебное заведение"_s << int(School);
        // A header must match as a whole: Дата gives no field although "Дата вруч." begins with
        // it.
        QTest::newRow("a part of a caption is none") << u"Дата"_s << -1;
        QTest::newRow("full name in one column is none") << u"ФИО"_s << -1;
        QTest::newRow("empty") << QString() << -1;
    }
    void headerNamesAField()
    {
        QFETCH(QString, header);
        QFETCH(int, field);
        QCOMPARE(ListFieldOf(header), field);
    }

    // A list written from the grid, with its 16 captions as header, maps back field by field.
    void gridCaptionsMapToTheirFields()
    {
        QStringList captions;
        for (const GridColumnInfo& c : GridColumns)
            captions.append(QString::fromUtf16(c.Caption));
        const QList<int> fields = MatchListColumns(captions);
        // FieldOf translates a grid column to its field, so the test does not assume that the
        // grid's columns stand in field order.
        for (int column = 0; column < FieldCount; ++column)
            QCOMPARE(fields[column], int(GridCells::FieldOf(column)));
    }

    // The output of `vedaris-cli show` under a header of the grid's captions
    // reads as a tab-separated list of 16 columns, each its field.
    void showOutputWithCaptionsIsAList()
    {
        QStringList captions;
        for (const GridColumnInfo& c : GridColumns)
            captions.append(QString::fromUtf16(c.Caption));
        const QByteArray shown = ReadAll(QStringLiteral(VEDARIS_TEST_DATA "/cli/sample.show.txt"));
        QVERIFY(!shown.isEmpty());
        const QByteArray bytes = captions.join(u'\t').toUtf8() + '\n' + shown;
        const CsvTable list = ParseCsv(bytes, u"show.txt"_s);
        QCOMPARE(list.Separator, QChar(u'\t'));
        // Each shown record takes one line ending in a newline, so the newlines count the records;
        // the header adds one.
        QCOMPARE(list.Rows.size(), shown.count('\n') + 1);
        QCOMPARE(list.Rows[1][3], u"Лукашевич"_s);
        // The leading zero must survive, so the cell has to stay text.
        QCOMPARE(list.Rows[3][10], u"0842633"_s);
        for (const QStringList& row : list.Rows)
            QCOMPARE(row.size(), FieldCount);
        const QList<int> fields = MatchListColumns(list.Rows[0]);
        for (int column = 0; column < FieldCount; ++column)
            QCOMPARE(fields[column], int(GridCells::FieldOf(column)));
    }

    void eachFieldTakesItsFirstColumn()
    {
        const QList<int> fields = MatchListColumns(
            {u"№ п/п"_s, u"Фамилия"_s, u"Имя"_s, u"фамилия"_s, QString(), u"Дата выдачи"_s, u"Дата вруч."_s});
        // The second фамилия and "Дата вруч." name fields already taken and get -1, like the
        // unknown and the empty header. The extra parentheses keep the macro from splitting the
        // list at its commas.
        QCOMPARE(fields, (QList<int>{-1, F, I, -1, -1, Create, -1}));
    }

    void commandLineNamesAField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("field");
        QTest::newRow("field name") << u"Level"_s << int(Level);
        QTest::newRow("field name, small letters") << u"start"_s << int(Start);
        QTest::newRow("grid caption") << u"Дата вруч."_s << int(Create);
        QTest::newRow("grid caption without its point") << u"Оконч"_s << int(Stop);
        // ListFieldOf takes this same text as Start; FieldByName must refuse it.
        QTest::newRow("a list's usual header is not a field name") << u"Год поступления"_s << -1;
        QTest::newRow("unknown") << u"Levels"_s << -1;
    }
    void commandLineNamesAField()
    {
        QFETCH(QString, name);
        QFETCH(int, field);
        QCOMPARE(FieldByName(name), field);
        // A found field's own name must lead back to it. The check is skipped for -1, which is no
        // field to name.
        if (field >= 0)
            QCOMPARE(FieldByName(FieldName(field)), field);
    }
};

QTEST_GUILESS_MAIN(TestGraduatesList)
#include "test_graduates_list.moc"
