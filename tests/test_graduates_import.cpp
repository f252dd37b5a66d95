// Records made from a graduates list: the plan of columns and fixed values,
// each row built and judged as the record editor would, the refused rows
// written back for correction.
#include "base/CsvTable.h"
#include "classifiers/SpecialtySpreadsheet.h"
#include "classifiers/TableFile.h"
#include "core/GridCells.h"
#include "core/Record.h"
#include "exchange/GraduatesImport.h"
#include "exchange/GraduatesList.h"

#include "Fixtures.h"

#include <QTest>

namespace {

// Runs small graduates lists through the import, from header to record line, and compares the
// outcome with exact texts. A table's first row becomes an ImportPlan, which ties columns to
// fields and may hold fixed values; candidates are built from the rows under that plan, then
// judged against a document and against each other. Each candidate keeps its table index and is
// either accepted with a record line or refused with a message. The spreadsheet tests also rely on
// the reader setting and the two re-encoded files from initTestCase, so that slot has to run
// before them.
const QString Lists = QStringLiteral(VEDARIS_TEST_DATA "/lists/");

// Code 12 is what a row with an empty institution cell falls back to. FullRow leaves that cell
// empty, so expected schools of 12 below can come from here.
Classifiers ImportClassifiers()
{
    Classifiers c = MakeClassifiers();
    c.CurrentSchoolCode = 12;
    return c;
}

// split keeps empty parts: "||" becomes a row of three empty cells, and the bar that ends FullRow
// adds an empty sixteenth cell.
TableRows Table(const QStringList& rows)
{
    TableRows t;
    for (const QString& r : rows)
        t.append(r.split(u'|'));
    return t;
}

// The captions stand in the order of the record's fields, so a test may use a Field such as Level
// or School as a cell's index in a row. Moving a caption would make those writes hit the wrong
// cell.
const QString FullHeader = u"Рег.номер|Уровень|Тип документа|Фамилия|Имя|Отчество|Год поступления|Год окончания|"
                           "Дата выдачи|Серия|Номер|Личный номер|Специальность|Специализация|Квалификация|"
                           "Учреждение образования"_s;

// A row that passes as it stands if the series is filled and the number is long enough and no
// duplicate; a test then spoils one cell. The names are in small letters so that the capitalising
// shows in the result.
QString FullRow(const QString& regNum, const QString& ser, const QString& num)
{
    return u"%1|Высшее|Диплом|иванов|иван|иванович|1999|2004|20.06.2004|%2|%3|-|Экономика|Финансы|3|"_s.arg(regNum, ser,
                                                                                                      num);
}

// With the default empty LineStore a row can clash only with rows of its own list. Judging works
// in place on the built rows, so Accepted is to be read after JudgeCandidates.
QList<ImportRow> Judged(const TableRows& table, const ImportPlan& plan, const Classifiers& c,
                        const LineStore& doc = LineStore())
{
    QList<ImportRow> rows = BuildCandidates(table, plan, c);
    JudgeCandidates(doc, rows, c);
    return rows;
}

} // namespace

class TestGraduatesImport : public QObject {
    Q_OBJECT

    QTemporaryDir Made;

private slots:
    void initTestCase()
    {
        SetSpreadsheetReader({QStringLiteral(VEDARIS_XLS_READER), 30000});
        // The same list in the encodings Excel's "Unicode text" and "CSV UTF-8" write.
        const QString text = QString::fromUtf8(ReadAll(Lists + u"calc-utf8.csv"_s));
        // FF FE marks little-endian text, while utf16() hands out code units in the machine's own
        // order, so mark and text agree on a little-endian machine.
        QByteArray utf16("\xFF\xFE");
        // size() counts 16-bit units, not bytes, hence the doubling.
        utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        WriteAll(Made.filePath(u"utf16.txt"_s), utf16);
        WriteAll(Made.filePath(u"utf8-bom.csv"_s), "\xEF\xBB\xBF" + text.toUtf8());
    }

    // Rows written from `show` under the grid's 16 captions make the same records again.
    void showOutputImportsBackToTheSameRecords()
    {
        const Classifiers c = ImportClassifiers();
        QStringList f1 = Fields(u"7"_s, u"3"_s, u"АБ"_s, u"0012345"_s, u"5"_s);
        QStringList f2 = Fields(u"8/24"_s, u"10"_s, u"МГ"_s, u"7654321"_s, u"12"_s, u"2001"_s, u"2006"_s, u"01.07.2006"_s);
        f2[1] = u"1"_s;
        f2[11] = u"3010203A001PB1"_s;
        f2[0] = u"8\\24"_s; // a backslash, which `show` writes doubled
        const QList<QByteArray> records{Line(f1), Line(f2)};
        QStringList captions;
        for (const GridColumnInfo& col : GridColumns)
            captions.append(QString::fromUtf16(col.Caption));
        QByteArray shown = captions.join(u'\t').toUtf8() + '\n';
        const GridCells cells(c);
        for (const QByteArray& r : records)
            cells.AppendRowUtf8(shown, SplitRecord(r));
        const TableRows table = ParseCsv(shown, u"show.csv"_s).Rows;
        const ImportPlan plan = PlanFor(table[0]);
        // PlanFor sees the header alone, so the grid's own captions are what turn this flag on.
        // With it the register number 8\24, shown as 8\\24, is read back with one backslash;
        // otherwise the comparison below would find two.
        QVERIFY(plan.ShownEscapes);
        QVERIFY(MissingFields(plan).isEmpty());
        const QList<ImportRow> rows = Judged(table, plan, c);
        QCOMPARE(rows.size(), 2);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QVERIFY2(rows[i].Accepted, qPrintable(RefusalText(rows[i])));
            QCOMPARE(SplitRecordTexts(rows[i].Line), SplitRecordTexts(records[i]));
        }
    }

    // Level, type and institution by their name, in any letter case, or by their code.
    void namesAndCodesOfClassifiers_data()
    {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("codes"); // level, type, school of the record, or the refusal's start
        QTest::newRow("names as the grid shows them") << u"Среднее специальное"_s << u"Диплом магистра"_s
                                                      << u"Новый лицей"_s << u"1,10,20"_s;
        QTest::newRow("names in other letter case and blanks") << u"высшее"_s << u" ДИПЛОМ "_s
                                                              << u"гимназия  № 1"_s << u"0,3,12"_s;
        QTest::newRow("codes") << u"1"_s << u"3"_s << u"9"_s << u"1,3,9"_s;
        QTest::newRow("no institution: the current one") << u"0"_s << u"0"_s << QString() << u"0,0,12"_s;
        // Being a number is not enough: code 2 is refused with a message that quotes the cell,
        // like the unknown names below.
        QTest::newRow("a code of an empty type entry") << u"0"_s << u"2"_s << u"5"_s << u"Типа документа «2»"_s;
        QTest::newRow("unknown level") << u"Начальное"_s << u"3"_s << u"5"_s << u"Уровня образования «Начальное»"_s;
        QTest::newRow("unknown institution") << u"0"_s << u"3"_s << u"77"_s << u"Учреждения образования «77»"_s;
    }
    void namesAndCodesOfClassifiers()
    {
        QFETCH(QString, level);
        QFETCH(QString, type);
        QFETCH(QString, school);
        QFETCH(QString, codes);
        const Classifiers c = ImportClassifiers();
        TableRows table = Table({FullHeader, FullRow(u"1"_s, u"АБ"_s, u"12345"_s)});
        table[1][Level] = level;
        table[1][DocType] = type;
        table[1][School] = school;
        const QList<ImportRow> rows = Judged(table, PlanFor(table[0]), c);
        QCOMPARE(rows.size(), 1);
        // One column holds two kinds of expectation: a text starting with a digit is the three
        // codes, as in 1,10,20, and anything else is the beginning of the refusal. front() needs a
        // non-empty text, so a new data row must give one.
        if (codes.front().isDigit()) {
            QVERIFY2(rows[0].Accepted, qPrintable(RefusalText(rows[0])));
            const QStringList f = SplitRecordTexts(rows[0].Line);
            QCOMPARE(QStringList({f[Level], f[DocType], f[School]}).join(u','), codes);
        } else {
            QVERIFY(!rows[0].Accepted);
            QVERIFY2(rows[0].Message.startsWith(codes), qPrintable(rows[0].Message));
        }
    }

    // Names capitalised as the editor does, the series upper-cased, the rest as it stands.
    void textsStoredAsTheListHoldsThem()
    {
        const Classifiers c = ImportClassifiers();
        TableRows table = Table({FullHeader, FullRow(u"01\\t01"_s, u"аб"_s, u"0012345"_s)});
        // Just the first letter ends up large: the part after the hyphen becomes small too, giving
        // Иванов-петров.
        table[1][F] = u"иВАНОВ-ПЕТРОВ"_s;
        table[1][Pasp] = u"Не установлен"_s;
        table[1][Spec] = u"экономика  и право"_s;
        table[1][Create] = u"2004-06-20"_s;
        table[1][Num] = u" 0012345\u00A0"_s; // blanks around a cell, as spreadsheets keep them
        const QList<ImportRow> rows = Judged(table, PlanFor(table[0]), c);
        QVERIFY2(rows[0].Accepted, qPrintable(RefusalText(rows[0])));
        const QStringList f = SplitRecordTexts(rows[0].Line);
        // The literal is one backslash and the letter t. Had the plan asked for escapes to be
        // undone, a tab would stand here.
        QCOMPARE(f[RegNum], u"01\\t01"_s); // a list of the institution's own: its backslashes are text
        QCOMPARE(f[F], u"Иванов-петров"_s);
        QCOMPARE(f[I], u"Иван"_s);
        QCOMPARE(f[Ser], u"АБ"_s);
        // The no-break space is stripped like the plain one, and the two leading zeros stay
        // because the number is kept as text.
        QCOMPARE(f[Num], u"0012345"_s);
        QCOMPARE(f[Pasp], u"-"_s);
        QCOMPARE(f[Spec], u"экономика  и право"_s);
        QCOMPARE(f[Create], u"20.06.2004"_s);
    }

    // A row is refused with the editor's message, against the document and the rest of the list.
    void refusedRowsNamed_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("refusal");
        // Seven digits are given, but leading zeros do not count towards the length: 1234 is too
        // short, while 0012345 in the test above leaves five digits and passes.
        QTest::newRow("number too short") << FullRow(u"5"_s, u"АБ"_s, u"0001234"_s)
                                          << u"Строка 2 списка (рег. номер 5): Номер документа об образовании: "
                                             "Номер документа слишком короткий!"_s;
        QTest::newRow("in the document already, zeros aside")
            << FullRow(u"6"_s, u"ДД"_s, u"0055555"_s)
            << u"Строка 2 списка (рег. номер 6): Номер документа об образовании: Документ такого типа с таким "
               "номером и серией уже присутствует в списке"_s;
        // The bar in the searched text limits the change to one cell: иванов and иванович contain
        // иван but not "иван|". The emoji takes two UTF-16 units, yet the message must name it
        // once, as U+1F600.
        QTest::newRow("a character Windows-1251 has not")
            << FullRow(u"7"_s, u"АБ"_s, u"12345"_s).replace(u"иван|"_s, u"Иван 😀|"_s)
            << u"Строка 2 списка (рег. номер 7): Имя: Символ \"😀\" (U+1F600) нельзя сохранить в "
               "кодировке Windows-1251."_s;
        QTest::newRow("an empty field") << FullRow(u"8"_s, QString(), u"12345"_s)
                                        << u"Строка 2 списка (рег. номер 8): Серия документа: Не заполнено поле «Серия "
                                           "документа»."_s;
        QTest::newRow("years") << FullRow(u"9"_s, u"АБ"_s, u"12345"_s).replace(u"|2004|20"_s, u"|1998|20"_s)
                               << u"Строка 2 списка (рег. номер 9): Дата окончания: Дата окончания должна быть больше "
                                  "даты начала обучения "_s;
    }
    void refusedRowsNamed()
    {
        QFETCH(QString, row);
        QFETCH(QString, refusal);
        const Classifiers c = ImportClassifiers();
        const LineStore doc = LineStore::Of({Line(Fields(u"1"_s, u"3"_s, u"ДД"_s, u"55555"_s, u"12"_s))});
        // The row has table index 1 and the messages count from one, hence "Строка 2" in the
        // expected texts.
        const QList<ImportRow> rows = Judged(Table({FullHeader, row}), PlanFor(FullHeader.split(u'|')), c, doc);
        QCOMPARE(rows.size(), 1);
        QVERIFY(!rows[0].Accepted);
        QCOMPARE(RefusalText(rows[0]), refusal);
    }

    // Two rows of one document refuse each other; the other rows pass; empty rows are none.
    void rowsJudgedAgainstEachOther()
    {
        const Classifiers c = ImportClassifiers();
        // Numbers 11111 and 011111 are equal with the zeros set aside, and type and series agree,
        // so both are refused: the earlier row does not win.
        const TableRows table = Table({FullHeader, FullRow(u"1"_s, u"АБ"_s, u"11111"_s), u"||"_s,
                                       FullRow(u"2"_s, u"АБ"_s, u"011111"_s), FullRow(u"3"_s, u"АБ"_s, u"22222"_s)});
        const QList<ImportRow> rows = Judged(table, PlanFor(table[0]), c);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].Accepted, false);
        // Row is the index in the table, not among the candidates. The blank row at index 2 makes
        // no candidate but still counts, so the second candidate has 3.
        QCOMPARE(rows[1].Row, 3);
        QCOMPARE(rows[1].Accepted, false);
        QCOMPARE(rows[2].Accepted, true);
        QCOMPARE(AcceptedCount(rows), 1);
        QCOMPARE(AcceptedLines(rows), QList<QByteArray>{rows[2].Line});
    }

    // A list as a spreadsheet program saved it, in each of its forms: its seven
    // columns found by their headers, the rest given for the whole list.
    void spreadsheetListsWithFixedValues_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* n : {"graduates.xlsx", "calc.ods", "calc.xlsx", "calc-1251.csv", "calc-utf8.csv", "calc-tab.csv"})
            QTest::newRow(n) << Lists + QString::fromLatin1(n);
        QTest::newRow("UTF-16 with its mark") << Made.filePath(u"utf16.txt"_s);
        QTest::newRow("UTF-8 with its mark") << Made.filePath(u"utf8-bom.csv"_s);
    }
    void spreadsheetListsWithFixedValues()
    {
        QFETCH(QString, name);
        const Classifiers c = ImportClassifiers();
        const TableRows table = ReadTableFile(name);
        ImportPlan plan = PlanFor(table[0]);
        // Eight fields lack a column, listed in field order. The institution has none either but
        // is not reported, since it falls back to the current school; that is the 12 ending the
        // expected record.
        QCOMPARE(MissingFields(plan), QList<int>({Level, DocType, O, Stop, Ser, Spec, Spz, Kw}));
        const std::pair<Field, QString> fixed[] = {{Level, u"Высшее"_s},  {DocType, u"3"_s},    {O, u"Иванович"_s},
                                                   {Stop, u"2024"_s},     {Ser, u"дп"_s},       {Spec, u"Экономика"_s},
                                                   {Spz, u"Финансы"_s},   {Kw, u"3"_s}};
        // Fixed values are read like cells: Высшее ends as level 0 and дп as series ДП in the
        // first record.
        for (const auto& [field, value] : fixed)
            plan.Fixed[field] = value;
        QVERIFY(MissingFields(plan).isEmpty());
        const QList<ImportRow> rows = Judged(table, plan, c);
        QCOMPARE(rows.size(), 3);
        QVERIFY2(rows[0].Accepted, qPrintable(RefusalText(rows[0])));
        QCOMPARE(SplitRecordTexts(rows[0].Line),
                 QStringList({u"0101"_s, u"0"_s, u"3"_s, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"2019"_s, u"2024"_s,
                              u"28.06.2024"_s, u"ДП"_s, u"0842633"_s, u"3010203A001PB1"_s, u"Экономика"_s,
                              u"Финансы"_s, u"3"_s, u"12"_s}));
        QVERIFY(!rows[1].Accepted);
        QCOMPARE(rows[1].FieldName, u"Имя"_s);
        QVERIFY(!rows[2].Accepted); // the lone cell far right
        // Three candidates end at table index 4, so one row before it was passed over, although
        // the plan had fixed values to give it.
        QCOMPARE(rows[2].Row, 4);
    }

    // A field given by a column chosen by hand; a column taken from another field.
    void columnsChangedByHand()
    {
        ImportPlan plan = PlanFor({u"Фамилия"_s, u"Что-то"_s});
        QCOMPARE(plan.ColumnField, QList<int>({F, -1}));
        plan.SetColumn(O, 1);
        // F leaves column 0 and pushes O out of column 1, since a column fills one field and a
        // field has one column. Column 0 is then free, shown as -1.
        plan.SetColumn(F, 1);
        QCOMPARE(plan.ColumnField, QList<int>({-1, F}));
        QCOMPARE(plan.ColumnOf(O), -1);
    }

    // The refused rows as they stand under the list's header, with the reason, for correction.
    void refusedRowsWrittenForCorrection()
    {
        const Classifiers c = ImportClassifiers();
        // The register number 2;3 holds a character that can separate CSV cells, so reading it
        // back shows that such a text stays one cell.
        const TableRows table = Table({FullHeader, FullRow(u"1"_s, u"АБ"_s, u"11111"_s),
                                       FullRow(u"2;3"_s, u"АБ"_s, u"123"_s)});
        const QList<ImportRow> rows = Judged(table, PlanFor(table[0]), c);
        QTemporaryDir dir;
        const QString path = RefusedRowsPathOf(dir.filePath(u"выпуск.xlsx"_s));
        QCOMPARE(QFileInfo(path).fileName(), u"выпуск (отклоненные).csv"_s);
        WriteRefusedRows(path, table, rows);
        const TableRows back = ReadTableFile(path);
        QCOMPARE(back.size(), 2);
        QCOMPARE(back[0].mid(0, 16), table[0]);
        // The list has 16 columns, so the reason goes to index 16. value() gives an empty text for
        // an absent cell, so the comparison fails instead of the index running out of range.
        QCOMPARE(back[0].value(16), u"Причина отказа"_s);
        QCOMPARE(back[1].mid(0, 15), table[2].mid(0, 15));
        // The row's empty last cell must keep its place, or the reason would slide to index 15.
        // The text comes without the row and register number that RefusalText puts in front.
        QCOMPARE(back[1].value(16), u"Номер документа об образовании: Номер документа слишком короткий!"_s);
    }
};

QTEST_GUILESS_MAIN(TestGraduatesImport)
#include "test_graduates_import.moc"
