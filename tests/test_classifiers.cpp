/*
 * Checks the readers and writers of the classifier folder's files, the loading of a whole folder,
 * and the lookup of an institution's names over time. Most tests come in pairs: the slot ending in
 * _data fills a table, and its partner runs once per row, writes the row's bytes into a temporary
 * folder and compares what the reader gives back. Readers that take either a path or the bytes
 * themselves are run both ways and must agree, down to the text of their errors. The loading tests
 * build a folder with Folder, hand LoadClassifiers a ScriptedInteraction in place of real windows,
 * and then inspect the result, the column flags and what was shown. No test changes anything
 * another one uses, so their order does not matter.
 */
#include "classifiers/ClassifierFiles.h"
#include "core/Classifiers.h"
#include "core/SchoolPeriods.h"
#include "base/Cp1251.h"
#include "base/Parse.h"

#include "ScriptedInteraction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vedaris;

// Windows-1251 bytes of the names used below.
#define SREDNEE "\xD1\xF0\xE5\xE4\xED\xE5\xE5"  // Среднее
// These are macros and not constants because adjacent string literals join at compile time, which
// lets a name sit inside a longer literal.
#define VYSSHEE "\xC2\xFB\xF1\xF8\xE5\xE5"      // Высшее
#define BAZOVOE "\xC1\xE0\xE7\xEE\xE2\xEE\xE5"  // Базовое
// The blank after \xB9 is needed to end the hex escape: an escape swallows all hex digits that
// follow it, so a 2 directly behind it would become part of it.
#define KOLLEDZH_2 "\xCA\xEE\xEB\xEB\xE5\xE4\xE6 \xB9 2" // Колледж № 2
#define LICEY "\xCB\xE8\xF6\xE5\xE9"           // Лицей

namespace {

// A failed check in here marks the running test as failed but returns from this helper alone; the
// caller goes on to its own checks.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Without the Text flag the bytes reach the disk as given on every platform, so the CR LF
    // pairs in the tables stay as written. Truncate lets a test put new content over an earlier
    // file.
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Gives a marker text for a file that cannot be opened, so that a failed comparison shows the
// cause and the case differs from an empty file.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<cannot open>";
    return f.readAll();
}

// The message of the ClassifierFolderError `run` throws; a marker text when it
// throws nothing or something else.
template <class F>
QString FolderErrorOf(F run)
{
    // The folder error has to be tried before VedarisError; behind it, a wider base class would
    // catch it first and give the marker text. Exceptions of other kinds pass through to the test
    // framework.
    try {
        run();
    } catch (const ClassifierFolderError& e) {
        return e.message();
    } catch (const VedarisError& e) {
        // The marker keeps the original message, so a failed comparison still shows what was
        // thrown.
        return u"<VedarisError, not ClassifierFolderError> "_s + e.message();
    }
    return u"<no error>"_s;
}

// Puts the four fields into one text, such as "5|2|01.09.1995|Лицей", so that one comparison
// covers a whole entry and a failure prints it readably.
QString Entry(const TSchoolInfo& s)
{
    // Date and name go in through a single arg call. With one call for each, a name's place could
    // be mistaken for a %-number inside text already filled in.
    return u"%1|%2|%3|%4"_s.arg(s.Code).arg(s.Group).arg(FormatDate(s.ValidFrom), s.Name);
}

// Gives one character per column in column order, 1 for shown and 0 for hidden, the same form as
// the second line of the column file.
QString Flags(const ColumnVisibility& v)
{
    QString s;
    for (bool b : v)
        s += b ? u'1' : u'0';
    return s;
}

// The reverse of Flags. The text must hold at least sixteen characters, since at() does not accept
// a position past the end; a character other than 1 hides its column.
ColumnVisibility FromFlags(const QString& flags)
{
    ColumnVisibility v{};
    for (int i = 0; i < 16; ++i)
        v[i] = flags.at(i) == u'1';
    return v;
}

// A name is stored at the index its id gives, so this file reads as the list Среднее, Высшее with
// codes 0 and 1.
const QByteArray LevelsFile = "<Item id=\"0\" name=\"" SREDNEE "\"/>\r\n<Item id=\"1\" name=\"" VYSSHEE "\"/>\r\n";
const QByteArray TypesFile = "<Item id=\"0\" name=\"\xC4\xE8\xEF\xEB\xEE\xEC\"/>\r\n"; // Диплом
// The first line is a header that the reader skips. Code 17 is the one most attribute files below
// refer to; it has to be present here, or loading would tell of an unknown institution and the
// tests expecting no message would fail.
const QByteArray SchoolsFile = "header\r\n5 2 01.09.1995 " LICEY "\r\n17 4 01.09.2003 " KOLLEDZH_2 "\r\n";

// A classifier folder with the files given by base name (without the prefix).
struct Folder {
    // Removes the folder and what is in it when the Folder goes out of scope, so a Folder must
    // outlive the loading done from it.
    QTemporaryDir Dir;
    QString Path(const QString& base) const { return Dir.filePath(ClassifierPrefix + base); }
    void Put(const QString& base, const QByteArray& bytes) const { WriteBytes(Path(base), bytes); }
    // Writes the three files without which LoadClassifiers throws. The column and attribute files
    // are left to the tests, because loading goes on without them.
    void PutMandatory() const
    {
        Put(u"levels.xml"_s, LevelsFile);
        Put(u"types.xml"_s, TypesFile);
        Put(u"Schools.xml"_s, SchoolsFile);
    }
    // Builds the exact text expected for a missing file. The blank before the closing quote
    // belongs to it.
    QString MissingFileMessage(const QString& base) const
    {
        // The slash is added before the conversion so that it, too, becomes the platform's
        // separator.
        return u"Отсутствует файл \""_s + QDir::toNativeSeparators(Dir.path() + u'/') + ClassifierPrefix + base
            + u" \""_s;
    }
};

// One institution under two names: both entries share group 2, which ties code 5, valid from 1
// September 1995, to its later name with code 9, valid from 1 January 2003.
SchoolTable RenamedSchool()
{
    return SchoolTable({{5, 2, QDate(1995, 9, 1), u"Лицей"_s}, {9, 2, QDate(2003, 1, 1), u"Колледж"_s}});
}

} // namespace

class TestClassifiers : public QObject {
    Q_OBJECT
private slots:
    // ---- Level and type files -------------------------------------------------

    void itemReader_data()
    {
        QTest::addColumn<QByteArray>("file");
        // The expected list is indexed by code, with an empty text at a code that no item filled.
        QTest::addColumn<QStringList>("names");

        const QStringList twoLevels{u"Среднее"_s, u"Высшее"_s};
        // Code 3 arrives when the list holds two names, so it grows to four and index 2 stays
        // empty.
        QTest::newRow("gap in codes 0,1,3")
            << QByteArray("<Item id=\"0\" name=\"" SREDNEE "\"/>\r\n<Item id=\"1\" name=\"" VYSSHEE
                          "\"/>\r\n<Item id=\"3\" name=\"" BAZOVOE "\"/>\r\n")
            << QStringList{u"Среднее"_s, u"Высшее"_s, QString(), u"Базовое"_s};
        // Code 2 grows the list from one to three entries, leaving index 1 empty. Code 1 is then
        // below the length and is dropped, although its place is still empty: the order of the
        // items decides, not whether a place is free.
        QTest::newRow("code below length ignored: 0,2,1")
            << QByteArray("<Item id=\"0\" name=\"A\"/><Item id=\"2\" name=\"C\"/><Item id=\"1\" name=\"B\"/>")
            << QStringList{u"A"_s, QString(), u"C"_s};
        // The same rule applied to a duplicate: the first item makes the list five long, so the
        // second code 4 is below the length and changes nothing.
        QTest::newRow("repeated code: first wins")
            << QByteArray("<Item id=\"4\" name=\"first\"/>\r\n<Item id=\"4\" name=\"second\"/>\r\n")
            << QStringList{QString(), QString(), QString(), QString(), u"first"_s};
        // The name is looked for after the id within the same item. Here nothing follows the id,
        // yet the code still counts and lengthens the list to four.
        QTest::newRow("name before id: empty name at the code")
            << QByteArray("<Item id=\"0\" name=\"A\"/>\r\n<Item name=\"X\" id=\"3\"/>\r\n")
            << QStringList{u"A"_s, QString(), QString(), QString()};
        // A code of -1 is a readable number below the list's length, so it is passed over without
        // an error, unlike an id that is no number.
        QTest::newRow("negative code ignored")
            << QByteArray("<Item id=\"-1\" name=\"X\"/>\r\n<Item id=\"0\" name=\"A\"/>\r\n") << QStringList{u"A"_s};
        // No "/>" anywhere: every item must end at its closing tag.
        QTest::newRow("closing tag form")
            << QByteArray("<Item id=\"0\" name=\"" SREDNEE "\"></Item>\r\n<Item id=\"1\" name=\"" VYSSHEE "\"></Item>\r\n")
            << twoLevels;
        // The earlier of the two ends counts: a closing tag ends the item even
        // when a "/>" follows later, so the later item's name is not taken.
        QTest::newRow("closing tag before a later />")
            << QByteArray("<Item name=\"X\" id=\"2\"></Item>\r\n<Item id=\"3\" name=\"Y\"/>\r\n")
            << QStringList{QString(), QString(), QString(), u"Y"_s};
        // The enclosing element begins with the same letters as an item. Taken for one, it would
        // have no id, and the file would be refused like the "no id attribute" case further down.
        QTest::newRow("declaration, enclosing Items element, comment")
            << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Items>\r\n<!-- levels -->\r\n"
                          "  <Item id=\"0\" name=\"" SREDNEE "\"/>\r\n  <Item id=\"1\" name=\"" VYSSHEE "\"/>\r\n"
                          "</Items>\r\n")
            << twoLevels;
        // Line ends are dropped before the scan: the layout does not matter.
        QTest::newRow("whole file on one line")
            << QByteArray("<Items><Item id=\"0\" name=\"" SREDNEE "\"/><Item id=\"1\" name=\"" VYSSHEE "\"/></Items>")
            << twoLevels;
        // The blank that starts each attribute line matters: once the line ends are gone it alone
        // separates the attribute from what stands before it.
        QTest::newRow("attribute per line")
            << QByteArray("<Items>\r\n<Item\r\n id=\"0\"\r\n name=\"" SREDNEE "\"\r\n/>\r\n<Item\r\n id=\"1\"\r\n name=\"" VYSSHEE
                          "\"\r\n/>\r\n</Items>\r\n")
            << twoLevels;
        // The two halves, Сре and днее, join with nothing between them, since a line break is
        // removed and not turned into a blank.
        QTest::newRow("line break inside a name dropped")
            << QByteArray("<Item id=\"0\" name=\"\xD1\xF0\xE5\r\n\xE4\xED\xE5\xE5\"/>\r\n<Item id=\"1\" name=\"" VYSSHEE "\"/>")
            << twoLevels;
        // A file without items is no error for this reader; it gives an empty list.
        QTest::newRow("empty file") << QByteArray() << QStringList{};
    }

    // The file is read once from disk and once from its bytes. The second form is given the path
    // as well, which the error tests below expect to find in its messages.
    void itemReader()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MEKOlevels.xml"_s);
        WriteBytes(path, file);
        QCOMPARE(ReadItemFile(path), names);
        QCOMPARE(ReadItemFile(file, path), names);
    }

    void itemWithoutReadableCodeNamesFileAndLine_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line");

        const QByteArray head = "<Items>\r\n<Item id=\"0\" name=\"A\"/>\r\n";
        QTest::newRow("code not a number") << head + "<Item id=\"x\" name=\"B\"/>\r\n</Items>\r\n" << 3;
        QTest::newRow("empty code") << head + "\r\n<Item id=\"\" name=\"B\"/>\r\n" << 4;
        QTest::newRow("no id attribute") << head + "<Item name=\"B\"/>\r\n" << 3;
    }

    // Checks that the message holds the path and the line number and leaves the remaining wording
    // open, then demands the identical message from the reader that takes bytes.
    void itemWithoutReadableCodeNamesFileAndLine()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MEKOtypes.xml"_s);
        WriteBytes(path, file);
        const QString message = FolderErrorOf([&] { ReadItemFile(path); });
        QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
        QVERIFY2(message.contains(u"строка %1"_s.arg(line)), qPrintable(message));
        QCOMPARE(FolderErrorOf([&] { ReadItemFile(file, path); }), message);
    }

    // ---- Institution file ------------------------------------------------------

    void schoolReader_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("entries");

        QTest::newRow("header only") << QByteArray("<Schools>\r\n") << QStringList{};
        // A missing line end after the header must neither fail nor turn the header into an entry.
        QTest::newRow("header only, no line end") << QByteArray("<Schools>") << QStringList{};
        // The first line would be a valid entry with code 1. It is skipped for its position,
        // without a look at its content.
        QTest::newRow("header that looks like an entry is ignored")
            << QByteArray("1 1 01.01.2000 X\r\n5 2 01.09.1995 " LICEY "\r\n") << QStringList{u"5|2|01.09.1995|Лицей"_s};
        // Code 9 comes before code 5 both in the file and in the result, which shows that the
        // reader does not sort.
        QTest::newRow("empty lines skipped, file order kept")
            << QByteArray("header\r\n\r\n9 2 01.01.2003 B\r\n\r\n\r\n5 2 01.09.1995 A\r\n\r\n")
            << QStringList{u"9|2|01.01.2003|B"_s, u"5|2|01.09.1995|A"_s};
        // Three blanks separate the fields; whatever follows the third belongs to the name, so
        // "Колледж № 2" arrives whole.
        QTest::newRow("name keeps its inner blanks")
            << QByteArray("header\r\n17 4 01.09.2003 " KOLLEDZH_2 "\r\n") << QStringList{u"17|4|01.09.2003|Колледж № 2"_s};
    }

    void schoolReader()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, entries);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MEKOSchools.xml"_s);
        WriteBytes(path, file);
        // Collected into two lists so that a difference between reading from disk and reading from
        // bytes shows up as its own failure.
        QStringList got, fromBytes;
        for (const TSchoolInfo& s : ReadSchoolFile(path))
            got.append(Entry(s));
        QCOMPARE(got, entries);
        for (const TSchoolInfo& s : ReadSchoolFile(file, path))
            fromBytes.append(Entry(s));
        QCOMPARE(fromBytes, entries);
    }

    // Each row breaks one part of the form "code group dd.mm.yyyy name", with the other parts left
    // valid.
    void unreadableSchoolLineNamesFileAndLine_data()
    {
        QTest::addColumn<QByteArray>("badLine");

        // Fields are separated by exactly one blank, so the second one is not skipped over.
        QTest::newRow("two blanks") << QByteArray("17  4 01.09.2003 X");
        QTest::newRow("no blank after the date") << QByteArray("17 4 01.09.2003");
        // The shape is right but February has no 31st: the date has to exist in the calendar.
        QTest::newRow("no such date") << QByteArray("17 4 31.02.2003 X");
        QTest::newRow("date not dd.mm.yyyy") << QByteArray("17 4 2003-09-01 X");
        // The whole field must be a number; 1a is not cut down to 1.
        QTest::newRow("code not a number") << QByteArray("1a 4 01.09.2003 X");
    }

    void unreadableSchoolLineNamesFileAndLine()
    {
        QFETCH(QByteArray, badLine);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MEKOSchools.xml"_s);
        // The empty line counts: the bad line is line 4.
        const QByteArray file = "header\r\n5 2 01.09.1995 A\r\n\r\n" + badLine + "\r\n9 2 01.01.2003 B\r\n";
        WriteBytes(path, file);
        // Valid entries stand before and after the bad line, so this also shows that the reader
        // gives up on the file and does not skip the line to return the rest.
        const QString message = FolderErrorOf([&] { ReadSchoolFile(path); });
        QVERIFY2(message.contains(QDir::toNativeSeparators(path)), qPrintable(message));
        QVERIFY2(message.contains(u"строка 4"_s), qPrintable(message));
        QCOMPARE(FolderErrorOf([&] { ReadSchoolFile(file, path); }), message);
    }

    // A classifier re-saved by a text editor as UTF-8 (with or without its
    // mark) or UTF-16 would give other letters, or no items at all: it is
    // refused naming the file and the first line that shows it.
    void classifierSavedAsUnicodeIsRefused_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("encoding");

        const QByteArray bom = "\xEF\xBB\xBF";
        const QByteArray levels = u"<?xml version=\"1.0\"?>\r\n<Levels>\r\n<Item id=\"0\" name=\"Среднее\"/>\r\n</Levels>\r\n"_s.toUtf8();
        const QByteArray schools = u"header\r\n5 2 01.09.1995 Лицей\r\n"_s.toUtf8();
        const QByteArray spec = u"K1-001~Швея~-~-\r\n"_s.toUtf8();
        QTest::newRow("levels, UTF-8 with its mark") << u"levels.xml"_s << bom + levels << 1 << u"UTF-8"_s;
        QTest::newRow("levels, UTF-8") << u"levels.xml"_s << levels << 3 << u"UTF-8"_s;
        // The literal has 23 characters and a closing zero, two bytes each, which makes 48.
        // fromRawData does not copy, which is fine here because a literal lasts as long as the
        // program. The bytes are in the machine's own order, matching the FF FE mark on a
        // little-endian one.
        QTest::newRow("types, UTF-16") << u"types.xml"_s
                                       << QByteArray("\xFF\xFE") + QByteArray::fromRawData(
                                              reinterpret_cast<const char*>(u"<Item id=\"0\" name=\"A\"/>"), 48)
                                       << 1 << u"UTF-16"_s;
        // With no mark at the start, the zero byte in each character is what gives UTF-16 away.
        QTest::newRow("types, UTF-16 without its mark")
            << u"types.xml"_s << QByteArray::fromRawData(reinterpret_cast<const char*>(u"<Item id=\"0\" name=\"A\"/>"), 48)
            << 1 << u"UTF-16"_s;
        QTest::newRow("schools, UTF-8") << u"Schools.xml"_s << schools << 2 << u"UTF-8"_s;
        QTest::newRow("schools, UTF-16 big-endian") << u"Schools.xml"_s << QByteArray("\xFE\xFF\x00h\x00\r\x00\n") << 1
                                                    << u"UTF-16"_s;
        QTest::newRow("specialties, UTF-8 with its mark") << u"spec.xml"_s << bom + spec << 1 << u"UTF-8"_s;
        QTest::newRow("specialties, UTF-8 after plain lines")
            << u"spec.xml"_s << QByteArray("K1-001~A~-~-\r\n") + spec << 2 << u"UTF-8"_s;
    }

    void classifierSavedAsUnicodeIsRefused()
    {
        QFETCH(QString, base);
        QFETCH(QByteArray, file);
        QFETCH(int, line);
        QFETCH(QString, encoding);
        QTemporaryDir dir;
        const QString path = dir.filePath(ClassifierPrefix + base);
        WriteBytes(path, file);
        // Picks the reader by the file's base name and drops its result, since the error is what
        // counts. All three readers must report a wrong encoding in the same form.
        const auto read = [&](bool fromBytes) {
            if (base == u"Schools.xml"_s)
                fromBytes ? ReadSchoolFile(file, path) : ReadSchoolFile(path);
            else if (base == u"spec.xml"_s)
                fromBytes ? ReadSpecFile(file, path) : ReadSpecFile(path);
            else
                fromBytes ? ReadItemFile(file, path) : ReadItemFile(path);
        };
        const QString message = FolderErrorOf([&] { read(false); });
        // The start of the message is compared exactly, from the path to the colon after the line
        // number; for the rest it is enough that it names the encoding found and the one required.
        QVERIFY2(message.startsWith(u"Файл \"%1\", строка %2: "_s.arg(QDir::toNativeSeparators(path)).arg(line)),
                 qPrintable(message));
        QVERIFY2(message.contains(encoding) && message.contains(u"Windows-1251"_s), qPrintable(message));
        QCOMPARE(FolderErrorOf([&] { read(true); }), message);
    }

    // The counterpart of the refusal above: the UTF-8 check must not turn away proper Windows-1251
    // text.
    void windows1251TextThatIsNoUnicodeStaysReadable()
    {
        // "№", "«", "Ё" after a capital make byte pairs that UTF-8 would take;
        // with the lower-case letters around them the file is no UTF-8.
        const QByteArray file = cp1251::Encode(u"header\r\n5 2 01.09.1995 ЛИЦЕЙ «ДЁ» № 2 Гимназия\r\n"_s, QString());
        // value(0) gives a default entry when the list is empty, so a reader that found nothing
        // leads to a failed comparison and not to an access past the end.
        QCOMPARE(Entry(ReadSchoolFile(file, u"MEKOSchools.xml"_s).value(0)), u"5|2|01.09.1995|ЛИЦЕЙ «ДЁ» № 2 Гимназия"_s);
    }

    // ---- LoadClassifiers -------------------------------------------------------

    void missingMandatoryFileEndsLoading_data()
    {
        QTest::addColumn<bool>("levels");
        QTest::addColumn<bool>("types");
        QTest::addColumn<bool>("schools");
        QTest::addColumn<bool>("closingSlash");
        QTest::addColumn<QString>("missing"); // base name in the message; empty for the institution message

        // With all three files absent the level file is named, which fixes the order of the
        // checks: levels, types, then institutions.
        QTest::newRow("empty folder: levels first") << false << false << false << false << u"levels.xml"_s;
        QTest::newRow("levels only missing") << false << true << true << false << u"levels.xml"_s;
        // The folder in the message must end in one slash whether or not the caller gave it one.
        QTest::newRow("folder given with closing slash") << false << true << true << true << u"levels.xml"_s;
        QTest::newRow("types missing") << true << false << true << false << u"types.xml"_s;
        QTest::newRow("types and schools missing") << true << false << false << false << u"types.xml"_s;
        // The institution file has a message of its own that names no path; the empty text selects
        // it in the test.
        QTest::newRow("schools missing") << true << true << false << false << QString();
    }

    void missingMandatoryFileEndsLoading()
    {
        QFETCH(bool, levels);
        QFETCH(bool, types);
        QFETCH(bool, schools);
        QFETCH(bool, closingSlash);
        QFETCH(QString, missing);
        Folder folder;
        if (levels)
            folder.Put(u"levels.xml"_s, LevelsFile);
        if (types)
            folder.Put(u"types.xml"_s, TypesFile);
        if (schools)
            folder.Put(u"Schools.xml"_s, SchoolsFile);
        // A valid attributes file is present so that the absent mandatory file is what stops
        // loading, with no question of the dialog being opened.
        folder.Put(u"Attrib.xml"_s, "x\r\n17\r\ny\r\n2010\r\n");

        ScriptedInteraction ui;
        ColumnVisibility columns{};
        const QString path = folder.Dir.path() + (closingSlash ? u"/"_s : QString());
        const QString message = FolderErrorOf([&] { LoadClassifiers(path, ui, columns); });
        const QString expected = missing.isEmpty()
            ? u"Внимание! Отсутствует справочник учебных заведений! Дальнейшая работа невозможна!!"_s
            : folder.MissingFileMessage(missing);
        QCOMPARE(message, expected);
        // The error is handed to the caller by the exception alone; showing it as a message too
        // would tell the user twice.
        QCOMPARE(ui.Messages, QStringList{});
        QCOMPARE(ui.AttributesDialogShown, 0);
    }

    // A mandatory file that exists but cannot be read stops loading like a
    // missing one, and the files are taken in order: a broken level file is
    // reported even when the type file is missing too.
    void unreadableMandatoryFileEndsLoading_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("typesPresent");
        QTest::addColumn<int>("line");

        // The type file is missing as well, yet the broken level file must be the one reported,
        // because it is read before the type file is looked for.
        QTest::newRow("levels broken, types missing")
            << u"levels.xml"_s << QByteArray("<Item id=\"0\" name=\"A\"/>\r\n<Item id=\"?\" name=\"B\"/>\r\n") << false << 2;
        QTest::newRow("types broken")
            << u"types.xml"_s << QByteArray("<?xml version=\"1.0\"?>\r\n\r\n<Item id=\"one\" name=\"A\"/>\r\n") << true << 3;
        QTest::newRow("schools broken")
            << u"Schools.xml"_s << QByteArray("header\r\n5 2 01.09.1995 A\r\n5 2 1995 A\r\n") << true << 3;
    }

    void unreadableMandatoryFileEndsLoading()
    {
        QFETCH(QString, broken);
        QFETCH(QByteArray, content);
        QFETCH(bool, typesPresent);
        QFETCH(int, line);
        Folder folder;
        // A complete valid folder comes first; then one file may be removed and the broken content
        // is written over its valid version. This order matters, as PutMandatory would overwrite
        // the broken file.
        folder.PutMandatory();
        if (!typesPresent)
            QVERIFY(QFile::remove(folder.Path(u"types.xml"_s)));
        folder.Put(broken, content);
        folder.Put(u"Attrib.xml"_s, "x\r\n17\r\ny\r\n2010\r\n");

        ScriptedInteraction ui;
        ColumnVisibility columns{};
        const QString message = FolderErrorOf([&] { LoadClassifiers(folder.Dir.path(), ui, columns); });
        QVERIFY2(message.contains(QDir::toNativeSeparators(folder.Path(broken))), qPrintable(message));
        QVERIFY2(message.contains(u"строка %1"_s.arg(line)), qPrintable(message));
        QCOMPARE(ui.AttributesDialogShown, 0);
    }

    void fullFolderLoads()
    {
        Folder folder;
        folder.PutMandatory();
        // The second and the last column are hidden. Starting from all columns shown, this result
        // can come only from the file.
        folder.Put(u"Columns.xml"_s, "[x]\r\n1011111111111110\r\n");
        folder.Put(u"Attrib.xml"_s, "x\r\n17\r\ny\r\n2010\r\n");

        ScriptedInteraction ui;
        ColumnVisibility columns = AllColumnsVisible();
        const Classifiers c = LoadClassifiers(folder.Dir.path(), ui, columns);
        // The folder is passed without a closing slash and kept with one, so that PathOf can
        // append prefix and base name directly.
        QCOMPARE(c.FilesFolder, folder.Dir.path() + u'/');
        QCOMPARE(c.PathOf(u"Columns.xml"_s), folder.Path(u"Columns.xml"_s));
        QCOMPARE(c.LevelNames, (QStringList{u"Среднее"_s, u"Высшее"_s}));
        QCOMPARE(c.DocTypeNames, QStringList{u"Диплом"_s});
        QCOMPARE(c.SchoolList.size(), 2);
        QCOMPARE(Entry(c.SchoolList[1]), u"17|4|01.09.2003|Колледж № 2"_s);
        QCOMPARE(Flags(columns), u"1011111111111110"_s);
        QCOMPARE(c.CurrentSchoolCode, 17);
        QCOMPARE(c.CurrentYear, 2010);
        QCOMPARE(ui.Messages, QStringList{});
        QCOMPARE(ui.AttributesDialogShown, 0);
    }

    // A folder without a column file is normal, so the columns are simply set to shown; starting
    // with all of them hidden proves that loading sets them.
    void missingColumnsFileShowsAllColumns()
    {
        Folder folder;
        folder.PutMandatory();
        folder.Put(u"Attrib.xml"_s, "x\r\n17\r\ny\r\n2010\r\n");
        ScriptedInteraction ui;
        ColumnVisibility columns{}; // all hidden before loading
        LoadClassifiers(folder.Dir.path(), ui, columns);
        QCOMPARE(Flags(columns), QString(16, u'1'));
    }

    void missingAttribFileOpensDialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("year");

        // These are the values in force when there is no attributes file. The year differs from
        // the 2008 that an existing file without a year line gives.
        QTest::newRow("cancel keeps 1 and 2007") << false << 1 << 2007;
        QTest::newRow("OK keeps what the dialog set") << true << 17 << 2005;
    }

    void missingAttribFileOpensDialog()
    {
        QFETCH(bool, accept);
        QFETCH(int, code);
        QFETCH(int, year);
        Folder folder;
        folder.PutMandatory();
        folder.Put(u"Columns.xml"_s, "[x]\r\n0000000000000001\r\n");

        ScriptedInteraction ui;
        ColumnVisibility columns{};
        QString columnsWhenShown;
        // No list has a size of -1, so this value remaining would show that the dialog was not
        // reached.
        qsizetype schoolsWhenShown = -1;
        // The dialog captures the same columns object that LoadClassifiers fills, so it records
        // the state at the moment it opens, not the state after loading.
        ui.AttributesDialog = [&](Classifiers& c) {
            // The dialog comes last: it offers the loaded institutions, and the
            // column file has been applied already.
            schoolsWhenShown = c.SchoolList.size();
            columnsWhenShown = Flags(columns);
            if (accept) {
                c.CurrentSchoolCode = 17;
                c.CurrentYear = 2005;
            }
            return accept;
        };
        const Classifiers c = LoadClassifiers(folder.Dir.path(), ui, columns);
        QCOMPARE(ui.AttributesDialogShown, 1);
        QCOMPARE(schoolsWhenShown, 2);
        QCOMPARE(columnsWhenShown, u"0000000000000001"_s);
        QCOMPARE(c.CurrentSchoolCode, code);
        QCOMPARE(c.CurrentYear, year);
        QCOMPARE(ui.Messages, QStringList{});
        // LoadClassifiers creates no attributes file itself, not even after OK.
        QVERIFY(!QFile::exists(folder.Path(u"Attrib.xml"_s)));
    }

    void attribLineNotAnIntegerIsTold_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("badText");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("year");

        QTest::newRow("code line") << QByteArray("x\r\n1\xB9\r\ny\r\n2010\r\n") << u"1№"_s << 1 << 2010;
        // The third character is the letter O, so the line is no integer and the year becomes
        // 2008; the valid code 17 is kept.
        QTest::newRow("year line") << QByteArray("x\r\n17\r\ny\r\n20O8\r\n") << u"20O8"_s << 17 << 2008;
    }

    void attribLineNotAnIntegerIsTold()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, badText);
        QFETCH(int, code);
        QFETCH(int, year);
        Folder folder;
        folder.PutMandatory();
        folder.Put(u"Attrib.xml"_s, file);

        ScriptedInteraction ui;
        ColumnVisibility columns{};
        const Classifiers c = LoadClassifiers(folder.Dir.path(), ui, columns);
        // In the first row the fallback code 1 is not in the institution file either, yet a single
        // message is expected: the unreadable line is told and the unknown code is not reported on
        // top of it.
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages[0].contains(QDir::toNativeSeparators(folder.Path(u"Attrib.xml"_s))), qPrintable(ui.Messages[0]));
        QVERIFY2(ui.Messages[0].contains(badText), qPrintable(ui.Messages[0]));
        QCOMPARE(c.CurrentSchoolCode, code);
        QCOMPARE(c.CurrentYear, year);
        QCOMPARE(ui.AttributesDialogShown, 0);
    }

    // An institution code the classifier lacks (a file from another folder,
    // say) is told at start-up: every record added would carry it, shown as
    // "Нет в классификаторе.". The code read stays in force.
    void attribCodeNotInClassifierIsTold()
    {
        Folder folder;
        folder.PutMandatory();
        // Code 99 is a valid integer, so the reader accepts it; it is the comparison with the
        // loaded institutions, 5 and 17, that brings the message.
        folder.Put(u"Attrib.xml"_s, "x\r\n99\r\ny\r\n2010\r\n");
        ScriptedInteraction ui;
        ColumnVisibility columns{};
        const Classifiers c = LoadClassifiers(folder.Dir.path(), ui, columns);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages[0].contains(QDir::toNativeSeparators(folder.Path(u"Attrib.xml"_s))) &&
                     ui.Messages[0].contains(u"кодом 99"_s) && ui.Messages[0].contains(u"нет в классификаторе"_s),
                 qPrintable(ui.Messages[0]));
        QCOMPARE(c.CurrentSchoolCode, 99);
        QCOMPARE(c.CurrentYear, 2010);
    }

    // An attributes file that cannot be opened is told with what is taken in
    // its place, since every record added in the run carries it.
    void unopenableAttribFileTellsWhatIsTaken()
    {
        Folder folder;
        folder.PutMandatory();
        // A directory with the file's name exists but cannot be opened as a file, which produces
        // the failure without relying on access rights.
        QVERIFY(QDir(folder.Dir.path()).mkdir(ClassifierPrefix + u"Attrib.xml"_s));
        ScriptedInteraction ui;
        ColumnVisibility columns{};
        const Classifiers c = LoadClassifiers(folder.Dir.path(), ui, columns);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages[0].contains(QDir::toNativeSeparators(folder.Path(u"Attrib.xml"_s))) &&
                     ui.Messages[0].contains(u"код учреждения 1 и год 2007"_s),
                 qPrintable(ui.Messages[0]));
        QCOMPARE(c.CurrentSchoolCode, 1);
        QCOMPARE(c.CurrentYear, 2007);
        // The dialog is for a missing file. One that exists but cannot be opened leads to the
        // message and the fallback values instead.
        QCOMPARE(ui.AttributesDialogShown, 0);
    }

    // A column file that cannot be read is told and shows every column; the
    // institution and year are still read, or the records added in that run
    // would carry institution 1 without a word.
    void unopenableColumnsFileIsToldAndAttributesStillRead()
    {
        Folder folder;
        folder.PutMandatory();
        // The same directory trick, this time for the column file.
        QVERIFY(QDir(folder.Dir.path()).mkdir(ClassifierPrefix + u"Columns.xml"_s));
        folder.Put(u"Attrib.xml"_s, "x\r\n17\r\ny\r\n2010\r\n");

        ScriptedInteraction ui;
        ColumnVisibility columns{};
        const Classifiers c = LoadClassifiers(folder.Dir.path(), ui, columns);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages[0].contains(QDir::toNativeSeparators(folder.Path(u"Columns.xml"_s))), qPrintable(ui.Messages[0]));
        QCOMPARE(Flags(columns), u"1111111111111111"_s);
        QCOMPARE(ui.AttributesDialogShown, 0);
        QCOMPARE(c.CurrentSchoolCode, 17);
        QCOMPARE(c.CurrentYear, 2010);
        QCOMPARE(c.SchoolList.size(), 2);

        // Without an attributes file the dialog still opens.
        QVERIFY(QFile::remove(folder.Path(u"Attrib.xml"_s)));
        // A fresh script keeps the counts of the second load apart from those of the first. The
        // column file is still unopenable, and that must not keep the dialog from opening.
        ScriptedInteraction asked;
        LoadClassifiers(folder.Dir.path(), asked, columns);
        QCOMPARE(asked.AttributesDialogShown, 1);
    }

    // ---- Attributes file -------------------------------------------------------

    void attribFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("year");
        // The number of lines that held text which is no integer. Missing or empty lines take the
        // fallback without counting.
        QTest::addColumn<int>("problems");

        QTest::newRow("four lines") << QByteArray("<a>\r\n12\r\n<b>\r\n2010\r\n") << 12 << 2010 << 0;
        QTest::newRow("comment lines hold anything, later lines ignored")
            << QByteArray("99\r\n12\r\n1985\r\n2010\r\nrubbish\r\n") << 12 << 2010 << 0;
        QTest::newRow("two lines: year 2008") << QByteArray("<a>\r\n7\r\n") << 7 << 2008 << 0;
        QTest::newRow("empty file: 1 and 2008") << QByteArray() << 1 << 2008 << 0;
        // An empty value line is treated like a missing one: the fallback applies and no problem
        // is noted.
        QTest::newRow("empty lines: 1 and 2008") << QByteArray("<a>\r\n\r\n<b>\r\n\r\n") << 1 << 2008 << 0;
        // The earliest year accepted is 1991. A lower one is raised to it without a problem being
        // noted, while 1991 itself stays as it is.
        QTest::newRow("1985 raised to 1991") << QByteArray("<a>\r\n3\r\n<b>\r\n1985\r\n") << 3 << 1991 << 0;
        QTest::newRow("1991 stays") << QByteArray("<a>\r\n3\r\n<b>\r\n1991\r\n") << 3 << 1991 << 0;
        QTest::newRow("bare LF line ends") << QByteArray("<a>\n4\n<b>\n2009\n") << 4 << 2009 << 0;
        QTest::newRow("code not an integer") << QByteArray("<a>\r\nabc\r\n<b>\r\n2010\r\n") << 1 << 2010 << 1;
        // The trailing blank is enough to make the line unreadable: the number is not trimmed
        // first, and the year falls back to 2008.
        QTest::newRow("year not an integer") << QByteArray("<a>\r\n5\r\n<b>\r\n2010 \r\n") << 5 << 2008 << 1;
        // Both lines are judged separately, so one bad value does not hide the other. 5.0 is
        // refused and not rounded.
        QTest::newRow("both not integers") << QByteArray("<a>\r\n5.0\r\n<b>\r\nx\r\n") << 1 << 2008 << 2;
    }

    void attribFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, code);
        QFETCH(int, year);
        QFETCH(int, problems);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MEKOAttrib.xml"_s);
        WriteBytes(path, file);
        for (const SchoolAttributes& a : {ReadAttribFile(path), ReadAttribFile(file, path)}) {
            QCOMPARE(a.SchoolCode, code);
            QCOMPARE(a.Year, year);
            QCOMPARE(a.Problems.size(), problems);
        }
    }

    void writeAttribFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MEKOAttrib.xml"_s);
        // The old content is longer than what gets written, so bytes left over from it would show
        // in the comparison below.
        WriteBytes(path, QByteArray(200, 'z')); // replaced whole
        WriteAttribFile(path, 12, 2010);
        // The exact bytes are compared, captions in Windows-1251 and CR LF ends included, so a
        // change of encoding or line ends is noticed even where the reader would accept it.
        QCOMPARE(ReadBytes(path),
                 QByteArray("<\xEA\xEE\xE4 \xF3\xF7\xE5\xE1\xED\xEE\xE3\xEE \xE7\xE0\xE2\xE5\xE4\xE5\xED\xE8\xFF \xEF\xEE "
                            "\xF1\xEF\xF0\xE0\xE2\xEE\xF7\xED\xE8\xEA\xF3>\r\n" // <код учебного заведения по справочнику>
                            "12\r\n"
                            "<\xE0\xEA\xF2\xF3\xE0\xEB\xFC\xED\xE0\xFF \xE3\xEE\xE4 \xE2\xFB\xE4\xE0\xF7\xE8 "
                            "\xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xEE\xE2>\r\n" // <актуальная год выдачи документов>
                            "2010\r\n"));
        const SchoolAttributes back = ReadAttribFile(path);
        QCOMPARE(back.SchoolCode, 12);
        QCOMPARE(back.Year, 2010);
    }

    // ---- Column file -----------------------------------------------------------

    void columnsFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shown");

        const QString all(16, u'1');
        const QString none(16, u'0');
        QTest::newRow("sixteen ones") << QByteArray("[x]\r\n1111111111111111\r\n") << all;
        QTest::newRow("sixteen zeros") << QByteArray("[x]\r\n0000000000000000\r\n") << none;
        // An existing file with an empty or missing second line hides all columns, whereas a
        // missing file shows them all when a folder is loaded.
        QTest::newRow("empty second line") << QByteArray("[x]\r\n\r\n") << none;
        QTest::newRow("one line only") << QByteArray("1111111111111111\r\n") << none;
        // Columns without a character of their own are hidden, so "10" shows the first and hides
        // the other fifteen.
        QTest::newRow("short line \"10\"") << QByteArray("[x]\r\n10\r\n") << u"1000000000000000"_s;
        // Read by position, 1 x 1 blank 1 I 1 0 № followed by seven ones gives 1010101001111111:
        // what is not the digit 1 hides its column. The literal is split after \xB9 because the
        // ones would otherwise be taken into the hex escape.
        QTest::newRow("other characters hide")
            << QByteArray("[x]\r\n1x1 1I10\xB9" "1111111\r\n") << u"1010101001111111"_s;
        QTest::newRow("first line never examined")
            << QByteArray("0000000000000000\r\n0111111111111110\r\n") << u"0111111111111110"_s;
        QTest::newRow("lines after the second ignored")
            << QByteArray("[x]\r\n1100000000000000\r\n1111111111111111\r\n") << u"1100000000000000"_s;
        // Fifteen zeros and five ones: the sixteenth character shows the last column and the
        // remaining four ones have no column to act on.
        QTest::newRow("characters past sixteen ignored")
            << QByteArray("[x]\r\n00000000000000011111\r\n") << u"0000000000000001"_s;
    }

    void columnsFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MEKOColumns.xml"_s);
        WriteBytes(path, file);
        QCOMPARE(Flags(ReadColumnsFile(path)), shown);
        QCOMPARE(Flags(ReadColumnsFile(file, path)), shown);
    }

    void writeColumnsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MEKOColumns.xml"_s);
        // The same path is written three times, so each round also replaces an existing file. The
        // first pattern shows just the outermost columns, which would expose an end being cut off.
        for (const QString& flags : {u"1000000000000001"_s, QString(16, u'0'), QString(16, u'1')}) {
            WriteColumnsFile(path, FromFlags(flags));
            QCOMPARE(ReadBytes(path), "[\xC2\xE8\xE4\xE8\xEC\xEE\xF1\xF2\xFC \xF1\xF2\xEE\xEB\xE1\xF6\xEE\xE2]\r\n" // [Видимость столбцов]
                                          + flags.toLatin1() + "\r\n");
            QCOMPARE(Flags(ReadColumnsFile(path)), flags);
        }
    }

    // ---- Specialty file --------------------------------------------------------

    void specialtyFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("rows"); // code|name|qualifications|grades

        QTest::newRow("one specialty")
            << QByteArray("K1-003~\xD8\xE2\xE5\xFF~\xD8\xE2\xE5\xFF; \xE7\xE0\xEA\xF0\xEE\xE9\xF9\xE8\xEA~2-4\r\n") // Швея, Швея; закройщик
            << QStringList{u"K1-003|Швея|Швея; закройщик|2-4"_s};
        // Two ~ in a row enclose an empty field, which stays in its place so that 5 is still read
        // as the grades.
        QTest::newRow("rows in file order, empty fields kept")
            << QByteArray("2-36 01 01~A~-~-\r\nK1-004~B~~5\r\n")
            << QStringList{u"2-36 01 01|A|-|-"_s, u"K1-004|B||5"_s};
        // Three separators are enough to split a row; a later ~ is ordinary text, and the grades
        // become "3-4~x~".
        QTest::newRow("fourth field is everything after the third ~")
            << QByteArray("K1-005~A~B~3-4~x~\r\n") << QStringList{u"K1-005|A|B|3-4~x~"_s};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
    }

    void specialtyFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, rows);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"MEKOspec.xml"_s);
        WriteBytes(path, file);
        QStringList got, fromBytes;
        for (const SpecRow& r : ReadSpecFile(path))
            got.append(QStringList{r.Code, r.Name, r.Qualifications, r.Grades}.join(u'|'));
        QCOMPARE(got, rows);
        for (const SpecRow& r : ReadSpecFile(file, path))
            fromBytes.append(QStringList{r.Code, r.Name, r.Qualifications, r.Grades}.join(u'|'));
        QCOMPARE(fromBytes, rows);
    }

    void expandGrades_data()
    {
        QTest::addColumn<QString>("grades");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("choices");

        const QStringList none{u"-"_s};
        // The range is written out with both bounds included.
        QTest::newRow("2-4") << u"2-4"_s << true << QStringList{u"2"_s, u"3"_s, u"4"_s};
        // Bounds in falling order are swapped, giving the same rising list as 2-4.
        QTest::newRow("4-2") << u"4-2"_s << true << QStringList{u"2"_s, u"3"_s, u"4"_s};
        QTest::newRow("single 5") << u"5"_s << true << QStringList{u"5"_s};
        QTest::newRow("3-3") << u"3-3"_s << true << QStringList{u"3"_s};
        QTest::newRow("-") << u"-"_s << true << none;
        // A range of nothing but zero offers "-" as its one choice and not the grade 0; the same
        // holds for "-" and 0-0.
        QTest::newRow("0") << u"0"_s << true << none;
        QTest::newRow("0-0") << u"0-0"_s << true << none;
        // The unreadable bound counts as 0, so the range is 3 to 0, swapped to run from 0 to 3.
        // Here 0 is part of a longer range and stays a choice.
        QTest::newRow("3-x: bad bound is 0") << u"3-x"_s << true << QStringList{u"0"_s, u"1"_s, u"2"_s, u"3"_s};
        QTest::newRow("-2: missing bound is 0") << u"-2"_s << true << QStringList{u"0"_s, u"1"_s, u"2"_s};
        // Without a dash there is no second bound to build a range from, so text that is no number
        // gives no result at all.
        QTest::newRow("abc") << u"abc"_s << false << QStringList{};
        QTest::newRow("empty") << QString() << false << QStringList{};
        QTest::newRow("0-150 out of range") << u"0-150"_s << false << QStringList{};
    }

    void expandGrades()
    {
        QFETCH(QString, grades);
        QFETCH(bool, valid);
        QFETCH(QStringList, choices);
        const std::optional<QStringList> got = ExpandGrades(grades);
        // This comparison leaves the test when it fails, so the value below is read only where
        // there is one.
        QCOMPARE(got.has_value(), valid);
        if (valid)
            QCOMPARE(*got, choices);
    }

    // ---- Institution names over time -------------------------------------------

    void schoolPeriod_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("until");
        QTest::addColumn<QString>("name");

        // A name lasts until the next one in its group begins: code 5 ends on 1 January 2003, the
        // date from which code 9 is valid.
        QTest::newRow("renamed name") << 5 << true << QDate(1995, 9, 1) << QDate(2003, 1, 1) << u"Лицей"_s;
        // No later name follows in the group, so the period runs to 1 January 2100 as its open
        // end.
        QTest::newRow("last name") << 9 << true << QDate(2003, 1, 1) << QDate(2100, 1, 1) << u"Колледж"_s;
        // An unknown code gives no period, but the name lookup still returns a fixed text that can
        // be displayed.
        QTest::newRow("unknown code") << 7 << false << QDate() << QDate() << u"Нет в классификаторе."_s;
    }

    void schoolPeriod()
    {
        QFETCH(int, code);
        QFETCH(bool, known);
        QFETCH(QDate, from);
        QFETCH(QDate, until);
        QFETCH(QString, name);
        const SchoolTable schools = RenamedSchool();
        const std::optional<SchoolPeriod> period = GetSchoolPeriod(schools, code);
        // A mismatch ends the test here, so the period is not accessed when it is empty.
        QCOMPARE(period.has_value(), known);
        if (known) {
            QCOMPARE(period->From, from);
            QCOMPARE(period->Until, until);
        }
        QCOMPARE(SchoolNameOf(schools, code), name);
    }

    void schoolCodeAtDate_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<int>("result");

        // The boundary day belongs to the old name, although code 9 is valid from that very date;
        // the new code applies from 2 January 2003.
        QTest::newRow("on the renaming day the old name") << 5 << QDate(2003, 1, 1) << 5;
        QTest::newRow("day after the renaming") << 5 << QDate(2003, 1, 2) << 9;
        // The code given serves to find the institution and need not be the one valid at the date:
        // 1 June 2000 lies between September 1995 and January 2003, so 9 becomes 5.
        QTest::newRow("later name re-coded back") << 9 << QDate(2000, 6, 1) << 5;
        // The date precedes the group's first name of 1 September 1995, so no code fits and -1 is
        // returned, the same answer as for an unknown code.
        QTest::newRow("before the first name") << 9 << QDate(1990, 1, 1) << -1;
        QTest::newRow("unknown code") << 7 << QDate(2005, 1, 1) << -1;
    }

    void schoolCodeAtDate()
    {
        QFETCH(int, code);
        QFETCH(QDate, date);
        QFETCH(int, result);
        QCOMPARE(SchoolCodeAtDate(RenamedSchool(), code, date), result);
    }
};

// Starts the tests without a graphical application, which is enough because ScriptedInteraction
// opens no windows. The moc output has to be included after the class, as the class with Q_OBJECT
// is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestClassifiers)
#include "test_classifiers.moc"

using namespace Qt::StringLiterals;
