/*
 * Tests a list of specialties from end to end: reading a reference workbook into sheet rows,
 * deriving choices and qualifications from them, editing and merging rows, and loading and saving
 * the stored file. Workbooks are read by a separate helper program, and the list takes the
 * resulting sheet through SetReference. Most list tests build their rows by writing a temporary
 * file and loading it, so they also pass through the loading rules. The helper setting is shared
 * by the whole process: initTestCase sets it before the first test, and a test that changes it has
 * to put it back.
 */
#include "classifiers/SpecialtyList.h"
#include "classifiers/SpecialtySpreadsheet.h"
#include "base/VedarisError.h"

#include "Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// VEDARIS_TEST_DATA has to expand to a string literal, because it is joined to the literal beside
// it at compile time.
const QString Reference = QStringLiteral(VEDARIS_TEST_DATA "/spec/reference.xls");

// Reads the workbook again on every call, through whichever helper is set at that moment, so it
// works only after initTestCase has run.
SpecList WithReference()
{
    SpecList list;
    list.SetReference(ReadSpecSpreadsheet(Reference));
    return list;
}

// A list of rows "code|name|qualifications|grades", a leading "*" marks the row.
SpecList ListOf(const QStringList& rows)
{
    // Going through a file means the rows get the loader's treatment: an empty field arrives as
    // "-", so a test that needs a truly empty field must set it afterwards with SetField. The
    // folder is removed when this function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"MEKOspec.xml"_s);
    QByteArray bytes;
    for (const QString& r : rows)
        bytes += W(QString(r).remove(0, r.startsWith(u'*') ? 1 : 0).replace(u'|', u'~')) + "\r\n";
    WriteAll(path, bytes);
    SpecList list;
    list.LoadTempData(path);
    // The file has no place for a mark, so marks are set after loading. Using the same index for
    // both lists holds only while no row is an empty string, since empty lines are not loaded as
    // rows.
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (rows[i].startsWith(u'*'))
            list.ToggleMark(i);
    return list;
}

// Gives a row in the same "code|name|qualifications|grades" form that ListOf takes, so input and
// expectation can be compared by eye. The mark is left out; a test that cares about it must check
// it separately.
QString RowText(const SpecEntry& r)
{
    return QStringList{r.Code, r.Name, r.Qualifications, r.Grades}.join(u'|');
}

QStringList RowTexts(const SpecList& list)
{
    QStringList out;
    for (const SpecEntry& r : list.Rows())
        out.append(RowText(r));
    return out;
}

} // namespace

// Qt Test runs the private slots in turn and calls a slot named like a test plus "_data" first, to
// fill the table whose rows QFETCH then reads. A column's name and type must therefore match in
// both functions.
class TestSpecList : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test. The second value is the time limit for the
    // helper, generous here and cut down where a hanging helper is tested.
    void initTestCase() { SetSpreadsheetReader({QStringLiteral(VEDARIS_XLS_READER), 30000}); }

    // --- the reference spreadsheet ---------------------------------------

    void spreadsheetGivesFirstSheetCellsAsText()
    {
        // The count covers the header row too, so 13 is the header plus twelve rows below it. The
        // lambda takes row numbers from 1, as a spreadsheet shows them.
        const SpecSheet sheet = ReadSpecSpreadsheet(Reference);
        QCOMPARE(sheet.SpecRowCount, 13);
        QCOMPARE(sheet.SpecTable.size(), 13);
        auto row = [&](int n) {
            const SpecSheetRow& r = sheet.SpecTable[n - 1];
            return QStringList{r.Code, r.Name, r.Qualification};
        };
        QCOMPARE(row(1), (QStringList{u"Код"_s, u"Наименование специальности"_s, u"Квалификация"_s}));
        QCOMPARE(row(4)[2], QString());
        // Numeric cells must come out as plain text, 360101 without a fraction and 4.5 with its
        // point, because codes are compared as strings later.
        QCOMPARE(row(10), (QStringList{u"360101"_s, u"Числовой код"_s, u"4.5"_s}));
        // The reader gives the cells as they are; the list makes them storable.
        QCOMPARE(row(11)[1], u"Программное обеспечение\nинформационных технологий"_s);
        QCOMPARE(row(13)[2], u"Не предлагается"_s);
    }

    void spreadsheetThatCannotBeReadIsOneError_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not a workbook") << QByteArray("Код;Название\r\n2-36 01 01;Технология\r\n");
        // The first 700 bytes keep the genuine start of a workbook, so this case gets further than
        // the text file above before the data runs out.
        QTest::newRow("cut short") << ReadAll(Reference).left(700);
    }
    void spreadsheetThatCannotBeReadIsOneError()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MEKOspec.xls"_s);
        // Writing nothing for the empty row leaves the path without a file, which is the "missing"
        // case.
        if (!bytes.isEmpty())
            WriteAll(path, bytes);
        const QString message = ErrorOf([&] { ReadSpecSpreadsheet(path); });
        QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
    }

    // Damaged workbooks that crash, overrun or exhaust the spreadsheet library
    // when read in the program's own process: each is one message naming the
    // file, and this process goes on.
    void damagedWorkbookIsOneMessage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says"); // empty: any message naming the file, or a sheet
        QTest::newRow("library crashes") << u"xls-freexl-segv.xls"_s << u"аварийно"_s;
        QTest::newRow("millions of rows") << u"xls-huge-dimension-badalloc.xls"_s << u"65536"_s;
        QTest::newRow("heap overflow") << u"xls-freexl-heap-overflow.xls"_s << QString();
        QTest::newRow("stack over-read") << u"xls-freexl-iconv-stack.xls"_s << QString();
        QTest::newRow("leaking") << u"xls-freexl-leak-10MB.xls"_s << QString();
    }
    void damagedWorkbookIsOneMessage()
    {
        QFETCH(QString, name);
        QFETCH(QString, says);
        const QString path = QStringLiteral(VEDARIS_TEST_DATA "/hostile/") + name;
        // ErrorOf would not do here, because for some files a returned sheet is also acceptable.
        // With an empty "says" either outcome passes, as long as the sheet stays within
        // MaxSheetRows or the message names the file; with text in "says" only an error holding
        // that text passes.
        try {
            const SpecSheet sheet = ReadSpecSpreadsheet(path);
            QVERIFY2(says.isEmpty(), "a sheet came back from a file that cannot be read");
            QVERIFY(sheet.SpecTable.size() <= qsizetype(MaxSheetRows));
        } catch (const VedarisError& e) {
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
            // Every string contains the empty string, so this check passes by itself for the rows
            // that ask for no particular wording.
            QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        }
    }

    // A helper that hangs, crashes, is missing or answers nonsense.
    void helperThatFailsIsOneMessage_data()
    {
        QTest::addColumn<QByteArray>("script"); // empty: no helper at all
        QTest::addColumn<QString>("says");
        // "exec" makes the shell turn into sleep, so the process that was started is itself the
        // one that hangs, with no child left behind it.
        QTest::newRow("hangs") << QByteArray("exec sleep 30\n") << u"не закончилось за"_s;
        // "$$" is the shell's own process number, so the helper dies from a signal instead of
        // returning an exit code, unlike the "exit 3" row.
        QTest::newRow("crashes") << QByteArray("kill -SEGV $$\n") << u"аварийно"_s;
        QTest::newRow("missing") << QByteArray() << u"не запускается программа чтения книг"_s;
        QTest::newRow("nonsense") << QByteArray("echo VXLS1; echo garbage\n") << u"неполные данные"_s;
        QTest::newRow("silent failure") << QByteArray("exit 3\n") << u"с кодом 3"_s;
    }
    void helperThatFailsIsOneMessage()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, says);
        QTemporaryDir dir;
        const QString helper = dir.filePath(u"vedaris-xls"_s);
        if (!script.isEmpty()) {
            WriteAll(helper, "#!/bin/sh\n" + script);
            // The script must be executable to be started at all; without this the rows with a
            // script would end up like the "missing" one.
            QFile(helper).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        // The limit of 700 is far below the 30 seconds the hanging script sleeps, so that row
        // fails by timeout and the test stays quick.
        SetSpreadsheetReader({helper, 700});
        const QString message = ErrorOf([&] { ReadSpecSpreadsheet(Reference); });
        // The working helper is put back before the checks, because a failing QVERIFY2 returns
        // from the function at once and would leave every later test with the broken one.
        SetSpreadsheetReader({QStringLiteral(VEDARIS_XLS_READER), 30000});
        QVERIFY2(message.contains(QDir::toNativeSeparators(Reference)), qPrintable(message));
        QVERIFY2(message.contains(says), qPrintable(message));
    }

    // Packs a small sheet, checks that it comes back intact, and then unpacks every shorter
    // beginning of the same bytes. The loop starts at zero bytes and stops one short of the full
    // length, so each cut lacks at least the last byte and must be refused.
    void packedSheetCutShortIsRefused()
    {
        SpecSheet sheet;
        sheet.SpecRowCount = 2;
        sheet.SpecTable = {{u"2-36 01 01"_s, u"Технология"_s, u"Техник"_s}, {u"1"_s, QString(), u"К"_s}};
        const QByteArray packed = PackSpecSheet(sheet);
        const SpecSheet back = UnpackSpecSheet(packed, Reference);
        QCOMPARE(back.SpecRowCount, 2);
        QCOMPARE(back.SpecTable[0].Name, u"Технология"_s);
        QCOMPARE(back.SpecTable[1].Qualification, u"К"_s);
        for (qsizetype cut = 0; cut < packed.size(); ++cut)
            QVERIFY2(ErrorOf([&] { UnpackSpecSheet(packed.left(cut), Reference); }).contains(u"неполные данные"_s),
                     qPrintable(QString::number(cut)));
    }

    // The last used row offers nothing, so a sheet of n rows gives n - 1 choices: five rows give
    // four. A sheet with a single row is the exception, and that row is used.
    void lastUsedRowIsNeverConsulted_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("consulted");
        QTest::newRow("empty sheet") << 0 << 0;
        QTest::newRow("one row is used") << 1 << 1;
        QTest::newRow("two rows") << 2 << 1;
        QTest::newRow("five rows") << 5 << 4;
    }
    void lastUsedRowIsNeverConsulted()
    {
        QFETCH(int, rowCount);
        QFETCH(int, consulted);
        SpecSheet sheet;
        sheet.SpecRowCount = rowCount;
        // Each code, such as "2-00 00 01", is exactly ten characters long and differs in the last
        // one, so no two rows share a key and the number of choices equals the number of rows
        // consulted.
        for (int i = 1; i <= rowCount; ++i)
            sheet.SpecTable.append({u"2-00 00 0"_s + QString::number(i), u"Ряд "_s + QString::number(i), u"К"_s});
        SpecList list;
        list.SetReference(sheet);
        QCOMPARE(list.Choices().size(), consulted);
    }

    // One item per key in sheet order, named by the key's first row; the
    // header row is a choice; a code shorter than ten characters is its own
    // key; line breaks in a cell become blanks; the last row offers nothing.
    void choiceListFromTheSheet()
    {
        const SpecList list = WithReference();
        QStringList texts;
        for (const SpecChoice& c : list.Choices())
            texts.append(c.Text());
        QCOMPARE(texts, (QStringList{
                            u"Код      | Наименование специальности"_s,
                            u"2-36 01 01      | Технология обработки материалов на станках"_s,
                            u"3-50 01 51      | Швейное производство"_s,
                            u"05.02.07      | Технология и оборудование механической обработки"_s,
                            u"360101      | Числовой код"_s,
                            u"2-40 01 01      | Программное обеспечение информационных технологий"_s,
                            u"1-25 01 75      | Экономика и управление на предприятии"_s,
                        }));
        // The key is the first ten characters, so the 13-character code is looked up as "2-36 01
        // 01". It is at index 1 because the header row takes index 0.
        QCOMPARE(list.ChoiceOfCode(u"2-36 01 01-02"), 1);
        QCOMPARE(list.ChoiceOfCode(u"05.02.07"), 3);
        // A code that no choice has gives -1, which callers must test before using the result as
        // an index.
        QCOMPARE(list.ChoiceOfCode(u"K1-001"), -1);
    }

    // A specialty whose code and name cells are merged over its qualification
    // rows (as Excel and LibreOffice keep them: the value in the first row,
    // the rows below empty) offers every one of those qualifications. A row
    // after a blank one belongs to no specialty. Blanks about a code, which
    // the sheet does not show, are no part of its key.
    void codeCellsReadAsTheSheetShowsThem()
    {
        SpecSheet sheet;
        // The fully blank fourth row ends the first specialty, so "Ничья" is offered nowhere. A
        // row with an empty code still continues its specialty when its name cell is filled, as
        // "Наладчик" shows. The two spellings of 1-25 01 75 share one key once the blanks are
        // trimmed, and 9-99 99 99 is absent from the keys because it is the last row.
        sheet.SpecTable = {
            {u"3-50 01 51"_s, u"Швейное производство"_s, u"Швея"_s},
            {QString(), QString(), u"Закройщик"_s},
            {QString(), QString(), u"Портной"_s},
            {QString(), QString(), QString()},
            {QString(), QString(), u"Ничья"_s},
            {u"2-36 01 01"_s, u"Технология"_s, QString()},
            {QString(), u"Технология (наладка)"_s, u"Наладчик"_s},
            {u" 1-25 01 75 "_s, u"Экономика"_s, u"Экономист"_s},
            {u"1-25 01 75"_s, u"Экономика"_s, u"Экономист-менеджер"_s},
            {u"\t9-99 99 99"_s, u"Последняя"_s, u"Не предлагается"_s},
        };
        // A sheet built by hand must carry its own row count; the reader gives one equal to the
        // table size, as the reference sheet's 13 and 13 show.
        sheet.SpecRowCount = int(sheet.SpecTable.size());
        SpecList list;
        list.SetReference(sheet);
        QStringList keys;
        for (const SpecChoice& c : list.Choices())
            keys.append(c.Key);
        QCOMPARE(keys, (QStringList{u"3-50 01 51"_s, u"2-36 01 01"_s, u"1-25 01 75"_s}));
        QCOMPARE(list.QualificationsOf(u"1-25 01 75"_s), (QStringList{u"Экономист"_s, u"Экономист-менеджер"_s}));
        QCOMPARE(list.QualificationsOf(u"3-50 01 51"_s), (QStringList{u"Швея"_s, u"Закройщик"_s, u"Портной"_s}));
        // The specialty's first row has an empty qualification cell, which is skipped and not
        // offered as an empty item.
        QCOMPARE(list.QualificationsOf(u"2-36 01 01"_s), QStringList{u"Наладчик"_s});
        // Rows with an empty code exist in this sheet, so an empty key must not match them and
        // bring up "Ничья".
        QCOMPARE(list.QualificationsOf(QString()), QStringList());
    }

    // --- picking ---------------------------------------------------------

    void pickingASpecialty_data()
    {
        // With no qualification the dash is offered and taken, and with exactly one that one is
        // taken, so the index is 0 and the row is filled. With several nothing is preselected: the
        // index is -1 and the row's field stays empty until the user picks.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("rowQualifications");
        QTest::newRow("none: the dash") << u"1-25 01 75"_s << QStringList{u"-"_s} << 0 << u"-"_s;
        QTest::newRow("one, a number") << u"360101"_s << QStringList{u"4.5"_s} << 0 << u"4.5"_s;
        QTest::newRow("several, 13-character codes, empty cell skipped")
            << u"2-36 01 01"_s << QStringList{u"Техник-технолог"_s, u"Техник-механик"_s} << -1 << QString();
        QTest::newRow("several, not the last row")
            << u"3-50 01 51"_s << QStringList{u"Швея"_s, u"Закройщик"_s, u"Портной"_s} << -1 << QString();
        QTest::newRow("8-character code")
            << u"05.02.07"_s << QStringList{u"Исследователь"_s, u"Преподаватель-исследователь"_s} << -1
            << QString();
        QTest::newRow("unstorable characters became blanks")
            << u"2-40 01 01"_s << QStringList{u"Техник программист "_s} << 0 << u"Техник программист "_s;
    }
    void pickingASpecialty()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, offered);
        QFETCH(int, selected);
        QFETCH(QString, rowQualifications);
        SpecList list = WithReference();
        const qsizetype choice = list.ChoiceOfCode(key);
        // Stops the test here if the key is unknown, since -1 would otherwise be used as an index
        // into Choices() below.
        QVERIFY(choice >= 0);

        const QualificationChoices got = list.AddChoice(choice);
        QCOMPARE(got.Items, offered);
        QCOMPARE(got.Selected, selected);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0].Code, key);
        // A picked name is stored with a blank in front; savingLines shows that the blank is gone
        // from the written file.
        QCOMPARE(list[0].Name, u' ' + list.Choices()[choice].Name);
        QCOMPARE(list[0].Qualifications, rowQualifications);
        // The grade starts out empty, not as "-", and SaveProblem reports an empty grade, so a
        // picked row cannot be stored until the user fills it in.
        QCOMPARE(list[0].Grades, QString());

        // Picking the same specialty again adds another row.
        list.AddChoice(choice);
        QCOMPARE(list.size(), 2);
        // A row of the specialty, whatever its code's length past the key, is offered the same.
        const QualificationChoices again = list.QualificationChoicesOfRow(1);
        QCOMPARE(again.Items, offered);
        QCOMPARE(again.Selected, selected);
    }

    // An own row gets a K1 code, which no choice of the reference sheet has, so it falls back to
    // the single dash even though a sheet is loaded.
    void ownRowsAreOfferedNoQualification()
    {
        SpecList list = WithReference();
        list.AddOwn(u"Сварщик"_s);
        const QualificationChoices got = list.QualificationChoicesOfRow(0);
        QCOMPARE(got.Items, QStringList{u"-"_s});
        QCOMPARE(got.Selected, 0);
    }

    void pickingAQualification_data()
    {
        // A picked qualification replaces an empty field or a lone "-" and is otherwise appended
        // after "; ". Nothing checks for repeats, so "Швея" picked again gives "Швея; Швея". The
        // dash and NoChoiceText are not qualifications and leave the field alone.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QString>("after");
        QTest::newRow("into empty") << QString() << QStringList{u"Швея"_s} << u"Швея"_s;
        QTest::newRow("replaces the dash") << u"-"_s << QStringList{u"Швея"_s} << u"Швея"_s;
        QTest::newRow("two in turn") << QString() << QStringList{u"Швея"_s, u"Закройщик"_s}
                                     << u"Швея; Закройщик"_s;
        QTest::newRow("the same twice") << u"Швея"_s << QStringList{u"Швея"_s} << u"Швея; Швея"_s;
        QTest::newRow("dash changes nothing") << u"Швея"_s << QStringList{u"-"_s} << u"Швея"_s;
        QTest::newRow("no choice changes nothing") << u"Швея"_s << QStringList{NoChoiceText} << u"Швея"_s;
    }
    void pickingAQualification()
    {
        QFETCH(QString, before);
        QFETCH(QStringList, picked);
        QFETCH(QString, after);
        SpecList list = ListOf({u"3-50 01 51|Швейное производство|x|-"_s});
        // The starting value is set here and not through ListOf, because loading would turn the
        // empty one into "-" and the "into empty" case would not be tested.
        list.SetField(0, SpecField::Qualifications, before);
        for (const QString& q : picked)
            list.AddQualification(0, q);
        QCOMPARE(list[0].Qualifications, after);
        QVERIFY(!list.AddQualification(1, u"Швея"_s)); // no such row
    }

    // --- the stored file -------------------------------------------------

    void loadingLines_data()
    {
        // The first three separators close the code, name and qualifications. When there are
        // fewer, the text after the last one is still the grade, so "K1-005~5" has code K1-005 and
        // grade 5, and the fields between become "-". Separators past the third turn into blanks
        // inside the grade.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("row");
        QTest::newRow("four fields") << u"K1-003~Швея~Швея; Закройщик~2-4"_s << u"K1-003|Швея|Швея; Закройщик|2-4"_s;
        QTest::newRow("empty qualifications") << u"K1-004~Повар~~4-2"_s << u"K1-004|Повар|-|4-2"_s;
        QTest::newRow("no separator: all in the grade") << u"Повар"_s << u"-|-|-|Повар"_s;
        QTest::newRow("one separator") << u"K1-005~5"_s << u"K1-005|-|-|5"_s;
        QTest::newRow("all empty") << u"~~~"_s << u"-|-|-|-"_s;
        QTest::newRow("separators past the third") << u"a~b~c~d~e"_s << u"a|b|c|d e"_s;
        QTest::newRow("record separator") << u"K1-006~Шве\x0Fя~-~1"_s << u"K1-006|Шве я|-|1"_s;
    }
    void loadingLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, row);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MEKOspec.xml"_s);
        // Empty lines are no rows.
        WriteAll(path, "\r\n" + W(line) + "\r\n\r\n");
        SpecList list;
        list.LoadTempData(path);
        QCOMPARE(RowTexts(list), QStringList{row});
    }

    void missingFileIsAnEmptyListAnUnreadableOneAnError()
    {
        QTemporaryDir dir;
        // The list starts with a row so that the test can tell a load that clears it from one that
        // leaves the old content standing.
        SpecList list = ListOf({u"K1-001|Токарь|-|2"_s});
        list.LoadTempData(dir.filePath(u"MEKOspec.xml"_s));
        QCOMPARE(list.size(), 0);

        list = ListOf({u"K1-001|Токарь|-|2"_s});
        const QString folder = dir.filePath(u"MEKOspec.xml"_s);
        // A folder with the file's name exists but cannot be read as a file, which sets this case
        // apart from the missing one. It is made only now because the missing-file case above uses
        // the same path.
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(ErrorOf([&] { list.LoadTempData(folder); }).contains(QDir::toNativeSeparators(folder)));
        QCOMPARE(list.size(), 0);

        // A list a text editor saved as UTF-8 would show other letters and be
        // written back so: it is refused naming its file and line.
        const QString utf8 = dir.filePath(u"utf8/MEKOspec.xml"_s);
        QVERIFY(QDir().mkpath(dir.filePath(u"utf8"_s)));
        WriteAll(utf8, "K1-001~A~-~-\r\n" + u"K1-002~Швея~-~-\r\n"_s.toUtf8());
        list = ListOf({u"K1-001|Токарь|-|2"_s});
        const QString message = ErrorOf([&] { list.LoadTempData(utf8); });
        QVERIFY2(message.startsWith(u"Файл \"%1\", строка 2: "_s.arg(QDir::toNativeSeparators(utf8))) &&
                     message.contains(u"UTF-8"_s),
                 qPrintable(message));
        QCOMPARE(list.size(), 0);
    }

    // Saving cleans and capitalises names and qualifications; code and grade
    // stay as they are; every line has exactly three separators.
    void savingLines_data()
    {
        // Only the first letter of a field stays capital, so "Швея; Закройщик" is written as
        // "Швея; закройщик". In the second row the leading blank goes, " : " shrinks to one blank
        // and "МАТЕРИАЛОВ" becomes lower case.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("line");
        QTest::newRow("stored line saved again")
            << u"K1-003|Швея|Швея; Закройщик|2-4"_s << u"K1-003~Швея~Швея; закройщик~2-4"_s;
        QTest::newRow("picked name with its blank")
            << u"2-36 01 01| Технология  обработки : МАТЕРИАЛОВ|техник-технолог|4-2"_s
            << u"2-36 01 01~Технология обработки материалов~Техник-технолог~4-2"_s;
        QTest::newRow("dashes stay") << u"K1-002|-|-|-"_s << u"K1-002~-~-~-"_s;
    }
    void savingLines()
    {
        QFETCH(QString, row);
        QFETCH(QString, line);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MEKOspec.xml"_s);
        ListOf({row}).WriteSpecFile(path);
        // Comparing raw bytes fixes the encoding and the closing line break as well as the text.
        QCOMPARE(ReadAll(path), W(line) + "\r\n");
    }

    // Editing a row drops characters the file cannot hold, so "Токарь~фрезеровщик" closes up, and
    // a grade also loses its letters: "2a-~4" becomes "2-4". BlankUnstorable instead puts one
    // blank for each such character, which is why its result ends in two blanks, for the line
    // break and for "Ә".
    void unstorableCharactersNeverReachTheFile()
    {
        SpecList list;
        list.AddOwn(u"Токарь~фрезеровщик\x0F\r\nӘ"_s);
        list.SetField(0, SpecField::Qualifications, u"Швея~\tмотористка"_s);
        list.SetField(0, SpecField::Grades, u"2a-~4"_s);
        QCOMPARE(RowText(list[0]), u"K1-001|Токарьфрезеровщик|Швеямотористка|2-4"_s);
        QCOMPARE(BlankUnstorable(u"Техник~программист\nӘ"), u"Техник программист  "_s);
        // The list has one row, so three separators in all its lines together means none slipped
        // in from the field texts.
        QCOMPARE(QStringList(list.FileLines()).join(QString()).count(u'~'), 3);
    }

    void okWithNoRowsWritesAnEmptyFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MEKOspec.xml"_s);
        // Old content is put in place first, so the test fails if saving an empty list skips the
        // write and leaves the former rows in the file.
        WriteAll(path, W(u"K1-001~Токарь~-~2\r\n"_s));
        SpecList().WriteSpecFile(path);
        QVERIFY(QFile::exists(path));
        QCOMPARE(ReadAll(path), QByteArray());
    }

    void failedWriteIsAnErrorNamingTheFile()
    {
        QTemporaryDir dir;
        // The parent folder does not exist, so the file cannot be created there.
        const QString path = dir.filePath(u"no folder/MEKOspec.xml"_s);
        const QString message = ErrorOf([&] { ListOf({u"K1-001|Токарь|-|2"_s}).WriteSpecFile(path); });
        QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
    }

    void gradesThatBlockSaving_data()
    {
        QTest::addColumn<QStringList>("grades");
        QTest::addColumn<int>("row"); // -1: the list can be stored
        QTest::addColumn<bool>("empty");
        // Both bounds must lie within 0 to 99, but their order does not matter, so "4-2" is
        // usable, and so is a lone "-".
        QTest::newRow("all usable") << QStringList{u"-"_s, u"0"_s, u"0-0"_s, u"4-2"_s, u"99"_s, u"1-6"_s}
                                    << -1 << false;
        QTest::newRow("empty") << QStringList{u"2-4"_s, QString()} << 1 << true;
        // Empty grades are looked for before ranges: row 1 is reported for its empty grade
        // although "100" in row 0 is out of range too.
        QTest::newRow("empty before a bad range") << QStringList{u"100"_s, QString()} << 1 << true;
        QTest::newRow("above 99") << QStringList{u"2-4"_s, u"1-100"_s} << 1 << false;
        // A missing bound counts as 0, so "2-" and "-3" do not block saving.
        QTest::newRow("no second bound: 0 to 2") << QStringList{u"2-"_s, u"-3"_s} << -1 << false;
        QTest::newRow("three bounds") << QStringList{u"2-4-6"_s} << 0 << false;
        QTest::newRow("not a number") << QStringList{u"Повар"_s} << 0 << false;
    }
    void gradesThatBlockSaving()
    {
        QFETCH(QStringList, grades);
        QFETCH(int, row);
        QFETCH(bool, empty);
        // Grades as the file gives them, letters and all; an empty one as the
        // grid leaves a picked row.
        QStringList rows;
        // The grades come in through the file because SetField would strip the letters from
        // "Повар" and the "not a number" case would be lost.
        for (const QString& g : grades)
            rows.append(u"K1-001|Повар|-|"_s + g);
        SpecList list = ListOf(rows);
        // Loading has turned the empty grades into "-", which is a usable value, so they are
        // emptied again here.
        for (qsizetype i = 0; i < grades.size(); ++i)
            if (grades[i].isEmpty())
                list.SetField(i, SpecField::Grades, QString());
        const auto problem = list.SaveProblem();
        // SaveProblem returns nothing when the list can be stored; that is mapped to -1 so one
        // column covers both outcomes.
        QCOMPARE(problem ? int(problem->Row) : -1, row);
        if (problem && empty)
            QCOMPARE(problem->Message, EmptyGradeMessage);
        if (problem && !empty)
            QVERIFY2(problem->Message.contains(u"от 0 до 99"_s), qPrintable(problem->Message));
    }

    // --- own codes, merging, the add prompt -----------------------------

    void ownCodeNumbering_data()
    {
        // The number is read as a value and written with at least three digits: "K1-0012" is 12,
        // so the next is "K1-013", while 999 grows to "K1-1000". Codes without a number after
        // "K1-" are passed over, and with no numbered one left counting starts at 1.
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("next");
        QTest::newRow("after K1-010") << QStringList{u"K1-009"_s, u"K1-010"_s} << u"K1-011"_s;
        QTest::newRow("no own code") << QStringList{u"2-36 01 01"_s} << u"K1-001"_s;
        QTest::newRow("empty list") << QStringList{} << u"K1-001"_s;
        QTest::newRow("not numbered is skipped") << QStringList{u"K1-ABC"_s, u"K1-002"_s} << u"K1-003"_s;
        QTest::newRow("only not numbered") << QStringList{u"K1-ABC"_s, u"K1"_s} << u"K1-001"_s;
        QTest::newRow("past three digits") << QStringList{u"K1-999"_s} << u"K1-1000"_s;
        QTest::newRow("leading zeros") << QStringList{u"K1-0012"_s} << u"K1-013"_s;
        QTest::newRow("Latin capital K only") << QStringList{u"k1-005"_s, u"К1-007"_s} << u"K1-001"_s;
    }
    void ownCodeNumbering()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, next);
        QStringList rows;
        for (const QString& c : codes)
            rows.append(c + u"|Повар|-|2"_s);
        SpecList list = ListOf(rows);
        list.AddOwn(u"Сварщик"_s);
        // A new own row goes to the end of the list, with "-" for both qualifications and grade,
        // unlike a picked specialty, whose grade starts empty.
        QCOMPARE(RowTexts(list).last(), next + u"|Сварщик|-|-"_s);
    }

    void ownSpecialtyName_data()
    {
        // An absent answer means the prompt was cancelled and yields the default NewSpecialtyName.
        // An absent result means there is no usable name, which is what a confirmed empty or blank
        // answer gives.
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::newRow("cancelled") << std::optional<QString>() << std::optional<QString>(NewSpecialtyName);
        QTest::newRow("confirmed") << std::optional<QString>(u"Сварщик"_s) << std::optional<QString>(u"Сварщик"_s);
        QTest::newRow("empty") << std::optional<QString>(QString()) << std::optional<QString>();
        QTest::newRow("blanks") << std::optional<QString>(u"  "_s) << std::optional<QString>();
        QTest::newRow("separator dropped") << std::optional<QString>(u"Свар~щик"_s)
                                           << std::optional<QString>(u"Сварщик"_s);
    }
    void ownSpecialtyName()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(std::optional<QString>, name);
        QCOMPARE(OwnSpecialtyName(answer), name);
    }

    void mergingMarkedRows_data()
    {
        // Names and qualifications are joined with "; ", but a text already contained in the
        // result is left out. "Швея" followed by "Швея-мотористка" gives both, while in the
        // reverse order "Швея" is found inside the longer word and dropped. The grade of the
        // merged row is "1-6" whatever the rows had.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("shorter name first")
            << QStringList{u"*K1-001|Швея|Швея|2-4"_s, u"*K1-002|Швея-мотористка|Швея-мотористка|3"_s}
            << QStringList{u"K1-001|Швея; Швея-мотористка|Швея; Швея-мотористка|1-6"_s};
        QTest::newRow("longer name first")
            << QStringList{u"*K1-001|Швея-мотористка|Швея-мотористка|3"_s, u"*K1-002|Швея|Швея|2-4"_s}
            << QStringList{u"K1-001|Швея-мотористка|Швея-мотористка|1-6"_s};
        // The marked rows are gone before the new code is counted, so K1-007 no longer matters and
        // K1-004 leads to K1-005. The dash of the row without qualifications is joined like any
        // other text, giving "Техник; -".
        QTest::newRow("unmarked rows stay in order, code counted over them")
            << QStringList{u"K1-004|Повар|Повар|4"_s, u"*2-36 01 01|Технология|Техник|-"_s,
                           u"2-43 01 03|Электроснабжение|Техник-электрик|-"_s, u"*K1-007|Токарь|-|2"_s}
            << QStringList{u"K1-004|Повар|Повар|4"_s, u"2-43 01 03|Электроснабжение|Техник-электрик|-"_s,
                           u"K1-005|Технология; Токарь|Техник; -|1-6"_s};
        QTest::newRow("rows without qualifications keep \"-\"")
            << QStringList{u"*K1-001|Повар|-|4"_s, u"*K1-002|Токарь|-|2"_s}
            << QStringList{u"K1-001|Повар; Токарь|-|1-6"_s};
        // With nothing marked a row is still added, with empty name and qualifications.
        QTest::newRow("no marked row")
            << QStringList{u"K1-001|Повар|Повар|4"_s}
            << QStringList{u"K1-001|Повар|Повар|4"_s, u"K1-002|||1-6"_s};
    }
    void mergingMarkedRows()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, after);
        SpecList list = ListOf(rows);
        // The return value is the index of the merged row, which is placed last.
        QCOMPARE(list.MergeMarked(), after.size() - 1);
        QCOMPARE(RowTexts(list), after);
        // RowText does not show marks, so they are checked here: neither the merged row nor the
        // remaining ones may keep one.
        for (const SpecEntry& r : list.Rows())
            QVERIFY(!r.Mark);
    }
};

// Supplies a main() that needs no display. The .moc include after it is required because a
// Q_OBJECT class defined in a .cpp file has its generated code compiled in that same file.
QTEST_GUILESS_MAIN(TestSpecList)
#include "test_specialty_list.moc"

using namespace Qt::StringLiterals;
