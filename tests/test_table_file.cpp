// Lists read as rows of text cells: the comma-separated reader with its
// encodings, separators and quoting, the workbooks read by the helper, and
// hostile or broken files, each of which is one message.
#include "base/CsvTable.h"
#include "base/TextFile.h"
#include "base/VedarisError.h"
#include "classifiers/SpecialtySpreadsheet.h"
#include "classifiers/TableFile.h"
#include "xlsreader/ZipSheet.h"

#include "Fixtures.h"

#include <QDir>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

namespace {

// The trailing slash lets a bare file name be appended, and a name may also climb out of the
// folder, as the crashing .xls case does with "../hostile/".
const QString Lists = QStringLiteral(VEDARIS_TEST_DATA "/lists/");

// Rows as "cell|cell" texts, so a table of cases reads as the sheet does.
QStringList Texts(const TableRows& rows)
{
    // An empty row and a row of one empty cell both become an empty text here, and a cell holding
    // "|" would look like two. Cases that depend on such a difference must compare the rows
    // themselves.
    QStringList out;
    for (const QStringList& row : rows)
        out.append(row.join(u'|'));
    return out;
}

QByteArray Utf16Le(const QString& text)
{
    // QStringEncoder writes no byte order mark unless asked to, so the two bytes FF FE are put in
    // front by hand.
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    return "\xFF\xFE" + QByteArray(utf16.encode(text));
}

} // namespace

class TestTableFile : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots: the workbook cases go through the helper program, so its
    // path has to be set before the first ReadTableFile.
    void initTestCase() { SetSpreadsheetReader({QStringLiteral(VEDARIS_XLS_READER), 30000}); }

    void csvCases_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<int>("encoding");
        // Encodings travel through the data table as int, and csvCases casts the parsed value the
        // same way before comparing.
        const int utf8 = int(CsvEncoding::Utf8), bom = int(CsvEncoding::Utf8Bom),
                  w1251 = int(CsvEncoding::Windows1251), utf16 = int(CsvEncoding::Utf16);
        const QString semicolon = u";"_s, comma = u","_s, tab = u"\t"_s;

        QTest::newRow("UTF-8, semicolons, CR LF")
            << u"Фамилия;Имя\r\nИванов;Иван\r\n"_s.toUtf8() << QStringList{u"Фамилия|Имя"_s, u"Иванов|Иван"_s}
            << semicolon << utf8;
        // The three mark bytes must not stick to the first header, or the first cell would no
        // longer equal "Фамилия". The mark is still reported, as Utf8Bom instead of Utf8.
        QTest::newRow("UTF-8 with its mark, commas, LF")
            << "\xEF\xBB\xBF" + u"Фамилия,Имя\nПетров,Пётр\n"_s.toUtf8()
            << QStringList{u"Фамилия|Имя"_s, u"Петров|Пётр"_s} << comma << bom;
        // The last row ends with the data and has no line break, so the reader has to close it at
        // the end of input.
        QTest::newRow("Windows-1251, tabs, no last line break")
            << W(u"Фамилия\tИмя\r\nСидоров\tЎрый"_s) << QStringList{u"Фамилия|Имя"_s, u"Сидоров|Ўрый"_s} << tab
            << w1251;
        QTest::newRow("UTF-16 of Excel's Unicode text")
            << Utf16Le(u"Фамилия\tИмя\r\nИванов\tИван\r\n"_s) << QStringList{u"Фамилия|Имя"_s, u"Иванов|Иван"_s}
            << tab << utf16;
        // Bytes below 0x80 mean the same in UTF-8 and Windows-1251, so the answer is a convention
        // that this case pins down.
        QTest::newRow("ASCII is UTF-8")
            << QByteArray("RegNum;F\r\n12;Smith\r\n") << QStringList{u"RegNum|F"_s, u"12|Smith"_s} << semicolon
            << utf8;
        // Outside quotes the first line has two commas and no semicolon. Counting the two quoted
        // semicolons as well would make it 2 to 2, and the tie would go to the semicolon.
        QTest::newRow("separators inside quotes are not counted")
            << QByteArray("\"a;b;c\",d,e\n1,2,3\n") << QStringList{u"a;b;c|d|e"_s, u"1|2|3"_s} << comma << utf8;
        QTest::newRow("a tie goes to the semicolon")
            << QByteArray("a;b,c\n") << QStringList{u"a|b,c"_s} << semicolon << utf8;
        // The "sep=," line yields no row of its own. Without it "a;b,c" would be a tie and split
        // at the semicolon, as in the case before.
        QTest::newRow("Excel's mark of the separator")
            << QByteArray("sep=,\r\na;b,c\r\n") << QStringList{u"a;b|c"_s} << comma << utf8;
        // With no separator to count at all, the semicolon is still the one reported.
        QTest::newRow("one column") << u"Фамилия\nИванов\n"_s.toUtf8() << QStringList{u"Фамилия"_s, u"Иванов"_s}
                                    << semicolon << utf8;
        // The line has three fields but gives two cells: the last one, "", is empty and is dropped
        // like other empty cells at a row's end.
        QTest::newRow("doubled quotes and separators in a quoted field")
            << u"\"Иванов, Пётр\";\"он сказал \"\"да\"\"\";\"\"\n"_s.toUtf8()
            << QStringList{u"Иванов, Пётр|он сказал \"да\""_s} << semicolon << utf8;
        QTest::newRow("line breaks inside quotes become LF")
            << QByteArray("a;b\r\n\"x\r\ny\nz\";w\r\n") << QStringList{u"a|b"_s, u"x\ny\nz|w"_s} << semicolon
            << utf8;
        QTest::newRow("text after the closing quote is kept")
            << QByteArray("\"ab\"c;d\n") << QStringList{u"abc|d"_s} << semicolon << utf8;
        // A quote opens a quoted field when it comes first in the field. If the one after "a" did
        // so, the semicolon would be swallowed and one cell would come out.
        QTest::newRow("a quote inside an unquoted field is a character")
            << QByteArray("a\"b;c\"\n") << QStringList{u"a\"b|c\""_s} << semicolon << utf8;
        // The cells stay text: read as a number, 0842633 would lose its leading zero. Two
        // semicolons outvote the one decimal comma.
        QTest::newRow("numbers keep their zeros and blanks are kept")
            << QByteArray("0842633; 007 ;1,50\n") << QStringList{u"0842633| 007 |1,50"_s} << semicolon << utf8;
        // The leading empty cell stays because it holds the column of "a"; the two after "c" go.
        // The row ";;" is then empty, and together with the blank line after it is dropped from
        // the end of the table.
        QTest::newRow("empty cells inside kept, at the ends dropped")
            << QByteArray(";a;;c;;\r\n;;\r\n\r\n") << QStringList{u"|a||c"_s} << semicolon << utf8;
        // In contrast to empty rows at the end, this one stays, so that "b" remains the third row.
        QTest::newRow("an empty line inside is an empty row")
            << QByteArray("a\n\nb\n") << QStringList{u"a"_s, QString(), u"b"_s} << semicolon << utf8;
        QTest::newRow("old Mac line ends") << QByteArray("a;b\rc;d\r") << QStringList{u"a|b"_s, u"c|d"_s}
                                           << semicolon << utf8;
        QTest::newRow("empty file") << QByteArray() << QStringList() << semicolon << utf8;
        // Nothing remains after the mark, so there are no rows, yet the encoding is still reported
        // from the mark.
        QTest::newRow("only the mark") << QByteArray("\xEF\xBB\xBF") << QStringList() << semicolon << bom;
    }
    void csvCases()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        QFETCH(QString, separator);
        QFETCH(int, encoding);
        const CsvTable table = ParseCsv(bytes, u"list.csv"_s);
        QCOMPARE(Texts(table.Rows), rows);
        QCOMPARE(QString(table.Separator), separator);
        QCOMPARE(int(table.Encoding), encoding);
    }

    void csvThatIsNoListIsOneMessage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        QTest::newRow("a quote left open") << QByteArray("a;b\n\"c;d\ne;f\n") << u"открытая в строке 2"_s;
        // A mark settles the encoding: bytes that break it are an error and are not read again as
        // Windows-1251, as unmarked ones are in csvCases.
        QTest::newRow("marked UTF-8 that is not")
            << QByteArray("\xEF\xBB\xBF") + W(u"Фамилия"_s) << u"помечен как UTF-8"_s;
        // 10 << 20 is 10,485,760 bytes, ten times the 1 MB that the quoted case below names as the
        // limit. Plain and quoted cells are both tried, so the limit has to hold for either form.
        QTest::newRow("a cell of 10 MB") << QByteArray("a;b\n1;") + QByteArray(10 << 20, 'x') << u"строка 2"_s;
        QTest::newRow("a quoted cell of 10 MB")
            << QByteArray("a;b\n\"") + QByteArray(10 << 20, 'x') + "\"\n" << u"больше 1 МБ"_s;
    }
    void csvThatIsNoListIsOneMessage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        const QString message = ErrorOf([&] { ParseCsv(bytes, u"list.csv"_s); });
        QVERIFY2(message.startsWith(u"Не удалось прочитать файл \"list.csv\""_s), qPrintable(message));
        QVERIFY2(message.contains(says), qPrintable(message));
    }

    // Lists as spreadsheet programs write them: workbooks read through the helper, text here.
    void workbookGivesItsFirstSheetAsText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("rows");
        const QString header = u"Рег.номер|Фамилия|Имя|Год поступления|Дата выдачи|Номер|Личный номер"_s;
        // One expected table serves six files, so every format must give the same text, including
        // dates as dd.MM.yyyy and a fraction with a point. The empty row and the lone cell far
        // right of the seven headers check that positions survive gaps.
        const QStringList graduates{header, u"0101|Иванов|Иван|2019|28.06.2024|0842633|3010203A001PB1"_s,
                                    u"102/24|Петрова-Водкина||2019.5|28.06.2024|0343278|1234567890123"_s,
                                    QString(), u"|||||||||край"_s};
        QTest::newRow("xlsx by openpyxl, first sheet found through the relationships")
            << u"graduates.xlsx"_s << graduates;
        QTest::newRow("the same saved by LibreOffice Calc as ods") << u"calc.ods"_s << graduates;
        QTest::newRow("and from there as xlsx") << u"calc.xlsx"_s << graduates;
        QTest::newRow("and as csv, Windows-1251 with semicolons") << u"calc-1251.csv"_s << graduates;
        QTest::newRow("and as csv, UTF-8 with commas") << u"calc-utf8.csv"_s << graduates;
        QTest::newRow("and as csv, UTF-8 with tabs") << u"calc-tab.csv"_s << graduates;
        // In the 1904 date system day 0 is 01.01.1904 and day 1 is 02.01.1904; counted from the
        // usual 1900 base, the same numbers would give dates about four years earlier. The
        // carriage return inside a cell is kept as it is.
        QTest::newRow("xlsx with inline strings, 1904 days and typed cells")
            << u"inline.xlsx"_s
            << QStringList{u"Сидоров|Пётр Ильич|две\rстроки"_s,
                           u"ИСТИНА|28.06.2024|Сидоров!|01.01.1904|02.01.1904|1e+20"_s};
        QTest::newRow("xlsx with shared strings, as Excel keeps texts")
            << u"shared.xlsx"_s << QStringList{u"Фамилия|Пётр Ильич"_s, QString(), u"|0842633|5|2.5"_s};
        // ODF collapses runs of plain blanks in its XML and writes further spaces, tabs and line
        // breaks as elements, so the double space, the tab and the line break in the cells show
        // that these are turned back into characters. The three empty rows must be kept because a
        // filled one follows.
        QTest::newRow("ods as Calc writes it")
            << u"graduates.ods"_s
            << QStringList{header, u"0101|Иванов|Иван|2019|28.06.2024|0842633|1234567"_s,
                           u"102/24|Петрова  Водкина|||2019.5|первая\nвторая\tконец"_s, QString(), QString(),
                           QString(), u"||повтор|повтор"_s};
        QTest::newRow("xls by xlwt") << u"graduates.xls"_s
                                     << QStringList{header, u"0101|Иванов||2019|28.06.2024"_s};
    }
    void workbookGivesItsFirstSheetAsText()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, rows);
        QCOMPARE(Texts(ReadTableFile(Lists + name)), rows);
        // A workbook's bytes already in memory read as its file does.
        if (name.endsWith(u".xlsx"_s) || name.endsWith(u".ods"_s))
            QCOMPARE(Texts(ReadZipWorkbookInProcess(ReadWholeFile(Lists + name), Lists + name)), rows);
    }

    // Each refused as a whole with one message naming the file; this process goes on.
    void hostileOrBrokenListIsOneMessage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says");
        QTest::newRow("zip bomb") << u"bomb.xlsx"_s << u"больше 256 МБ"_s;
        QTest::newRow("claims 4 GB unpacked") << u"huge-claimed.xlsx"_s << u"больше 256 МБ"_s;
        QTest::newRow("a cell of 10 MB") << u"cell-10MB.xlsx"_s << u"больше 1 МБ"_s;
        QTest::newRow("XML cut off") << u"bad-xml.xlsx"_s << u"оборвана"_s;
        QTest::newRow("a string that is not there") << u"bad-index.xlsx"_s << u"которой в книге нет"_s;
        QTest::newRow("a cell repeated over the whole sheet") << u"repeated.ods"_s << u"ячеек"_s;
        // ODF can state a run of spaces as a count, so a tiny file may ask for two thousand
        // million of them. The cell limit has to stop this.
        QTest::newRow("two thousand million blanks") << u"blanks.ods"_s << u"больше 1 МБ"_s;
        QTest::newRow("a text file named .xlsx") << u"not-zip.xlsx"_s << u"не является zip-архивом"_s;
        // The library's crash ends the helper process, and the caller gets an ordinary message
        // about it.
        QTest::newRow("xls whose library crashes") << u"../hostile/xls-freexl-segv.xls"_s << u"аварийно"_s;
    }
    void hostileOrBrokenListIsOneMessage()
    {
        QFETCH(QString, name);
        QFETCH(QString, says);
        const QString path = Lists + name;
        const QString message = ErrorOf([&] { ReadTableFile(path); });
        // The path in the message uses the platform's separators, so the expected start is
        // converted too. toNativeSeparators does not resolve "..", so the path of the .xls case
        // keeps it.
        QVERIFY2(message.startsWith(u"Не удалось прочитать файл \"%1\""_s.arg(QDir::toNativeSeparators(path))),
                 qPrintable(message));
        QVERIFY2(message.contains(says), qPrintable(message));
        QVERIFY2(!message.contains(u'\n'), qPrintable(message));
        // The .xls case stays out of this process, where a crash of its library would end the
        // whole test. The suffix test does not catch ".xlsx", since that name ends in "x".
        if (!name.endsWith(u".xls"_s)) {
            const QByteArray bytes = ReadWholeFile(path);
            // The overload for bytes still gets the path, because its message has to name the file
            // exactly as the overload for files does.
            QCOMPARE(ErrorOf([&] { ReadZipWorkbookInProcess(bytes, path); }),
                     ErrorOf([&] { ReadZipWorkbookInProcess(path); }));
        }
    }

    // A part's bytes come as the archive unpacks them: a text, a name or a
    // reference cut between two pieces reads as if it came whole.
    void partsReadTheSameInPiecesOfAnySize()
    {
        const QByteArray sheet = ReadAll(QStringLiteral(VEDARIS_SOURCE_DIR "/fuzz/seeds/tablexml/inline-sheet.xml"));
        const QByteArray content = ReadAll(QStringLiteral(VEDARIS_SOURCE_DIR "/fuzz/seeds/tablexml/graduates-content.xml"));
        const QByteArray shared = ReadAll(QStringLiteral(VEDARIS_SOURCE_DIR "/fuzz/seeds/tablexml/shared-strings.xml"));
        // Empty input would make the comparisons below agree without having read anything.
        QVERIFY(!sheet.isEmpty() && !content.isEmpty() && !shared.isEmpty());
        // Makes a reader that hands out at most size bytes a call, less if the caller's room or
        // the rest is smaller, and 0 at the end: 10 bytes in pieces of 3 come as 3, 3, 3, 1, 0.
        // Each reader keeps its own position but refers to the caller's array, which must outlive
        // it.
        const auto pieces = [](const QByteArray& bytes, qsizetype size) {
            return [&bytes, size, pos = qsizetype(0)](char* into, qsizetype room) mutable -> qsizetype {
                const qsizetype n = std::min({size, room, bytes.size() - pos});
                std::memcpy(into, bytes.constData() + pos, size_t(n));
                pos += n;
                return n;
            };
        };
        const QString path = u"list.xlsx"_s, part = u"part.xml"_s;
        const XlsxStyles styles;
        const TableRows sheetWhole = ParseXlsxSheet(pieces(sheet, sheet.size()), {}, styles, path, part);
        const TableRows contentWhole = ParseOdsContent(pieces(content, content.size()), path, part);
        const QStringList sharedWhole = ParseXlsxSharedStrings(pieces(shared, shared.size()), path, part);
        // Fixed expectations guard the reference results, since two runs that are wrong in the
        // same way would still compare equal.
        QCOMPARE(sharedWhole, (QStringList{u"Фамилия"_s, u"Пётр Ильич"_s, u"0842633"_s}));
        QCOMPARE(contentWhole.size(), 7);
        // A size of 1 puts a cut between any two neighbouring bytes, so multi-byte characters, tag
        // names and references are all split somewhere.
        for (const qsizetype size : {1, 2, 3, 7, 64}) {
            QCOMPARE(ParseXlsxSheet(pieces(sheet, size), {}, styles, path, part), sheetWhole);
            QCOMPARE(ParseOdsContent(pieces(content, size), path, part), contentWhole);
            QCOMPARE(ParseXlsxSharedStrings(pieces(shared, size), path, part), sharedWhole);
        }
    }

    void fileIsChosenByItsExtension()
    {
        QTemporaryDir dir;
        // The upper-case extension and the Cyrillic name are deliberate parts of the case: the
        // choice must ignore letter case.
        const QString csv = dir.filePath(u"Выпуск.CSV"_s);
        WriteAll(csv, W(u"Фамилия;Имя\r\nИванов;Иван\r\n"_s));
        QCOMPARE(Texts(ReadTableFile(csv)), (QStringList{u"Фамилия|Имя"_s, u"Иванов|Иван"_s}));

        // Workbooks saved as .xlsx or .ods and named .xls by another program.
        for (const QString& name : {u"calc.xlsx"_s, u"calc.ods"_s}) {
            // Gives names such as "calc.xlsx.xls", whose last extension is wrong for the content.
            // Both files hold the same table as graduates.xlsx, which therefore serves as the
            // expected result.
            const QString misnamed = dir.filePath(name + u".xls"_s);
            QVERIFY(QFile::copy(Lists + name, misnamed));
            QCOMPARE(ReadTableFile(misnamed), ReadTableFile(Lists + u"graduates.xlsx"_s));
        }

        // No such file exists in the folder, yet the complaint is about the extension; a missing
        // file of a known type is reported as not found.
        QVERIFY(ErrorOf([&] { ReadTableFile(dir.filePath(u"list.docx"_s)); }).contains(u"\"docx\""_s));
        QVERIFY(ErrorOf([&] { ReadTableFile(dir.filePath(u"missing.xlsx"_s)); }).contains(u"не найден"_s));
        QVERIFY(ErrorOf([&] { ReadTableFile(dir.filePath(u"missing.csv"_s)); }).contains(u"missing.csv"_s));
    }

    void packedTableCutShortIsRefused()
    {
        // Holds an empty cell between filled ones and an empty row. The rows are compared
        // directly, because Texts would hide the difference between no cells and one empty cell.
        const TableRows rows = {{u"Фамилия"_s, QString(), u"Имя"_s}, {}, {u"0842633"_s}};
        const QByteArray packed = PackTable(rows);
        QCOMPARE(UnpackTable(packed, u"x.xlsx"_s), rows);
        // Tries each proper prefix, from no bytes at all to one byte short, so a cut at the border
        // of a cell or row must be noticed as well.
        for (qsizetype cut = 0; cut < packed.size(); ++cut)
            QVERIFY(ErrorOf([&] { UnpackTable(packed.left(cut), u"x.xlsx"_s); }).contains(u"неполные данные"_s));
        // Surplus bytes are refused too: the packed data must be used up exactly.
        QVERIFY(ErrorOf([&] { UnpackTable(packed + 'x', u"x.xlsx"_s); }).contains(u"неполные данные"_s));
    }
};

// Nothing here opens a window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestTableFile)
#include "test_table_file.moc"
