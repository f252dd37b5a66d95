#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "base/Cp1251.h"
#include "base/PendingFile.h"
#include "core/Backups.h"
#include "core/DocumentFile.h"
#include "exchange/DocumentFormats.h"
#include "core/GridFill.h"
#include "core/Record.h"
#include "core/Search.h"
#include "base/VedarisError.h"
#include "core/Cleaning.h"
#include "core/GridCells.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <random>
#include <numeric>
#include <QRandomGenerator>

#include <functional>

using namespace vedaris;

namespace {

// A disk that fills up after `room` bytes, as a full disk does: writes fail
// with the system's reason, the bytes before them seem to go through.
class FillingSaveFile : public QSaveFile {
public:
    FillingSaveFile(const QString& path, qint64 room) : QSaveFile(path), Room(room) {}

protected:
    // QIODevice::write ends up here, so Room is charged before the bytes reach the real file. A
    // write larger than Room is refused whole and Room keeps its value: with 10 left, 12 bytes
    // fail, yet 8 bytes after them would still pass. setErrorString sets only the text, not the
    // error code, so the writer has to notice the -1 to know of the failure.
    qint64 writeData(const char* data, qint64 len) override
    {
        if (len > Room) {
            setErrorString(u"No space left on device"_s);
            return -1;
        }
        Room -= len;
        return QSaveFile::writeData(data, len);
    }

private:
    // Bytes that may still be written. It never goes below zero, because a longer write is refused
    // before the subtraction; at 0 a write of even one byte fails.
    qint64 Room;
};

// The lambda holds room by value, so each file opened through the returned opener starts with the
// full amount. Two files of one save do not share it, and the same opener can serve several saves.
SaveFileOpener FullDiskAfter(qint64 room)
{
    return [room](const QString& path) { return std::make_unique<FillingSaveFile>(path, room); };
}

// Gives a file the old time of its own that a copy keeps.
void AgeFile(const QString& path)
{
    QFile file(path);
    // setFileTime needs an open file, and ReadWrite opens it without truncating, where WriteOnly
    // alone would empty it. A failed QVERIFY in this helper leaves only the helper: the calling
    // test runs on, though it is marked as failed.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(8, 0)), QFileDevice::FileModificationTime));
}

// Every file and folder under `path`, hidden ones too, with the files' bytes.
QMap<QString, QByteArray> FolderContents(const QString& path)
{
    // Keyed by full path and sorted, so two snapshots compare with one ==. A file added, removed
    // or changed by a byte makes them differ, which is how the tests show that a refused command
    // left nothing behind, not even a hidden temporary.
    QMap<QString, QByteArray> contents;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        // A folder has no bytes to read, so a fixed marker stands for it. An empty folder left
        // behind therefore still shows up as a difference.
        contents.insert(entry, it.fileInfo().isDir() ? QByteArray("<folder>") : ReadAll(entry));
    }
    return contents;
}

} // namespace


// One object runs all the slots, so Dir and C are shared by them. Qt Test calls a _data slot once,
// before init has run for its first row; files written in a _data slot are therefore not there for
// the rows to rely on, and only the values put in the table carry over.
class TestDocument : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    // Tests lean on the codes in it: school 12 shows as "Гимназия № 1", 5 as "Политехнический
    // техникум", 9 as "Политехнический колледж", while 77 is not in it. Changing these entries
    // changes the expected texts in the recoding, search and cell tests.
    Classifiers C = MakeClassifiers();

    QString P(const QString& name) const { return Dir.filePath(name); }

private slots:
    // Qt Test runs this before each test function and before each row of a data-driven one, so a
    // row does not meet the files of the row before it.
    void init()
    {
        QVERIFY(FreshFolder(Dir)); // reports land in the current folder
    }

    void readSkipsHeaderAndCommentsButNoRecord()
    {
        const QByteArray record = Line(Fields(u"1"_s, u"0"_s, u"АБ"_s, u"1"_s, u"12"_s));
        // This record begins with "<" as a comment line does, but it has field separators after
        // it. It must be kept, so a leading "<" alone cannot be what marks a line as a comment.
        const QByteArray angled = Line(Fields(u"<7>"_s, u"0"_s, u"АБ"_s, u"2"_s, u"12"_s));
        // Five lines in all: header, empty line, comment and two records. Only the last two may
        // come out, in file order, and reading from a path and from bytes in memory must agree on
        // that.
        const QByteArray file = DiplomHeader() + "\r\n\r\n<comment>\r\n" + record + "\r\n" + angled + "\r\n";
        WriteAll(P(u"a.diplom"_s), file);
        OpenDocument doc;
        ReadDiplomFile(doc, P(u"a.diplom"_s));
        QCOMPARE(doc.DiplomList().ToList(), (QList<QByteArray>{record, angled}));
        OpenDocument fromBytes;
        ReadDiplomBytes(fromBytes, file);
        QCOMPARE(fromBytes.DiplomList().ToList(), (QList<QByteArray>{record, angled}));
    }

    void openTakesExtensionInAnyCase()
    {
        const QByteArray record = Line(Fields(u"1"_s, u"0"_s, u"АБ"_s, u"1"_s, u"12"_s));
        WriteAll(P(u"A.DIPLOM"_s), Document({record}));
        ScriptedInteraction ui;
        OpenDocument doc;
        // The upper-case name has to pass the extension check and also lose its extension in the
        // caption: "A.DIPLOM" shows as "A". Opening includes the fill of the list, yet exactly one
        // wait text is recorded and the document does not count as modified.
        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"A.DIPLOM"_s)));
        QCOMPARE(doc.DiplomList().size(), 1);
        QCOMPARE(WindowCaption(doc), u"Ведарис - \"A\""_s);
        QCOMPARE(RecordCountText(doc), u"Записей: 1"_s);
        QCOMPARE(ui.WaitTexts, QStringList{u"Выполняется открытие файла"_s});
        QVERIFY(!ui.WaitShown);
        QVERIFY(!doc.Modified());
    }

    void openRefusesOtherFiles()
    {
        WriteAll(P(u"a.txt"_s), "x\r\n");
        ScriptedInteraction ui;
        OpenDocument doc;
        // A file of another kind is an ordinary refusal: false and one message. A file that has
        // the right extension but cannot be read throws instead, as the next test shows.
        QVERIFY(!OpenDocumentFile(doc, C, ui, P(u"a.txt"_s)));
        QVERIFY(!doc.IsOpen());
        QCOMPARE(WindowCaption(doc), u"Ведарис"_s);
        QCOMPARE(ui.Messages.size(), 1);
    }

    void openOfMissingFileLeavesNoFileOpen()
    {
        ScriptedInteraction ui;
        OpenDocument doc;
        // The extension is accepted, so the failure comes while the file is being read. The
        // exception must not leave the wait window up or the document half open.
        QVERIFY_THROWS_EXCEPTION(VedarisError, OpenDocumentFile(doc, C, ui, P(u"missing.diplom"_s)));
        QVERIFY(!doc.IsOpen());
        QVERIFY(!ui.WaitShown);
    }

    void newThenCloseLeavesEmptyFile()
    {
        ScriptedInteraction ui;
        ui.TextAnswers = {u"Гимназия"_s};
        OpenDocument doc;
        // The answer is given without an extension and ".diplom" is added to it. The scripted
        // clerk records a question as its title and prompt joined by "|", the form the comparisons
        // here and in later tests expect.
        QVERIFY(NewDocument(doc, C, ui, Dir.path()));
        QCOMPARE(ui.Questions, QStringList{u"Создать файл|Имя нового файла"_s});
        QCOMPARE(WindowCaption(doc), u"Ведарис - \"Гимназия\""_s);
        QCOMPARE(ui.Messages, QStringList{u"Файл \""_s + QDir::toNativeSeparators(P(u"Гимназия.diplom"_s)) + u"\" создан"_s});
        CloseDocument(doc, C, ui);
        // Still one question after closing: a new document without changes is closed without
        // asking to save. The file then stays at zero bytes, without even a header line.
        QCOMPARE(ui.Questions.size(), 1);
        QVERIFY(QFile::exists(P(u"Гимназия.diplom"_s)));
        QCOMPARE(QFileInfo(P(u"Гимназия.diplom"_s)).size(), 0);
        QVERIFY(!doc.IsOpen());
        QVERIFY(!doc.ListsCreated());
    }

    void newRefuses_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("message");
        // A cancelled dialog gives no value and a confirmed empty field gives an empty string. The
        // two reach the code as different values and must end in the same message.
        QTest::newRow("cancel") << std::optional<QString>() << u"Не указано имя файла..."_s;
        QTest::newRow("empty") << std::optional<QString>(QString()) << u"Не указано имя файла..."_s;
        QTest::newRow("exists") << std::optional<QString>(u"old"_s) << u"Такой файл уже существует..."_s;
        QTest::newRow("a link to no file") << std::optional<QString>(u"dangling"_s) << u"Такой файл уже существует..."_s;
        // With a folder part the new file would land outside the folder the clerk is working in,
        // so the name is refused before anything is created.
        QTest::newRow("folder part") << std::optional<QString>(u"../x"_s)
                                     << u"Имя файла не может содержать папку и символы \\ / : * ? \" < > |"_s;
    }
    void newRefuses()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, message);
        WriteAll(P(u"old.diplom"_s), "keep");
        QFile::remove(P(u"dangling.diplom"_s));
        // QFile::exists follows links and says false for one that leads nowhere, so a check by it
        // alone would take the name for free and create the file at the link's target. The last
        // check of this test looks for exactly that file.
        QVERIFY(QFile::link(u"elsewhere.diplom"_s, P(u"dangling.diplom"_s)));
        ScriptedInteraction ui;
        ui.TextAnswers = {answer};
        OpenDocument doc;
        QVERIFY(!NewDocument(doc, C, ui, Dir.path()));
        QCOMPARE(ui.Messages, QStringList{message});
        QVERIFY(!doc.IsOpen());
        QCOMPARE(ReadAll(P(u"old.diplom"_s)), QByteArray("keep"));
        QVERIFY(!QFileInfo::exists(P(u"elsewhere.diplom"_s))); // nothing made where the link leads
    }

    // The save hashes what it writes instead of reading the file back: in
    // whatever parts the bytes come, the hash is the file's, or every next
    // save would ask whether another program changed it.
    void hashOfPartsIsTheFilesHash()
    {
        constexpr qsizetype Piece = qsizetype(1) << 20;
        // Two and a half pieces of 1 MiB, 2,621,440 bytes, so that the hash meets whole pieces and
        // a shorter last one. The generator has a fixed seed, and a failure repeats with the same
        // bytes.
        QByteArray bytes(5 * Piece / 2, Qt::Uninitialized);
        std::mt19937 random(7);
        for (char& b : bytes)
            b = char(random());
        const QString path = P(u"h.bin"_s);
        WriteAll(path, bytes);
        const auto fileHash = ReadFileState(path).Hash;
        QVERIFY(fileHash);
        QCOMPARE(ContentHash(bytes), *fileHash);
        // These are offsets to cut at, not lengths. {Piece - 1, Piece + 1} gives a middle part of
        // two bytes lying across the border of a piece, {Piece, 2 * Piece} cuts exactly on the
        // borders, and the empty list hands over everything at once.
        const QList<QList<qsizetype>> cuts = {
            {}, {1}, {Piece - 1, Piece + 1}, {Piece, 2 * Piece}, {Piece + 3, Piece + 5, 2 * Piece + 1}, {bytes.size() - 1}};
        for (const QList<qsizetype>& cut : cuts) {
            ContentHasher hash;
            qsizetype from = 0;
            for (qsizetype at : cut) {
                hash.Add(QByteArrayView(bytes).sliced(from, at - from));
                from = at;
            }
            // What lies after the last cut: the whole array for the empty list, a single byte for
            // the cut at size - 1.
            hash.Add(QByteArrayView(bytes).sliced(from));
            QCOMPARE(hash.Result(), *fileHash);
        }
        ContentHasher small; // many parts shorter than a piece
        // The 2,621,440 bytes go in as 374,492 parts, the last of them only 3 bytes long, which is
        // why the length is bounded by what is left. No part fills a piece, so the hasher has to
        // gather pieces across calls.
        for (qsizetype at = 0; at < bytes.size(); at += 7)
            small.Add(QByteArrayView(bytes).sliced(at, std::min<qsizetype>(7, bytes.size() - at)));
        QCOMPARE(small.Result(), *fileHash);
        // A hasher that was given nothing must equal the hash of empty content, or an empty file
        // would look changed.
        QCOMPARE(ContentHasher().Result(), ContentHash({}));
    }

    // Lines still lying in the read block go out as they lie, the others
    // line by line, in stretches of many lines: the file and its hash are
    // those of every line followed by CR LF, whichever way each went.
    void recordLinesWrittenAsTheyLieOrOneByOne()
    {
        QByteArray read;
        QList<QByteArray> expected;
        for (int i = 0; i < 140000; ++i) {
            expected.append("r" + QByteArray::number(i));
            // Records 0 to 100 and 101 onwards are parted by "\n\n" where the output needs "\r\n".
            // The bytes around record 100 cannot be copied as they lie: "r100\n\nr101" has to come
            // out as "r100\r\nr101".
            read += expected.last() + (i == 100 ? "\n\n" : "\r\n"); // a bare LF and an empty line after 100
        }
        LineStore lines = DiplomRecordsOf(read);
        // The empty line after record 100 is not a record, so the count stays at 140,000 and the
        // index in the store remains the loop's number.
        QCOMPARE(lines.size(), 140000);
        // One replaced line in the middle and one at the very end. The copy from the read block
        // has to stop before 70000, go on after it, and stop again before the last line.
        for (int i : {70000, 139999}) {
            expected[i] = "set " + QByteArray::number(i);
            lines.replace(i, expected[i]);
        }
        const QString path = P(u"w.diplom"_s);
        ContentHasher hash;
        {
            // The writer lives in its own scope, so it is committed and destroyed before the file
            // is read back.
            TextFileWriter out(path);
            WriteRecordLines(out, lines, {}, &hash);
            out.Commit();
        }
        const QByteArray written = ReadAll(path);
        QCOMPARE(written, expected.join("\r\n") + "\r\n");
        // The hash was fed while writing, by copied runs and by single lines alike. Comparing it
        // with a hash of the file's bytes shows that both ways feed it the line ends too.
        QCOMPARE(hash.Result(), ContentHash(written));
    }

    void saveKeepsFirstStateInTempAndCleans()
    {
        // One field per kind of cleaning: blanks around " Иванов ", the slash in the series
        // "АБ/1", doubled blanks and capitals in "ЭКОНОМИКА  И УПРАВЛЕНИЕ", a small first letter
        // in "финансы", capitals in "3 РАЗРЯД". The slash in the first field, "12/3", belongs
        // there and stays.
        const QByteArray dirty = Line({u"12/3"_s, u"0"_s, u"0"_s, u" Иванов "_s, u"Иван"_s, u"Иванович"_s, u"1999"_s,
                                       u"2004"_s, u"01.09.2004"_s, u"АБ/1"_s, u"1234567"_s, u"-"_s,
                                       u"ЭКОНОМИКА  И УПРАВЛЕНИЕ"_s, u"финансы"_s, u"3 РАЗРЯД"_s, u"12"_s});
        const QByteArray clean = Line({u"12/3"_s, u"0"_s, u"0"_s, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"1999"_s,
                                       u"2004"_s, u"01.09.2004"_s, u"АБ1"_s, u"1234567"_s, u"-"_s,
                                       u"Экономика и управление"_s, u"Финансы"_s, u"3 разряд"_s, u"12"_s});
        const QByteArray original = Document({dirty});
        WriteAll(P(u"b.diplom"_s), original);
        ScriptedInteraction ui;
        OpenDocument doc;
        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"b.diplom"_s)));
        doc.SetModified(true);
        SaveDocument(doc, C, ui);
        QCOMPARE(ReadAll(P(u"b.diplom"_s)), Document({clean}));
        // The ".temp" file holds the bytes as they were before the first save, without the
        // cleaning that the save applied.
        QCOMPARE(ReadAll(P(u"b.diplom.temp"_s)), original);
        QVERIFY(!doc.Modified());
        QCOMPARE(ui.Messages.last(), u"Файл \""_s + QDir::toNativeSeparators(P(u"b.diplom"_s)) + u"\" сохранен"_s);
        QVERIFY(ui.WaitTexts.contains(u"Выполняется сохранение файла"_s));
        QVERIFY(ui.WaitTexts.contains(u"Поиск и исправление ошибок..."_s));
        QVERIFY(!ui.WaitShown);

        doc.AppendRecords(LineStore::Of({Line(Fields(u"2"_s, u"0"_s, u"ВГ"_s, u"7"_s, u"12"_s))}));
        SaveDocument(doc, C, ui);
        // A second save must leave ".temp" alone: it keeps the first state, not the previous one.
        // If it were rewritten here, it would hold the cleaned record and the clerk's original
        // would be lost.
        QCOMPARE(ReadAll(P(u"b.diplom.temp"_s)), original);
        QCOMPARE(ReadAll(P(u"b.diplom"_s)), Document({clean, doc.DiplomList()[1].toByteArray()}));
    }

    // Line ends as any editor leaves them, and lines across the reader's 1 MiB blocks.
    void linesEndWithLfCrLfOrALoneCr_data()
    {
        QTest::addColumn<QByteArray>("end");
        QTest::addColumn<qsizetype>("firstEnd"); // file offset of the first record's line end
        constexpr qsizetype block = 1 << 20;
        // A block is 1,048,576 bytes, so the CR at offset 1,048,575 is its last byte and the LF is
        // the first of the next. Judged without the next block, that CR would end the line and the
        // LF would then add an empty one.
        QTest::newRow("CR LF split across the block") << QByteArray("\r\n") << block - 1;
        QTest::newRow("CR last in the block") << QByteArray("\r") << block - 1;
        QTest::newRow("LF first in the next block") << QByteArray("\n") << block;
        // The first record ends 500 bytes before the border, and one of the short records after it
        // lies across the border instead.
        QTest::newRow("a record across the block") << QByteArray("\r\n") << block - 500;
        QTest::newRow("lone CR, several MiB") << QByteArray("\r") << 3 * block + 7;
    }
    void linesEndWithLfCrLfOrALoneCr()
    {
        QFETCH(QByteArray, end);
        QFETCH(qsizetype, firstEnd);
        const QByteArray record = Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"12345"_s, u"12"_s));
        const qsizetype before = DiplomHeader().size() + end.size();
        // Filler at the end of the record, in its last field, moves its line end to the wanted
        // offset: header and line end, then the record, then filler up to firstEnd. firstEnd must
        // be larger than the first two together, or the length turns negative.
        const QByteArray first = record + QByteArray(firstEnd - before - record.size(), 'x');
        QList<QByteArray> lines{first};
        for (int i = 0; i < 2000; ++i)
            lines.append(Line(Fields(QString::number(i), u"3"_s, u"АБ"_s, QString::number(20000 + i), u"12"_s)));
        WriteAll(P(u"ends.diplom"_s), DiplomHeader() + end + lines.join(end) + end);
        OpenDocument doc;
        ReadDiplomFile(doc, P(u"ends.diplom"_s));
        QCOMPARE(doc.DiplomList().size(), lines.size());
        QCOMPARE(doc.DiplomList().ToList(), lines);
        // Saved with one record edited and the last one removed: what was
        // read goes out as it lay where it can, every line ended by CR LF.
        ScriptedInteraction ui;
        // The same document object is opened again, this time by the full command, since the save
        // below needs a document that belongs to a file.
        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"ends.diplom"_s)));
        // The long first record sits at index 0, so index 1000 held the record made with number
        // 999. One edit in the middle and one removal at the end break up what was read into
        // separate runs.
        lines[1000] = Line(Fields(u"1000"_s, u"3"_s, u"ВГ"_s, u"99999"_s, u"12"_s));
        doc.Replace(1000, lines[1000]);
        doc.Remove(lines.size() - 1);
        lines.removeLast();
        SaveDocument(doc, C, ui);
        // Whatever the line ends were on reading, the saved file has CR LF throughout. For the
        // rows with a lone CR or LF that means no two neighbouring records can be copied in one
        // go.
        QCOMPARE(ReadAll(P(u"ends.diplom"_s)), Document(lines));
    }

    void oldMacFileIsReadRecordByRecord()
    {
        OpenDocument doc;
        ReadDiplomFile(doc, QStringLiteral(VEDARIS_TEST_DATA "/hostile/cronly.diplom"));
        // Fifteen separators make sixteen fields. If the line ends of this file were not
        // recognised, both records would run into one line holding more separators than that.
        QCOMPARE(doc.DiplomList().size(), 2);
        for (QByteArrayView line : doc.DiplomList())
            QCOMPARE(line.count('\x0F'), 15);
    }

    // Every record is saved with its 16 fields; one that needs nothing is
    // written back byte for byte, even where the check would find nothing to clean.
    void recordsAreWrittenWhole()
    {
        // Sixteen separators, one more than a record needs, and a number with leading zeros.
        // Neither counts as an error: the extra tail and the zeros must come back unchanged.
        const QByteArray odd = Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"0012345"_s, u"12"_s)) + "\x0F" + W(u"хвост"_s);
        const QByteArray plain = Line(Fields(u"2"_s, u"3"_s, u"АБ"_s, u"12346"_s, u"12"_s));
        // The literals are split because a hex escape takes all the hex digits that follow:
        // "\x0F0" in one piece would be read as a single, too large character. The first record
        // has 4 fields, the second only 1.
        WriteAll(P(u"w.diplom"_s), Document({QByteArray("9\x0F" "0\x0F" "3\x0F") + W(u"Петров"_s), "no separators", odd, plain}));
        ScriptedInteraction ui;
        OpenDocument doc;
        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"w.diplom"_s)));
        SaveDocument(doc, C, ui);
        const QList<QByteArray> lines = ReadAll(P(u"w.diplom"_s)).split('\n');
        // Header, four records and the empty piece after the last LF make six. The pieces keep
        // their CR, which is why the expected lines below end in "\r".
        QCOMPARE(lines.size(), 6);
        // Three separators are there already and twelve are added, fifteen in all. The line
        // without separators gets all fifteen.
        QCOMPARE(lines[1], QByteArray("9\x0F" "0\x0F" "3\x0F") + W(u"Петров"_s) + QByteArray(12, '\x0F') + "\r");
        QCOMPARE(lines[2], "no separators" + QByteArray(15, '\x0F') + "\r");
        QCOMPARE(lines[3], odd + "\r");
        QCOMPARE(lines[4], plain + "\r");
    }

    // A converted file saves to the ".diplom" of its name beside it. One
    // already there is another register: the clerk is asked before it is
    // replaced, and told where its content went; "Отмена" writes nothing.
    void saveOfConvertedFileAsksBeforeReplacingARegister_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("hadTemp");
        QTest::addColumn<int>("answer"); // Заменить, Сохранить как..., Отмена
        QTest::addColumn<QString>("keptAs");
        QTest::newRow("exchange, replaced") << u"a.xml"_s << false << 0 << u"a.diplom.temp"_s;
        // Here "a.diplom.temp" is taken by the first state of the register, which must not be
        // overwritten, so the replaced register goes to the next free name, "a.diplom.1.temp".
        QTest::newRow("exchange beside a saved register, replaced") << u"a.xml"_s << true << 0 << u"a.diplom.1.temp"_s;
        // The question names the place the old content would go to even when the clerk then picks
        // another way. In this row that file is only promised and must not be created.
        QTest::newRow("exchange, saved as another") << u"a.xml"_s << true << 1 << u"a.diplom.1.temp"_s;
        QTest::newRow("exchange, cancelled") << u"a.xml"_s << true << 2 << u"a.diplom.1.temp"_s;
        QTest::newRow("legacy, replaced") << u"a.kmFL"_s << false << 0 << u"a.diplom.temp"_s;
        QTest::newRow("legacy, cancelled") << u"a.kmFL"_s << false << 2 << u"a.diplom.temp"_s;
    }
    void saveOfConvertedFileAsksBeforeReplacingARegister()
    {
        QFETCH(QString, source);
        QFETCH(bool, hadTemp);
        QFETCH(int, answer);
        QFETCH(QString, keptAs);
        WriteAll(P(source), "converted");
        WriteAll(P(u"a.diplom"_s), "another register");
        if (hadTemp)
            WriteAll(P(u"a.diplom.temp"_s), "first state");
        // Taken after all the starting files are written, so for the cancelled rows it is the
        // exact state the folder must still have.
        const auto before = FolderContents(Dir.path());
        OpenDocument doc = DocumentAt(P(source), {Line(Fields(u"1"_s, u"0"_s, u"АБ"_s, u"1"_s, u"12"_s))});
        doc.SetModified(true);
        ScriptedInteraction ui;
        ui.ChoiceAnswers = {answer};
        ui.SaveAnswers = {P(u"b.diplom"_s)};
        // The save returns an empty optional when the clerk cancels. A cancelled save is not an
        // error and does not throw.
        const bool saved = SaveDocument(doc, C, ui).has_value();
        // Only "Сохранить как..." leads to a second question, the one for the file name.
        QCOMPARE(ui.Questions.size(), answer == 1 ? 2 : 1);
        const QString& question = ui.Questions[0];
        QVERIFY2(question.contains(u"«a.diplom»"_s) && question.contains(u"«"_s + source + u"»"_s)
                     && question.contains(u"«"_s + keptAs + u"»"_s) && question.endsWith(u"|Заменить|Сохранить как...|Отмена"_s),
                 qPrintable(question));
        QCOMPARE(saved, answer != 2);
        if (answer == 2) {
            // Cancelling must leave no trace on disk, and the document still belongs to its source
            // file and still counts as changed, so closing it will ask again.
            QCOMPARE(FolderContents(Dir.path()), before);
            QCOMPARE(doc.CurrentFileName(), P(source));
            QVERIFY(doc.Modified());
            return;
        }
        const QString target = P(answer == 0 ? u"a.diplom"_s : u"b.diplom"_s);
        QCOMPARE(doc.CurrentFileName(), target);
        QCOMPARE(ReadAll(target), Document(doc.DiplomList().ToList()));
        if (answer == 1) {
            // The name offered is not the register the clerk would not replace.
            QCOMPARE(ui.Questions[1], u"Сохранить как|"_s + P(u"a (копия).diplom"_s));
            QCOMPARE(ReadAll(P(u"a.diplom"_s)), QByteArray("another register"));
            QVERIFY(!QFile::exists(P(keptAs)));
            return;
        }
        QCOMPARE(ReadAll(P(keptAs)), QByteArray("another register"));
        if (hadTemp)
            QCOMPARE(ReadAll(P(u"a.diplom.temp"_s)), QByteArray("first state"));
        // An exchange file stays where it is with no ".temp" beside it. This differs from a legacy
        // file, which the save renames, as saveOfLegacyFileLeavesItAsTemp shows.
        if (source.endsWith(u".xml"_s)) {
            QCOMPARE(ReadAll(P(source)), QByteArray("converted"));
            QVERIFY(!QFile::exists(P(source + u".temp"_s)));
        }
        QVERIFY2(ui.Messages.last().contains(u"Прежний файл \"%1\" сохранен как \"%2\"."_s.arg(
                     QDir::toNativeSeparators(P(u"a.diplom"_s)), QDir::toNativeSeparators(P(keptAs)))),
                 qPrintable(ui.Messages.join(u'\n')));
        // Saved again, the document is that register: nothing more is asked.
        ui.Questions.clear();
        // No answer is queued for this save. The document now belongs to "a.diplom", and asking
        // again whether to replace its own file would be wrong.
        QVERIFY(SaveDocument(doc, C, ui));
        QVERIFY(ui.Questions.isEmpty());
    }

    // A report that cannot be written, or a stale one that cannot be removed
    // (it would name duplicates that are gone), is said; the document opens.
    void unwritableReportDoesNotStopTheDocument_data()
    {
        QTest::addColumn<bool>("duplicates");
        QTest::newRow("report cannot be written") << true;
        QTest::newRow("stale report cannot be removed") << false;
    }
    void unwritableReportDoesNotStopTheDocument()
    {
        QFETCH(bool, duplicates);
        // A folder with something in it stands where the report goes. It can neither be opened for
        // writing nor be removed as a file, so both rows fail at the same path for different
        // reasons.
        QVERIFY(QDir(Dir.path()).mkpath(u"Error.txt/inside"_s)); // neither written nor removed
        const QByteArray line = Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s));
        const QByteArray other = Line(Fields(u"2"_s, u"3"_s, u"АБ"_s, u"2"_s, u"12"_s));
        // Two equal lines give a duplicate to report, so writing fails; two different ones leave
        // nothing to report, so removing the old report fails. The message is the same for both.
        WriteAll(P(u"h.diplom"_s), Document({line, duplicates ? line : other}));
        ScriptedInteraction ui;
        OpenDocument doc;
        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"h.diplom"_s)));
        QCOMPARE(doc.DiplomList().size(), 2);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].startsWith(u"Отчет о дубликатах не записан."_s));
        QVERIFY2(ui.Messages[0].contains(QDir::toNativeSeparators(P(u"Error.txt"_s))), qPrintable(ui.Messages[0]));
        // The folder is cleared away here since a plain removal would not take it.
        QDir(P(u"Error.txt"_s)).removeRecursively();
    }

    void saveOfLegacyFileLeavesItAsTemp()
    {
        WriteAll(P(u"c.kmFL"_s), "legacy");
        OpenDocument doc = DocumentAt(P(u"c.kmFL"_s), {Line(Fields(u"1"_s, u"0"_s, u"АБ"_s, u"1"_s, u"12"_s))});
        ScriptedInteraction ui;
        // There is no "c.diplom" yet, so the save asks nothing. The legacy file is renamed to
        // ".temp" and its records go to the new ".diplom" beside it.
        SaveDocument(doc, C, ui);
        QVERIFY(!QFile::exists(P(u"c.kmFL"_s)));
        QCOMPARE(ReadAll(P(u"c.kmFL.temp"_s)), QByteArray("legacy"));
        QCOMPARE(ReadAll(P(u"c.diplom"_s)), Document(doc.DiplomList().ToList()));
    }

    // The disk fills while the cleaned records are written: the document in
    // memory, the file and its ".temp" copy are exactly as before the command.
    void saveOnAFullDiskChangesNothing_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::newRow("nothing fits") << qint64(0);
        QTest::newRow("part of the records fit") << qint64(4000);
        // The 40,000 records must outgrow this room of 3,145,728 bytes, which takes at least 79
        // bytes a record. With fewer or shorter records the save would succeed and the test would
        // fail.
        QTest::newRow("several MiB fit") << qint64(3 << 20);
    }
    void saveOnAFullDiskChangesNothing()
    {
        QFETCH(qint64, room);
        QList<QByteArray> records;
        for (int i = 0; i < 40000; ++i) {
            QStringList f = Fields(QString::number(i), u"3"_s, u"АБ"_s, QString::number(100000 + i), u"12"_s);
            f[F] = u"  иванов "_s; // the check would clean it
            records.append(Line(f));
        }
        // Only the first ten records are on disk while the document holds all of them, so a file
        // that was replaced by a full or a partial one cannot pass for the old one.
        const QByteArray onDisk = Document(records.mid(0, 10));
        WriteAll(P(u"f.diplom"_s), onDisk);
        WriteAll(P(u"f.diplom.temp"_s), "first state");
        OpenDocument doc = DocumentAt(P(u"f.diplom"_s), records);
        doc.SetModified(true);
        ScriptedInteraction ui;
        try {
            SaveDocument(doc, C, ui, FullDiskAfter(room));
            QFAIL("the save reported success");
        } catch (const VedarisError& e) {
            QVERIFY2(e.message().contains(u"No space left on device"_s), qPrintable(e.message()));
            QVERIFY(e.message().contains(QDir::toNativeSeparators(P(u"f.diplom"_s))));
        }
        // The records still have their blanks around the name, although the check inside the save
        // had to clean them first. Cleaned records may take their place in the document only once
        // the file is written.
        QCOMPARE(doc.DiplomList().ToList(), records);
        QVERIFY(doc.Modified());
        QCOMPARE(doc.CurrentFileName(), P(u"f.diplom"_s));
        QCOMPARE(ReadAll(P(u"f.diplom"_s)), onDisk);
        // The ".temp" copy existed before the save and must survive the failure with its own
        // content.
        QCOMPARE(ReadAll(P(u"f.diplom.temp"_s)), QByteArray("first state"));
        QVERIFY(!ui.Messages.contains(u"Файл \""_s + QDir::toNativeSeparators(P(u"f.diplom"_s)) + u"\" сохранен"_s));
        QVERIFY(!ui.WaitShown);
        QCOMPARE(ui.WaitWindowsShown, 1); // the check inside the save shows no window of its own
        // With room on the disk the same save goes through.
        SaveDocument(doc, C, ui);
        QVERIFY(!doc.Modified());
        // The same command without the limited opener succeeds, so the failure left nothing in the
        // document that stands in the way of another try.
        QCOMPARE(SplitRecordTexts(doc.DiplomList()[0])[F], u"иванов"_s); // cleaned of its blanks
    }

    void failedSaveChangesNothing()
    {
        // The ".diplom" of an exchange file is a folder: it cannot be written.
        WriteAll(P(u"d.xml"_s), "<xml/>");
        // A folder takes the place of the file the save has to write, so the save fails whatever
        // room the disk has.
        QVERIFY(QDir(Dir.path()).mkdir(u"d.diplom"_s));
        QStringList f = Fields(u"1"_s, u"0"_s, u"АБ"_s, u"1"_s, u"12"_s);
        f[F] = u" петров  "_s; // the check would clean it
        const QList<QByteArray> records{Line(f)};
        OpenDocument doc = DocumentAt(P(u"d.xml"_s), records);
        doc.SetModified(true);
        ScriptedInteraction ui;
        QVERIFY_THROWS_EXCEPTION(VedarisError, SaveDocument(doc, C, ui));
        QCOMPARE(doc.DiplomList().ToList(), records);
        // The document must still point at the exchange file. If it already pointed at "d.diplom",
        // the next save would believe it owned that name.
        QCOMPARE(doc.CurrentFileName(), P(u"d.xml"_s));
        QVERIFY(doc.Modified());
        QVERIFY(!ui.WaitShown);
        // Closing then asks, fails again, and keeps the document open.
        ui.YesNoAnswers = {true};
        // The clerk agrees to save, the save throws, and the close must pass this on instead of
        // dropping the records. Closing the document first would lose the changes.
        QVERIFY_THROWS_EXCEPTION(VedarisError, CloseDocument(doc, C, ui));
        QVERIFY(doc.IsOpen());
        QCOMPARE(doc.DiplomList().size(), 1);
    }

    // Every save keeps the version it replaces, compressed; the newest ten
    // stay, and a restored one is that version byte for byte, unsaved (the
    // backup is read from the file the save replaces meanwhile). Before every
    // other save the file has an old time of its own, as a copy that kept
    // its time has: the backups go by the moments of the saves all the same.
    void savesKeepTheLastTenVersions()
    {
        QDir(BackupFolderOf(P(u"r.diplom"_s))).removeRecursively();
        // The number of backups is a setting outside the document, so it is fixed at the start and
        // put back at the end of this test, which sets it to 0 in between.
        SetBackupCount(DefaultBackupCount);
        QList<QByteArray> records{Line(Fields(u"1"_s, u"0"_s, u"АБ"_s, u"1"_s, u"12"_s))};
        WriteAll(P(u"r.diplom"_s), Document(records));
        ScriptedInteraction ui;
        OpenDocument doc;
        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"r.diplom"_s)));
        // Holds the file's bytes after each save: versions[0] is the state before the first one,
        // versions[k] the state after save number k.
        QList<QByteArray> versions{ReadAll(P(u"r.diplom"_s))};
        for (int save = 1; save <= 11; ++save) {
            doc.Append(Line(Fields(QString::number(save + 1), u"0"_s, u"АБ"_s, QString::number(save + 1), u"12"_s)));
            // A time put back under the open document is a change on disk: the
            // save asks, and the clerk overwrites.
            if (save % 2 == 1) {
                AgeFile(P(u"r.diplom"_s));
                ui.ChoiceAnswers.append(0);
            }
            QVERIFY(SaveDocument(doc, C, ui));
            versions.append(ReadAll(P(u"r.diplom"_s)));
        }
        const QList<BackupInfo> backups = ListBackups(P(u"r.diplom"_s));
        // Eleven saves replaced eleven versions, of which ten are kept, so versions[0] has been
        // dropped.
        QCOMPARE(backups.size(), 10);
        // Newest first: the version before the last save, back to the one ten saves ago.
        for (int k = 0; k < 10; ++k) {
            QVERIFY(backups[k].Compressed);
            // The newest backup is what the last save replaced, versions[10], and the oldest kept
            // is versions[1]: for k = 9, 10 - 9 = 1.
            QCOMPARE(ReadBackup(backups[k].Path), versions[10 - k]);
        }
        // versions[1] was written by the first save, which added one record to the single one at
        // the start.
        QCOMPARE(CountBackupRecords(backups[9].Path), 2);
        QVERIFY(!ui.Messages.join(u'\n').contains(u"резервн"_s)); // nothing to say

        OpenDocument restored;
        // The restored document carries the original's path but the backup's records, and it
        // counts as modified, so nothing on disk changes until it is saved.
        OpenBackup(restored, C, ui, P(u"r.diplom"_s), backups[9]);
        QCOMPARE(restored.DiplomList().size(), 2);
        QVERIFY(restored.Modified());
        QCOMPARE(restored.CurrentFileName(), P(u"r.diplom"_s));
        QVERIFY(restored.DisplayName().startsWith(u"r (копия от "_s));
        // This save goes over the newest version of the register. That version must become the
        // first backup, so that going back to an old state can itself be undone. The backup being
        // restored is the oldest of the ten, the very one this save pushes out.
        SaveDocument(restored, C, ui);
        QCOMPARE(ReadAll(P(u"r.diplom"_s)), versions[1]);
        QCOMPARE(restored.DisplayName(), u"r"_s);
        QCOMPARE(ReadBackup(ListBackups(P(u"r.diplom"_s)).first().Path), versions[11]); // nothing lost

        // A save that fails leaves no backup behind.
        const QStringList kept = QDir(BackupFolderOf(P(u"r.diplom"_s))).entryList(QDir::Files);
        restored.SetModified(true);
        QVERIFY_THROWS_EXCEPTION(VedarisError, SaveDocument(restored, C, ui, FullDiskAfter(0)));
        // The names of the kept backups are compared, so neither a new backup nor a pruned old one
        // would go unnoticed after the failed save.
        QCOMPARE(QDir(BackupFolderOf(P(u"r.diplom"_s))).entryList(QDir::Files), kept);

        // 0 keeps none and leaves the kept ones alone.
        SetBackupCount(0);
        SaveDocument(restored, C, ui);
        // With a count of 0 the save makes no backup, and it must not read 0 as a limit that
        // empties the folder.
        QCOMPARE(ListBackups(P(u"r.diplom"_s)).size(), 10);
        SetBackupCount(DefaultBackupCount);
    }

    // A backup is named by the moment of its save. Saves that share a moment
    // (a coarse clock) or come at an earlier one (a clock turned back) follow
    // the newest with a number, so the order of the names is the order of the
    // saves; plain backups of older versions of the program still count.
    void backupsAreNamedAndOrderedByTheirSaves()
    {
        const QString doc = P(u"n.diplom"_s);
        const QDir folder(BackupFolderOf(doc));
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder.path()));
        WriteAll(folder.filePath(u"n_2001-01-01_08-00-00-000.diplom"_s), "v0"); // named by the file's time
        WriteAll(folder.filePath(u"n_2001-01-01_08-00-00-000-1.diplom"_s), "v1");
        // Each of these misses the form of a backup of "n" in one way: another document's name, a
        // month 13, no milliseconds, a further ending, no ".diplom", or a line feed at the end.
        // The last kind matters because "$" in a regular expression also matches before a final
        // line feed.
        const QStringList others{u"m_2030-01-01_08-00-00-000.diplom"_s,     u"n_2030-13-01_08-00-00-000.diplom"_s,
                                 u"n_2030-01-01_08-00-00.diplom"_s,         u"n_2030-01-01_08-00-00-000.diplom.temp"_s,
                                 u"n_2030-01-01_08-00-00-000.diplom.zst.1"_s, u"n_2030-01-01_08-00-00-000.zst"_s,
                                 u"n_2030-01-01_08-00-00-000.diplom\n"_s,  u"n_2030-01-01_08-00-00-000.diplom.zst\n"_s};
        for (const QString& other : others)
            WriteAll(folder.filePath(other), "not a backup of n");
        const QDateTime t(QDate(2026, 3, 1), QTime(12, 30, 15, 250));
        // A moment already used gets a number, counted from 2. The third save comes an hour
        // earlier by the clock, yet is named after the newest moment with -3; otherwise it would
        // sort before saves made earlier. One millisecond past the newest the plain name is free
        // again.
        const std::pair<QDateTime, QString> saves[] = {
            {t, u"n_2026-03-01_12-30-15-250.diplom.zst"_s},
            {t, u"n_2026-03-01_12-30-15-250-2.diplom.zst"_s},              // the same millisecond
            {t.addSecs(-3600), u"n_2026-03-01_12-30-15-250-3.diplom.zst"_s}, // the clock went back
            {t.addMSecs(1), u"n_2026-03-01_12-30-15-251.diplom.zst"_s},
        };
        QStringList made;
        for (int k = 0; k < 4; ++k) {
            QFile::remove(doc); // a save puts a new file in the document's place
            WriteAll(doc, "v" + QByteArray::number(k + 2));
            // The file's own time is in 2001, far from the moments passed in, so a name built from
            // the file's time would show at once.
            AgeFile(doc);
            // Prepended, so made runs newest first as the listing does: made[0] belongs to
            // saves[3] and made[2] to saves[1].
            made.prepend(KeepBackup(doc, saves[k].first));
            QCOMPARE(QFileInfo(made.first()).fileName(), saves[k].second);
        }
        const auto listed = [&] {
            QStringList names;
            for (const BackupInfo& b : ListBackups(doc))
                names.append(QFileInfo(b.Path).fileName() + u'=' + QString::fromLatin1(ReadBackup(b.Path)));
            return names;
        };
        // The contents v5 down to v0 show that the order of the listing is the order of the saves,
        // with the two uncompressed backups from 2001 last and the numbered one of them taken as
        // the later.
        QCOMPARE(listed(), (QStringList{saves[3].second + u"=v5"_s, saves[2].second + u"=v4"_s,
                                        saves[1].second + u"=v3"_s, saves[0].second + u"=v2"_s,
                                        u"n_2001-01-01_08-00-00-000-1.diplom=v1"_s,
                                        u"n_2001-01-01_08-00-00-000.diplom=v0"_s}));
        // This is the save made with the clock an hour back. Its listed moment is the one in its
        // name, t, and not the time passed in; the number 3 tells it from the two others at t.
        QCOMPARE(ListBackups(doc)[1].Saved, t);
        QCOMPARE(ListBackups(doc)[1].Repeat, 3);
        QVERIFY(ListBackups(doc)[0].Compressed);
        QCOMPARE(ListBackups(doc)[0].Size, QFileInfo(made[0]).size());
        QVERIFY(!ListBackups(doc).last().Compressed);
        QCOMPARE(ListBackups(doc).last().Size, 2);

        // Pruning keeps the newest, and the one just made whatever its name.
        QCOMPARE(PruneBackups(doc, 3, made[0]), QStringList());
        QCOMPARE(listed().size(), 3);
        // Room for one backup, while made[2] is only the third newest. The one named in the call
        // is kept even against newer ones, so those two go.
        QCOMPARE(PruneBackups(doc, 1, made[2]), QStringList());
        QCOMPARE(listed(), QStringList{saves[1].second + u"=v3"_s});
        // Files that do not fit the form of the name are neither listed nor pruned, even with
        // dates far later than the backups.
        for (const QString& other : others)
            QVERIFY2(QFileInfo::exists(folder.filePath(other)), qPrintable(other));

        // Past the largest number a name holds comes the next millisecond.
        WriteAll(folder.filePath(u"n_2026-03-01_23-59-59-999-999999.diplom"_s), "v6");
        // The clock says 12:30, but the newest name stands at 23:59:59.999 with its number used
        // up. One millisecond further is midnight, so the date in the name moves on as well.
        QCOMPARE(QFileInfo(KeepBackup(doc, t)).fileName(), u"n_2026-03-02_00-00-00-000.diplom.zst"_s);
        QCOMPARE(QFileInfo(ListBackups(doc).first().Path).fileName(), u"n_2026-03-02_00-00-00-000.diplom.zst"_s);
        QDir(folder).removeRecursively();
    }

    // Where the document and its backups share no disk, a backup is made all
    // the same: whole, as private as the document, and nothing of the making is left.
    // A temporary a killed copy left there goes with the next one; one that
    // is still being written stays.
    void aCopiedBackupIsWholeAndPrivate()
    {
        QTemporaryDir elsewhere(u"/dev/shm/vedaris-test-XXXXXX"_s);
        if (!elsewhere.isValid())
            QSKIP("no second disk at /dev/shm");
        const QString doc = P(u"c.diplom"_s);
        QDir(BackupFolderOf(doc)).removeRecursively();
        // The backup folder is a link to another file system, where a hard link or a rename from
        // the document's folder cannot work, so the content has to be copied.
        QVERIFY(QFile::link(elsewhere.path(), BackupFolderOf(doc)));
        const QByteArray content = Document({Line(Fields(u"1"_s, u"0"_s, u"АБ"_s, u"1"_s, u"12"_s))});
        WriteAll(doc, content);
        QVERIFY(QFile::setPermissions(doc, QFile::ReadOwner | QFile::WriteOwner));
        const QDir folder(elsewhere.path());
        WriteAll(folder.filePath(u".c_2026-01-01_00-00-00-000.diplom.vedaris-tmp-2147483646"_s), "killed");
        // Stays open until the end of the test, so its temporary belongs to a running process
        // while KeepBackup clears up. It is declared after the folder and so is destroyed before
        // the folder is removed.
        PendingFile live(folder.filePath(u"c.diplom"_s));
        QVERIFY(live.IsOpen());

        const QString backup = KeepBackup(doc, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
        QCOMPARE(QFileInfo(backup).fileName(), u"c_2026-01-01_00-00-00-000.diplom.zst"_s);
        QCOMPARE(ReadBackup(backup), content);
        // A newly created file gets the usual permissions of the process, often readable by
        // others. The copy has to take over those of the document, which here only the owner can
        // read.
        QVERIFY(QFileInfo(backup).permissions() == QFileInfo(doc).permissions());
        QVERIFY(!QFileInfo(backup).permissions().testAnyFlags(QFile::ReadGroup | QFile::ReadOther));
        // Hidden files are listed too, since the temporaries start with a dot. The exact list
        // shows that the killed copy's file is gone, the open one is still there, and the new
        // backup left no temporary.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QFileInfo(live.Path()).fileName(), u"c_2026-01-01_00-00-00-000.diplom.zst"_s}));
        // Removes the link itself, not the folder it leads to.
        QFile::remove(BackupFolderOf(doc));
    }

    // A backup gives back the document it kept byte for byte, and counts the
    // records the document reader finds in it: line ends of every kind, no
    // last line end, bytes of every value, more than one piece of reading.
    void backupsRestoreByteForByte_data()
    {
        QTest::addColumn<QByteArray>("content");
        const QByteArray record = Line(Fields(u"1"_s, u"0"_s, u"АБ"_s, u"1"_s, u"12"_s));
        QTest::newRow("register") << Document({record, "", "<comment>", record, "<7>\x0f" + record});
        // One line end of each kind in a row, with empty lines made by "\r\n\r\n\n" in the middle.
        // The count of records in the backup must treat them as the document reader does.
        QTest::newRow("line ends") << QByteArray("<h>\n" + record + "\r" + record + "\r\n\r\n\n" + record + "\r");
        QTest::newRow("no last line end") << QByteArray(record + "\r\n" + record);
        QByteArray bytes(9 << 20, Qt::Uninitialized); // incompressible, many pieces of reading and writing
        quint32 x = 1;
        for (char& c : bytes)
            c = char((x = x * 1664525u + 1013904223u) >> 24);
        QTest::newRow("every byte") << bytes;
        QTest::newRow("one line repeated") << Document(QList<QByteArray>(50000, record));
        // Compresses past four thousandfold: the backup is padded to be believed.
        QTest::newRow("one line repeated, 70 MB") << Document(QList<QByteArray>((70 << 20) / (record.size() + 2), record));
    }

    void backupsRestoreByteForByte()
    {
        QFETCH(QByteArray, content);
        const QString doc = P(u"bb.diplom"_s);
        QDir(BackupFolderOf(doc)).removeRecursively();
        WriteAll(doc, content);
        const QString backup = KeepBackup(doc, QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
        QVERIFY(ListBackups(doc).first().Compressed);
        // Exactly one file in the folder, hidden ones included: the making of a backup leaves no
        // temporary behind.
        QCOMPARE(QDir(BackupFolderOf(doc)).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(backup).fileName()});
        QCOMPARE(ReadBackup(backup), content);
        // The count is taken from the backup and compared with what the document reader finds in
        // the original. It has to hold for random bytes too, where line ends fall anywhere.
        QCOMPARE(CountBackupRecords(backup), ReadDiplomRecords(doc).size());
        // A lone frame, as the zstd tool makes it from a small document, reads the same.
        if (content.size() < (8 << 20)) {
            const QString lone = QFileInfo(backup).dir().filePath(u"bb_2026-05-01_09-00-01-000.diplom.zst"_s);
            // The first 16 bytes are the leading skippable frame: 4 bytes of magic number, 4 of
            // length and 8 that state the whole size. Without them an ordinary zstd frame is left.
            // The two contents of 8 MiB or more are kept out of this part.
            WriteAll(lone, ReadAll(backup).mid(16));
            QCOMPARE(ReadBackup(lone), content);
            QCOMPARE(CountBackupRecords(lone), ReadDiplomRecords(doc).size());
        }
        QDir(BackupFolderOf(doc)).removeRecursively();
    }

    // A compressed backup that is damaged, or states a size it cannot hold
    // (no block of that size is made), is refused by the listing's count and
    // by the restore alike, naming the backup and what is wrong.
    void aDamagedBackupIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QString doc = P(u"dm.diplom"_s);
        QDir(BackupFolderOf(doc)).removeRecursively();
        QByteArray content;
        for (int k = 0; k < 4000; ++k)
            content += Line(Fields(QString::number(k), u"0"_s, u"АБ"_s, QString::number(k), u"12"_s)) + "\r\n";
        WriteAll(doc, content);
        // Only the bytes of the valid backup are kept for the table; the folder is removed at
        // once, and each row later writes its own damaged copy.
        const QByteArray good = ReadAll(KeepBackup(doc, QDateTime(QDate(2026, 5, 1), QTime(9, 0))));
        QDir(BackupFolderOf(doc)).removeRecursively();
        // A frame that states its size in eight bytes, then one empty last block.
        const auto frame = [](quint64 size) {
            char f[17] = {'\x28', '\xb5', '\x2f', '\xfd', '\xc0', '\x58', 0, 0, 0, 0, 0, 0, 0, 0, '\x01', 0, 0};
            // The size goes in with its lowest byte first, at bytes 6 to 13, as the zstd format
            // lays it down, whatever the byte order of the machine.
            for (int b = 0; b < 8; ++b)
                f[6 + b] = char(size >> (8 * b));
            return QByteArray(f, sizeof f);
        };
        QByteArray flipped = good;
        // One bit changes in the middle and the length stays, so neither the start nor the length
        // of the file gives the damage away.
        flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x40);
        QTest::newRow("not compressed") << QByteArray("<Список>\r\n") << u"это не сжатая копия"_s;
        QTest::newRow("cut short") << good.left(good.size() / 2) << u"обрывается"_s;
        QTest::newRow("a byte changed") << flipped << u"повреждена"_s;
        QTest::newRow("bytes after it") << QByteArray(good + "x") << u"повреждена"_s;
        QTest::newRow("bytes after a lone frame") << QByteArray(good.mid(16) + "x") << u"лишние байты"_s;
        // The leading skippable frame of ours, stating the whole size.
        const auto stated = [&](quint64 size) {
            // Writes another number over bytes 8 to 15 of a valid backup, lowest byte first. The
            // compressed parts stay intact, so only the comparison with the stated size can fail.
            QByteArray h = good;
            for (int b = 0; b < 8; ++b)
                h[8 + b] = char(size >> (8 * b));
            return h;
        };
        // 2^50 is 1125899906842624. The reader has to judge the number by the size of the file and
        // refuse before it asks for memory.
        QTest::newRow("whole size too large") << stated(quint64(1) << 50) << u"указан размер 1125899906842624 байт"_s;
        QTest::newRow("whole size too small") << stated(10) << u"не совпадает с указанным"_s;
        // One byte more than the parts give: without a comparison at the end, this would be read
        // as a complete backup.
        QTest::newRow("whole size larger than the parts") << stated(quint64(content.size()) + 1) << u"не совпадает с указанным"_s;
        QTest::newRow("size too large for it") << frame(quint64(1) << 40) << u"указан размер 1099511627776 байт"_s;
        // The frame states 1000 bytes and holds one empty block, so its own size and its content
        // disagree.
        QTest::newRow("size it does not hold") << frame(1000) << u"повреждена"_s;
        // The length 9 must be given, because the literal has zero bytes in it and would otherwise
        // end at the first of them.
        QTest::newRow("no size") << QByteArray("\x28\xb5\x2f\xfd\x00\x58\x01\x00\x00", 9) << u"не указан"_s;
    }

    void aDamagedBackupIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString backup = P(u"dm_2026-05-01_09-00-00-000.diplom.zst"_s);
        WriteAll(backup, bytes);
        // Restoring and counting are run over the same bytes, so a backup cannot be counted in the
        // listing and then turn out to be unreadable. The std::function type drops the different
        // return values.
        const std::function<void()> readers[] = {[&] { ReadBackup(backup); }, [&] { CountBackupRecords(backup); }};
        for (const auto& read : readers) {
            try {
                read();
                QFAIL("a damaged backup was read");
            } catch (const VedarisError& e) {
                QVERIFY2(e.message().startsWith(u"Резервная копия \""_s + QDir::toNativeSeparators(backup)
                                                + u"\" повреждена: "_s),
                         qPrintable(e.message()));
                QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
            }
        }
        QFile::remove(backup);
    }

    // A save that fails leaves the folder as it was, whether the backup cannot
    // be made (a file where its folder goes) or the disk fills while the
    // document is written: no ".temp", no backup, no backup folder.
    void aRefusedSaveLeavesTheFolderAsItWas_data()
    {
        QTest::addColumn<bool>("blockBackups");
        QTest::addColumn<QString>("message");
        QTest::newRow("backup folder cannot be made")
            << true
            << u"Файл не сохранен: не удалось сделать резервную копию \"%1\" (%2)."_s.arg(
                   QDir::toNativeSeparators(BackupFolderOf(P(u"b.diplom"_s))), SystemErrorText(ENOTDIR));
        QTest::newRow("disk full while writing") << false << u"No space left on device"_s;
    }

    void aRefusedSaveLeavesTheFolderAsItWas()
    {
        QFETCH(bool, blockBackups);
        QFETCH(QString, message);
        const QString path = P(u"b.diplom"_s);
        QFile::remove(path + u".temp"_s);
        // The place may hold a folder from earlier saves or the plain file that a row of this test
        // puts there. The first call clears the one, the second the other.
        QDir(BackupFolderOf(path)).removeRecursively();
        QFile::remove(BackupFolderOf(path));
        if (blockBackups)
            WriteAll(BackupFolderOf(path), "a file where the folder goes");
        WriteAll(path, Document({Line(Fields(u"1"_s, u"0"_s, u"АБ"_s, u"1"_s, u"12"_s))}));
        ScriptedInteraction ui;
        OpenDocument doc;
        QVERIFY(OpenDocumentFile(doc, C, ui, path));
        doc.Append(Line(Fields(u"2"_s, u"0"_s, u"АБ"_s, u"2"_s, u"12"_s)));
        // Taken after opening and before the save, so anything the opening itself wrote or removed
        // in the folder does not count against the save.
        const QMap<QString, QByteArray> before = FolderContents(Dir.path());
        try {
            // The first row writes with the normal opener, so the blocked backup folder is its
            // only obstacle. The second has no room for a single byte, so it fails while writing
            // the document.
            SaveDocument(doc, C, ui, blockBackups ? SaveFileOpener(OpenSaveFile) : FullDiskAfter(0));
            QFAIL("the save went on");
        } catch (const VedarisError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        // Equal snapshots mean that the register is unchanged and that no ".temp", backup folder
        // or temporary was added under Dir.
        QCOMPARE(FolderContents(Dir.path()), before);
        QVERIFY(doc.Modified());
        QFile::remove(BackupFolderOf(path));
    }

    void errorCheckListsEveryProblemWithItsRecord()
    {
        QStringList cleaned = Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s);
        cleaned[F] = u" петров"_s;
        // Records 0 and 2 agree in type, series, number and school, so both are named as
        // duplicates. Record 1 has type 77, which has no name, and record 0 also has a blank
        // before its surname.
        OpenDocument doc = DocumentAt(P(u"p.diplom"_s), {Line(cleaned), Line(Fields(u"2"_s, u"77"_s, u"ВГ"_s, u"2"_s, u"12"_s)),
                                                         Line(Fields(u"3"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s))});
        ScriptedInteraction ui;
        const FillReport report = ErrorCheck(doc, C, ui);
        QCOMPARE(report.ProblemCount, 4);
        QList<std::pair<Problem::Kind, qsizetype>> found;
        for (const Problem& p : report.Problems)
            found.append({p.What, p.Record});
        // Problems are grouped by kind and not by record: record 0 comes first as a duplicate and
        // again last as cleaned.
        QCOMPARE(found, (QList<std::pair<Problem::Kind, qsizetype>>{
                            {Problem::Duplicate, 0}, {Problem::Duplicate, 2}, {Problem::NoName, 1}, {Problem::Cleaned, 0}}));
        QCOMPARE(report.Problems[3].Text, u"Исправлено поле \"Фамилия\": \" петров\" → \"петров\""_s);
        QVERIFY(report.Problems[2].Text.contains(u"тип документа \"77\""_s));
    }

    // A line short of fields is saved with all 16; one with all of them, or
    // with a separator more in its last field, stays as it was.
    void errorCheckGivesShortLinesTheirFields()
    {
        const QByteArray full = Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s));
        const QByteArray sep(1, RecordSeparator);
        // Cut at the last separator, which takes the last field away too. The line has 15 fields
        // and the check gives it back one separator with an empty field after it.
        const QByteArray fifteen = full.left(full.lastIndexOf(RecordSeparator));
        const QList<QByteArray> lines = {full, fifteen, QByteArray("7") + sep + "3", full + sep + "x", QByteArray("8")};
        OpenDocument doc = DocumentAt(P(u"s.diplom"_s), lines);
        ScriptedInteraction ui;
        ErrorCheck(doc, C, ui);
        const QList<QByteArray> after = doc.DiplomList().ToList();
        QCOMPARE(after[0], full);
        QCOMPARE(after[1], fifteen + sep);
        // One separator is there and 14 are added to reach 15; the line holding only "8" gets all
        // 15. The fourth line already has 16 and is not cut down.
        QCOMPARE(after[2], QByteArray("7") + sep + "3" + sep.repeated(14));
        QCOMPARE(after[3], full + sep + "x");
        QCOMPARE(after[4], QByteArray("8") + sep.repeated(15));
    }

    // A checked copy takes the document's place telling only the rewritten
    // records; past a thousand of them, or another shape, it is one reset.
    void checkedCopyTellsOnlyWhatItRewrote()
    {
        // Counts only what this test compares: which records were told as changed and how often
        // the whole list was reset.
        struct Told : DocumentObserver {
            QList<qsizetype> Changed;
            int Resets = 0;
            void BeginReset() override { ++Resets; }
            void EndReset() override {}
            void BeginInsert(qsizetype) override {}
            void EndInsert(qsizetype) override {}
            void RecordChanged(qsizetype r) override { Changed.append(r); }
            void BeginRemove(qsizetype) override {}
            void EndRemove(qsizetype) override {}
        };
        // One value on each side of the limit of a thousand. The first 2 or 1001 of the 1500
        // records have a blank before the surname, and these are the ones the check rewrites.
        for (const int rewrite : {2, 1001}) {
            QList<QByteArray> records;
            for (int i = 0; i < 1500; ++i) {
                QStringList f = Fields(QString::number(i), u"0"_s, u"АБ"_s, QString::number(i), u"12"_s);
                if (i < rewrite)
                    f[F] = u" иванов"_s;
                records.append(Line(f));
            }
            OpenDocument doc = DocumentAt(P(u"t.diplom"_s), records);
            ScriptedInteraction ui;
            // Fills the list first, while no observer is set, so changes made by the fill are not
            // counted as changes made by the check.
            DrawDiplomsList_dotDiplot(doc, C, ui);
            Told told;
            doc.SetObserver(&told);
            OpenDocument checked = doc;
            ErrorCheck(checked, C, ui);
            checked.SetModified(false);
            // Copied before the move, since checked must not be read after it has been handed
            // over.
            const QList<QByteArray> lines = checked.DiplomList().ToList();
            doc.TakeChecked(std::move(checked));
            QCOMPARE(doc.DiplomList().ToList(), lines);
            QCOMPARE(SplitRecord(doc.DiplomList()[0])[F], W(u"иванов"_s));
            if (rewrite == 2) {
                QCOMPARE(told.Changed, (QList<qsizetype>{0, 1}));
                QCOMPARE(told.Resets, 0);
            } else {
                QVERIFY(told.Changed.isEmpty());
                QCOMPARE(told.Resets, 1);
            }
            // told is declared after doc and so is destroyed first in each round. Without this
            // line the document would hold a pointer to an observer that is gone.
            doc.SetObserver(nullptr);
        }
    }

    void closeAsksOnlyWithChanges()
    {
        const QByteArray original = Document({Line(Fields(u"1"_s, u"0"_s, u"АБ"_s, u"1"_s, u"12"_s))});
        WriteAll(P(u"e.diplom"_s), original);
        ScriptedInteraction ui;
        OpenDocument doc;
        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"e.diplom"_s)));
        doc.AppendRecords(LineStore::Of({Line(Fields(u"2"_s, u"0"_s, u"АБ"_s, u"2"_s, u"12"_s))}));
        doc.SetModified(true);
        // With "no" the added record is dropped and the file keeps its old bytes. The document
        // closes in either case.
        ui.YesNoAnswers = {false};
        CloseDocument(doc, C, ui);
        QCOMPARE(ui.Questions, QStringList{u"Сохранить файл \"e\" перед закрытием?"_s});
        QCOMPARE(ReadAll(P(u"e.diplom"_s)), original);
        QVERIFY(!doc.IsOpen());

        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"e.diplom"_s)));
        doc.AppendRecords(LineStore::Of({Line(Fields(u"2"_s, u"0"_s, u"АБ"_s, u"2"_s, u"12"_s))}));
        doc.SetModified(true);
        ui.YesNoAnswers = {true};
        CloseDocument(doc, C, ui);
        // Header and two records make three line ends. The record dropped by the first close is
        // not among them, or there would be four.
        QCOMPARE(ReadAll(P(u"e.diplom"_s)).count("\r\n"), 3);
    }

    void recoding_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("issued");
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("messages");
        // School 5 got a new name under code 9. The record was issued in 2004, after the new name
        // started, so the fill stores 9 in place of 5 and the grid shows the new name.
        QTest::newRow("finished after the rename") << u"0"_s << u"1999"_s << u"2004"_s << u"20.06.2004"_s << u"5"_s
                                                   << u"9"_s << u"Политехнический колледж"_s << 0;
        QTest::newRow("finished before the rename") << u"0"_s << u"1999"_s << u"2002"_s << u"20.06.2002"_s << u"5"_s
                                                    << u"5"_s << u"Политехнический техникум"_s << 0;
        QTest::newRow("duplicate type") << u"1"_s << u"1999"_s << u"2004"_s << u"20.06.2004"_s << u"5"_s
                                        << u"5"_s << u"Политехнический техникум"_s << 0;
        QTest::newRow("entered before 1991") << u"0"_s << u"1985"_s << u"2004"_s << u"20.06.2004"_s << u"5"_s
                                             << u"5"_s << u"Политехнический техникум"_s << 0;
        // The name starts on 01.01.2003 and the document is dated the same day, yet code 5 stays:
        // the date of issue must be later than the start, not equal to it.
        QTest::newRow("issued on the day the name starts") << u"0"_s << u"1999"_s << u"2004"_s << u"01.01.2003"_s
                                                           << u"5"_s << u"5"_s << u"Политехнический техникум"_s << 0;
        // Code 20 has only names that do not reach back to the date of issue, so the fill stores
        // -1 and says so. The unknown code 77 in the next row is kept as it is and is only
        // reported.
        QTest::newRow("no name before the issue date") << u"0"_s << u"1999"_s << u"2004"_s << u"20.06.2004"_s
                                                       << u"20"_s << u"-1"_s << u"Нет в классификаторе."_s << 1;
        QTest::newRow("code not in classifier") << u"0"_s << u"1999"_s << u"2004"_s << u"20.06.2004"_s << u"77"_s
                                                << u"77"_s << u"Нет в классификаторе."_s << 1;
    }
    void recoding()
    {
        QFETCH(QString, type);
        QFETCH(QString, start);
        QFETCH(QString, stop);
        QFETCH(QString, issued);
        QFETCH(QString, school);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(int, messages);
        OpenDocument doc;
        doc.CreateLists();
        doc.AppendRecords(LineStore::Of({Line(Fields(u"1"_s, type, u"АБ"_s, u"1"_s, school, start, stop, issued))}));
        ScriptedInteraction ui;
        DrawDiplomsList_dotDiplot(doc, C, ui);
        const RecordFields f = SplitRecord(doc.DiplomList()[0]);
        QCOMPARE(cp1251::Decode(f[School]), stored);
        QCOMPARE(GridCells(C).Text(f, 15), shown);
        // Recoding changes the stored record but does not count as an edit by the clerk, so merely
        // opening a file does not lead to a question on closing it.
        QVERIFY(!doc.Modified());
        QCOMPARE(ui.Messages.size(), messages);
        if (stored == u"-1"_s) // the record as the clerk finds it in the grid
            QVERIFY(ui.Messages[0].contains(u"\nзапись «1, Иванов Иван Иванович»"_s));
        QCOMPARE(ui.Progress.last(), 28);
    }

    void duplicateReport_data()
    {
        QTest::addColumn<QList<QStringList>>("records");
        QTest::addColumn<QStringList>("report");
        const QString head = u"Обнаружены записи о документах с одинаковой серией и номером."_s;
        const QString line = u"Диплом, серия: АБ, номер: 1234567"_s;
        QTest::newRow("same institution")
            << QList<QStringList>{Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1234567"_s, u"12"_s),
                                  Fields(u"2"_s, u"3"_s, u"АБ"_s, u"1234567"_s, u"12"_s)}
            << QStringList{head, line};
        // Numbers are compared without their leading zeros, so 001234567 equals 1234567, and the
        // report shows the short form.
        QTest::newRow("numbers that differ only by leading zeros")
            << QList<QStringList>{Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1234567"_s, u"12"_s),
                                  Fields(u"2"_s, u"3"_s, u"АБ"_s, u"001234567"_s, u"12"_s)}
            << QStringList{head, line};
        // The school is part of what makes a duplicate: the same type, series and number from
        // another one are a different document.
        QTest::newRow("other institution")
            << QList<QStringList>{Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1234567"_s, u"12"_s),
                                  Fields(u"2"_s, u"3"_s, u"АБ"_s, u"1234567"_s, u"9"_s)}
            << QStringList{};
        // One line for each copy after the first, so three equal records give two lines.
        QTest::newRow("three times")
            << QList<QStringList>{Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1234567"_s, u"12"_s),
                                  Fields(u"2"_s, u"3"_s, u"АБ"_s, u"1234567"_s, u"12"_s),
                                  Fields(u"3"_s, u"3"_s, u"АБ"_s, u"1234567"_s, u"12"_s)}
            << QStringList{head, line, line};
        QTest::newRow("series in other case")
            << QList<QStringList>{Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1234567"_s, u"12"_s),
                                  Fields(u"2"_s, u"3"_s, u"аб"_s, u"1234567"_s, u"12"_s)}
            << QStringList{};
        // Written one after the other without a border, type 1 with series "0А" and type 10 with
        // series "А" are both "10А". The comparison must keep the two fields apart.
        QTest::newRow("type and series never run together")
            << QList<QStringList>{Fields(u"1"_s, u"1"_s, u"0А"_s, u"5"_s, u"12"_s),
                                  Fields(u"2"_s, u"10"_s, u"А"_s, u"5"_s, u"12"_s)}
            << QStringList{};
        QTest::newRow("two-digit type and long series")
            << QList<QStringList>{Fields(u"1"_s, u"10"_s, u"АБВ"_s, u"77"_s, u"12"_s),
                                  Fields(u"2"_s, u"10"_s, u"АБВ"_s, u"77"_s, u"12"_s)}
            << QStringList{head, u"Диплом магистра, серия: АБВ, номер: 77"_s};
        QTest::newRow("type without a name shows its code")
            << QList<QStringList>{Fields(u"1"_s, u"15"_s, u"А"_s, u"7"_s, u"12"_s),
                                  Fields(u"2"_s, u"15"_s, u"А"_s, u"7"_s, u"12"_s)}
            << QStringList{head, u"15, серия: А, номер: 7"_s};
        // Keys that differ only in case stay apart, and each repeated one is still found.
        QTest::newRow("fixed order across case")
            << QList<QStringList>{Fields(u"1"_s, u"3"_s, u"Бв"_s, u"2"_s, u"12"_s),
                                  Fields(u"2"_s, u"3"_s, u"бв"_s, u"2"_s, u"12"_s),
                                  Fields(u"3"_s, u"3"_s, u"аб"_s, u"1"_s, u"12"_s),
                                  Fields(u"4"_s, u"3"_s, u"Бв"_s, u"2"_s, u"12"_s),
                                  Fields(u"5"_s, u"3"_s, u"бв"_s, u"2"_s, u"12"_s),
                                  Fields(u"6"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s),
                                  Fields(u"7"_s, u"3"_s, u"аб"_s, u"1"_s, u"12"_s)}
            << QStringList{head, u"Диплом, серия: аб, номер: 1"_s, u"Диплом, серия: Бв, номер: 2"_s,
                           u"Диплом, серия: бв, номер: 2"_s};
    }
    void duplicateReport()
    {
        QFETCH(QList<QStringList>, records);
        QFETCH(QStringList, report);
        // An old report is in place before every row. Rows without duplicates expect it to be
        // removed, the others expect it to be replaced and not extended.
        WriteAll(P(u"Error.txt"_s), "stale report");
        OpenDocument doc;
        doc.CreateLists();
        for (const QStringList& r : records)
            doc.AppendRecords(LineStore::Of({Line(r)}));
        ScriptedInteraction ui;
        const FillReport result = DrawDiplomsList_dotDiplot(doc, C, ui);
        if (report.isEmpty()) {
            QVERIFY(!QFile::exists(P(u"Error.txt"_s)));
            QVERIFY(ui.Opened.isEmpty());
            return;
        }
        QCOMPARE(ui.Opened, QStringList{P(u"Error.txt"_s)});
        // The heading is not counted, only the lines that name a document.
        QCOMPARE(result.DuplicateLines, report.size() - 1);
        QCOMPARE(ReadAll(P(u"Error.txt"_s)), W(report.join(u"\r\n"_s) + u"\r\n"_s));
    }

    // The byte search of the grid finds what the cell texts hold, letter case
    // aside, and nothing else: names of codes, the unset personal number,
    // letters of both cases, Ё, Latin and digits, hidden columns, a letter no
    // Windows-1251 byte has.
    void byteSearchFindsWhatTheCellsShow()
    {
        const GridCells cells(C);
        QList<QStringList> records;
        records.append(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"0012345"_s, u"12"_s));
        QStringList r = Fields(u"2/2004"_s, u"10"_s, u"Mg"_s, u"777"_s, u"99"_s);
        r[F] = u"ЁЛКИН-Smith"_s;
        r[Pasp] = u"3120598A001PB5"_s;
        r[Level] = u"1"_s;
        records.append(r);
        // Type "x" and school "abc" are not numbers, so their cells are empty and the search must
        // not find the raw field text.
        r = Fields(u"3"_s, u"x"_s, u"ВГ"_s, u"1"_s, u"abc"_s);
        // An empty personal number is shown as "Не установлен", so a search for "не уст" has to
        // find a text that is nowhere in the record's bytes.
        r[Pasp] = QString();
        r[Spec] = u"Ёлочные\tигрушки"_s;
        records.append(r);
        const QStringList needles = {u"иванов"_s, u"ИВАН"_s, u"ёлк"_s, u"ЕЛК"_s, u"smith"_s, u"SMI"_s, u"12"_s, u"1"_s,
                                     u"гимназия"_s, u"№ 1"_s, u"не уст"_s, u"нет в класс"_s, u"магистр"_s, u"высш"_s,
                                     u"среднее"_s, u"pb5"_s, u"2/2"_s, u"\t"_s, u"中"_s, u"-"_s, u"0"_s, u"ё"_s, u" "_s,
                                     u"финансыx"_s, u"mg"_s};
        // Four columns are hidden in the second round. A text that stands only in one of them must
        // no longer be found.
        ColumnVisibility some = AllColumnsVisible();
        for (int col : {F, Level, School, Pasp})
            some[col] = false;
        for (const ColumnVisibility& shown : {AllColumnsVisible(), some})
            for (const QStringList& record : records) {
                const QByteArray line = Line(record);
                const RecordFields f = SplitRecord(line);
                for (const QString& needle : needles) {
                    // The expected answer comes the slow way, from the text of each visible cell
                    // compared in Unicode without regard to case. "ЕЛК" must not find "ЁЛКИН",
                    // since Е and Ё are different letters and not two cases of one.
                    bool expected = false;
                    for (int col = 0; col < 16; ++col)
                        expected = expected || (shown[col] && cells.Text(f, col).contains(needle, Qt::CaseInsensitive));
                    QVERIFY2(CellSearch(cells, shown, needle).Holds(line) == expected,
                             qPrintable(needle + u" in "_s + record.join(u'|')));
                }
            }
        // Checked apart from the others because the slow way would disagree: any text contains an
        // empty one, while the search with an empty text finds nothing.
        QVERIFY(!CellSearch(cells, AllColumnsVisible(), QString()).Holds(Line(records[0])));
    }

    // The search down and up, looked through on every core, lands where one
    // plain pass over the rows lands: below (above) the start, then around;
    // at every start, in a row order that is not the file's.
    void searchBothWaysLandsAsOnePass()
    {
        const GridCells cells(C);
        QRandomGenerator rng(23);
        for (const int n : {1, 7, 200000}) {
            QList<QByteArray> lines;
            lines.reserve(n);
            for (int i = 0; i < n; ++i) {
                QStringList f = Fields(QString::number(i), u"3"_s, u"АБ"_s, QString::number(100000 + i), u"12"_s);
                // In the large list about one row in 20,000 is a hit, some ten in all, so searches
                // run far and go around the end. In the small ones it is one in three. The fixed
                // seeds make a run repeatable.
                f[F] = rng.bounded(n > 10 ? 20000 : 3) == 0 ? u"Искомов"_s : u"Петров"_s;
                lines.append(Line(f));
            }
            const LineStore store = LineStore::Of(lines);
            std::vector<int> order(static_cast<size_t>(n));
            // order[row] is the record shown in that row. Shuffled, it makes a search that takes
            // row numbers for record numbers land on the wrong row.
            std::iota(order.begin(), order.end(), 0);
            std::shuffle(order.begin(), order.end(), std::mt19937(unsigned(n)));
            const CellSearch search(cells, AllColumnsVisible(), u"искомов"_s);
            // The answer is worked out once for each row, so the plain pass can be repeated from
            // many starts without searching 200,000 records again.
            std::vector<bool> holds(static_cast<size_t>(n));
            for (int row = 0; row < n; ++row)
                holds[size_t(row)] = search.Holds(store[order[size_t(row)]]);
            // The search of the issue, row by row.
            const auto plain = [&](int start, SearchDirection direction) -> std::optional<int> {
                if (direction == SearchDirection::Down) {
                    // Downwards the start is the first row looked at, and a start past the end is
                    // brought back to n, which goes straight to the second loop from the top.
                    for (int row = std::clamp(start, 0, n); row < n; ++row)
                        if (holds[size_t(row)])
                            return row;
                    for (int row = 0; row < n; ++row)
                        if (holds[size_t(row)])
                            return row;
                    return std::nullopt;
                }
                // The start is one past the last hit, so upwards that hit itself has to be
                // skipped. With n = 7 and start 3 the last hit was row 2: rows 1 and 0 are tried,
                // then 6 down to 0. With start 0 the first loop has no rows and the search begins
                // at the bottom.
                const int last = start - 1; // the row found last
                for (int row = std::min(last, n) - 1; row >= 0; --row)
                    if (holds[size_t(row)])
                        return row;
                for (int row = n - 1; row >= 0; --row)
                    if (holds[size_t(row)])
                        return row;
                return std::nullopt;
            };
            QList<int> starts{0, 1, n - 1, n, n + 1, n + 50};
            for (int k = 0; k < 12; ++k)
                starts.append(int(rng.bounded(n)));
            // Adds starts on, just after and two after a hit, where being off by one would show.
            // The list holds 18 starts before this and grows by three for a hit, so it stops at 42
            // at the latest.
            for (int row = 0; row < n; ++row)
                if (holds[size_t(row)] && starts.size() < 40)
                    starts << row << row + 1 << row + 2;
            for (const SearchDirection direction : {SearchDirection::Down, SearchDirection::Up})
                for (const int start : starts) {
                    // FindRow changes the start through this variable, so each call gets a fresh
                    // copy.
                    int searchStartRow = start;
                    const std::optional<int> expected = plain(start, direction);
                    QCOMPARE(FindRow(store, order, search, searchStartRow, direction), expected);
                    // After a hit the next start is the row below it, in both directions, which is
                    // what the upward search relies on. After a miss it goes back to 0.
                    QCOMPARE(searchStartRow, expected ? *expected + 1 : 0);
                }
        }
    }

    void recordsThatCannotBeShownStayInTheDocument()
    {
        // Level, type and school of this record are not valid codes, and the second record has a
        // word for its date. These cannot be shown, but they are the clerk's data and must not be
        // dropped or altered.
        QStringList bad = Fields(u"1"_s, u"-1"_s, u"АБ"_s, u"1"_s, u"abc"_s);
        bad[Level] = u"x"_s;
        QStringList badDate = Fields(u"2"_s, u"0"_s, u"АБ"_s, u"2"_s, u"5"_s, u"1999"_s, u"2004"_s, u"вчера"_s);
        const QList<QByteArray> lines{Line(bad), Line(badDate), Line(Fields(u"3"_s, u"0"_s, u"ВГ"_s, u"3"_s, u"12"_s))};
        WriteAll(P(u"f.diplom"_s), Document(lines));
        ScriptedInteraction ui;
        OpenDocument doc;
        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"f.diplom"_s)));
        QCOMPARE(doc.DiplomList().ToList(), lines);
        QCOMPARE(RecordCountText(doc), u"Записей: 3"_s);
        // One message lists all the records with problems, and the sound third record is not named
        // in it.
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(
            u"запись «1, Иванов Иван Иванович»: уровень \"x\", тип документа \"-1\", учебное заведение \"abc\""_s));
        QVERIFY(ui.Messages[0].contains(u"запись «2, Иванов Иван Иванович»: дата вручения \"вчера\""_s));
        QVERIFY(!ui.Messages[0].contains(u"запись «3"_s));
        const GridCells cells(C);
        const RecordFields f = SplitRecord(doc.DiplomList()[0]);
        // A cell whose code cannot be resolved is empty, while the other cells of the same record
        // are still shown.
        QCOMPARE(cells.Text(f, 1), QString());
        QCOMPARE(cells.Text(f, 2), QString());
        QCOMPARE(cells.Text(f, 15), QString());
        QCOMPARE(cells.Text(f, 0), u"1"_s);
        SaveDocument(doc, C, ui);
        // The save runs the check as well, and the unreadable values still come back byte for
        // byte.
        QCOMPARE(ReadAll(P(u"f.diplom"_s)), Document(lines));
    }

    void personalNumberCell_data()
    {
        QTest::addColumn<QString>("pasp");
        QTest::addColumn<QString>("shown");
        QTest::newRow("unset") << u"-"_s << u"Не установлен"_s;
        QTest::newRow("empty") << QString() << u"Не установлен"_s;
        // A single blank counts as not set, but two blanks are shown as they are: the cell does
        // not trim the field before it decides.
        QTest::newRow("one blank") << u" "_s << u"Не установлен"_s;
        QTest::newRow("two blanks") << u"  "_s << u"  "_s;
        QTest::newRow("set") << u"3120598A001PB5"_s << u"3120598A001PB5"_s;
    }
    void personalNumberCell()
    {
        QFETCH(QString, pasp);
        QFETCH(QString, shown);
        QStringList r = Fields(u"1"_s, u"0"_s, u"АБ"_s, u"1"_s, u"12"_s);
        r[Pasp] = pasp;
        const QByteArray line = Line(r);
        QCOMPARE(GridCells(C).Text(SplitRecord(line), 11), shown);
    }

    void cellsInColumnOrder()
    {
        const QByteArray line = Line(Fields(u"7"_s, u"10"_s, u"МГ"_s, u"555"_s, u"12"_s));
        const RecordFields f = SplitRecord(line);
        const GridCells cells(C);
        QStringList got;
        QByteArray utf8;
        for (int col = 0; col < 16; ++col) {
            got.append(cells.Text(f, col));
            // No tab before the first cell, so the text built cell by cell equals the cell texts
            // joined with tabs, and also the body of the row that AppendRowUtf8 makes.
            if (col)
                utf8.append('\t');
            cells.AppendUtf8(utf8, f, col);
        }
        QCOMPARE(got, (QStringList{u"7"_s, u"Высшее"_s, u"Диплом магистра"_s, u"Иванов"_s, u"Иван"_s, u"Иванович"_s,
                                   u"1999"_s, u"2004"_s, u"20.06.2004"_s, u"МГ"_s, u"555"_s, u"Не установлен"_s,
                                   u"Экономика"_s, u"Финансы"_s, u"3"_s, u"Гимназия № 1"_s}));
        QCOMPARE(QString::fromUtf8(utf8), got.join(u'\t'));
        QByteArray row = "earlier\n";
        cells.AppendRowUtf8(row, f);
        // The row is added after what the buffer already holds and ends with a line feed, so rows
        // can be gathered in one buffer.
        QCOMPARE(row, "earlier\n" + utf8 + '\n');
    }

    // A row of `show` has 16 cells whatever the fields hold.
    void showRowEscapesItsLayout()
    {
        // A tab inside a field would otherwise split it, and the row would have 17 cells; a CR or
        // LF would break the row in two. The backslash in the surname is doubled, so a written
        // "\t" can be told from an escaped tab.
        QStringList f = Fields(u"1\t2"_s, u"3"_s, u"АБ"_s, u"12345"_s, u"12"_s);
        f[F] = u"Ива\\нов"_s;
        f[Spec] = u"Эко\rно\nмика"_s;
        const GridCells cells(C);
        QByteArray out;
        cells.AppendRowUtf8(out, SplitRecord(Line(f)));
        QVERIFY(out.endsWith('\n'));
        const QList<QByteArray> row = out.chopped(1).split('\t');
        QCOMPARE(row.size(), 16);
        QCOMPARE(row[0], QByteArray("1\\t2"));
        QCOMPARE(QString::fromUtf8(row[3]), u"Ива\\\\нов"_s);
        QCOMPARE(QString::fromUtf8(row[12]), u"Эко\\rно\\nмика"_s);
        QCOMPARE(QString::fromUtf8(row[2]), u"Диплом"_s);
    }

    void emptyDocumentFillsNothing()
    {
        // With no records there is nothing to check for duplicates, so a report left by an earlier
        // merge must stay. This is unlike a filled document without duplicates, whose fill removes
        // the old report.
        WriteAll(P(u"Error.txt"_s), "earlier merge report");
        OpenDocument doc;
        doc.CreateLists();
        ScriptedInteraction ui;
        DrawDiplomsList_dotDiplot(doc, C, ui);
        QVERIFY(doc.DiplomList().isEmpty());
        // The count of an empty document is an empty text, not a count of zero.
        QCOMPARE(RecordCountText(doc), QString());
        QCOMPARE(ReadAll(P(u"Error.txt"_s)), QByteArray("earlier merge report"));
    }
};

// Makes a main function with a QCoreApplication, so the tests need no display. The class is
// declared in a source file, which is why its generated moc code is included below, after the
// declaration.
QTEST_GUILESS_MAIN(TestDocument)
#include "test_document.moc"

using namespace Qt::StringLiterals;
