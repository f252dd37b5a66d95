#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "base/Cp1251.h"
#include "core/DocumentFile.h"
#include "exchange/DocumentFormats.h"
#include "core/GridFill.h"
#include "core/Record.h"
#include "base/VedarisError.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vedaris;

namespace {

// A disk that fills up after `room` bytes, as a full disk does: writes fail
// with the system's reason, the bytes before them seem to go through.
class FillingSaveFile : public QSaveFile {
public:
    FillingSaveFile(const QString& path, qint64 room) : QSaveFile(path), Room(room) {}

protected:
    qint64 writeData(const char* data, qint64 len) override
    {
        if (len > Room) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        Room -= len;
        return QSaveFile::writeData(data, len);
    }

private:
    qint64 Room;
};

SaveFileOpener FullDiskAfter(qint64 room)
{
    return [room](const QString& path) { return std::make_unique<FillingSaveFile>(path, room); };
}

} // namespace


class TestDocument : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    Classifiers C = MakeClassifiers();

    QString P(const QString& name) const { return Dir.filePath(name); }

private slots:
    void init()
    {
        QVERIFY(FreshFolder(Dir)); // reports land in the current folder
    }

    void readSkipsHeaderAndCommentsButNoRecord()
    {
        const QByteArray record = Line(Fields(u"1"_qs, u"0"_qs, u"АБ"_qs, u"1"_qs, u"12"_qs));
        const QByteArray angled = Line(Fields(u"<7>"_qs, u"0"_qs, u"АБ"_qs, u"2"_qs, u"12"_qs));
        WriteAll(P(u"a.diplom"_qs), DiplomHeader() + "\r\n\r\n<comment>\r\n" + record + "\r\n" + angled + "\r\n");
        OpenDocument doc;
        ReadDiplomFile(doc, P(u"a.diplom"_qs));
        QCOMPARE(doc.DiplomList, (QList<QByteArray>{record, angled}));
    }

    void openTakesExtensionInAnyCase()
    {
        const QByteArray record = Line(Fields(u"1"_qs, u"0"_qs, u"АБ"_qs, u"1"_qs, u"12"_qs));
        WriteAll(P(u"A.DIPLOM"_qs), Document({record}));
        ScriptedInteraction ui;
        OpenDocument doc;
        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"A.DIPLOM"_qs)));
        QCOMPARE(doc.DiplomList.size(), 1);
        QCOMPARE(WindowCaption(doc), u"Ведарис - \"A\""_qs);
        QCOMPARE(RecordCountText(doc), u"Записей: 1"_qs);
        QCOMPARE(ui.WaitTexts, QStringList{u"Выполняется открытие файла"_qs});
        QVERIFY(!ui.WaitShown);
        QVERIFY(!doc.Modified);
    }

    void openRefusesOtherFiles()
    {
        WriteAll(P(u"a.txt"_qs), "x\r\n");
        ScriptedInteraction ui;
        OpenDocument doc;
        QVERIFY(!OpenDocumentFile(doc, C, ui, P(u"a.txt"_qs)));
        QVERIFY(!doc.IsOpen());
        QCOMPARE(WindowCaption(doc), u"Ведарис"_qs);
        QCOMPARE(ui.Messages.size(), 1);
    }

    void openOfMissingFileLeavesNoFileOpen()
    {
        ScriptedInteraction ui;
        OpenDocument doc;
        QVERIFY_THROWS_EXCEPTION(VedarisError, OpenDocumentFile(doc, C, ui, P(u"missing.diplom"_qs)));
        QVERIFY(!doc.IsOpen());
        QVERIFY(!ui.WaitShown);
    }

    void newThenCloseLeavesEmptyFile()
    {
        ScriptedInteraction ui;
        ui.TextAnswers = {u"Гимназия"_qs};
        OpenDocument doc;
        QVERIFY(NewDocument(doc, C, ui, Dir.path()));
        QCOMPARE(ui.Questions, QStringList{u"Создать файл|Имя нового файла"_qs});
        QCOMPARE(WindowCaption(doc), u"Ведарис - \"Гимназия\""_qs);
        QCOMPARE(ui.Messages, QStringList{u"Файл \""_qs + QDir::toNativeSeparators(P(u"Гимназия.diplom"_qs)) + u"\" создан"_qs});
        CloseDocument(doc, C, ui);
        QCOMPARE(ui.Questions.size(), 1);
        QVERIFY(QFile::exists(P(u"Гимназия.diplom"_qs)));
        QCOMPARE(QFileInfo(P(u"Гимназия.diplom"_qs)).size(), 0);
        QVERIFY(!doc.IsOpen());
        QVERIFY(!doc.ListsCreated);
    }

    void newRefuses_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("cancel") << std::optional<QString>() << u"Не указано имя файла..."_qs;
        QTest::newRow("empty") << std::optional<QString>(QString()) << u"Не указано имя файла..."_qs;
        QTest::newRow("exists") << std::optional<QString>(u"old"_qs) << u"Такой файл уже существует..."_qs;
        QTest::newRow("folder part") << std::optional<QString>(u"../x"_qs)
                                     << u"Имя файла не может содержать папку и символы \\ / : * ? \" < > |"_qs;
    }
    void newRefuses()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, message);
        WriteAll(P(u"old.diplom"_qs), "keep");
        ScriptedInteraction ui;
        ui.TextAnswers = {answer};
        OpenDocument doc;
        QVERIFY(!NewDocument(doc, C, ui, Dir.path()));
        QCOMPARE(ui.Messages, QStringList{message});
        QVERIFY(!doc.IsOpen());
        QCOMPARE(ReadAll(P(u"old.diplom"_qs)), QByteArray("keep"));
    }

    void saveKeepsFirstStateInTempAndCleans()
    {
        const QByteArray dirty = Line({u"12/3"_qs, u"0"_qs, u"0"_qs, u" Иванов "_qs, u"Иван"_qs, u"Иванович"_qs, u"1999"_qs,
                                       u"2004"_qs, u"01.09.2004"_qs, u"АБ/1"_qs, u"1234567"_qs, u"-"_qs,
                                       u"ЭКОНОМИКА  И УПРАВЛЕНИЕ"_qs, u"финансы"_qs, u"3 РАЗРЯД"_qs, u"12"_qs});
        const QByteArray clean = Line({u"12/3"_qs, u"0"_qs, u"0"_qs, u"Иванов"_qs, u"Иван"_qs, u"Иванович"_qs, u"1999"_qs,
                                       u"2004"_qs, u"01.09.2004"_qs, u"АБ1"_qs, u"1234567"_qs, u"-"_qs,
                                       u"Экономика и управление"_qs, u"Финансы"_qs, u"3 разряд"_qs, u"12"_qs});
        const QByteArray original = Document({dirty});
        WriteAll(P(u"b.diplom"_qs), original);
        ScriptedInteraction ui;
        OpenDocument doc;
        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"b.diplom"_qs)));
        doc.Modified = true;
        SaveDocument(doc, C, ui);
        QCOMPARE(ReadAll(P(u"b.diplom"_qs)), Document({clean}));
        QCOMPARE(ReadAll(P(u"b.diplom.temp"_qs)), original);
        QVERIFY(!doc.Modified);
        QCOMPARE(ui.Messages.last(), u"Файл \""_qs + QDir::toNativeSeparators(P(u"b.diplom"_qs)) + u"\" сохранен"_qs);
        QVERIFY(ui.WaitTexts.contains(u"Выполняется сохранение файла"_qs));
        QVERIFY(ui.WaitTexts.contains(u"Поиск и исправление ошибок..."_qs));
        QVERIFY(!ui.WaitShown);

        doc.DiplomList.append(Line(Fields(u"2"_qs, u"0"_qs, u"ВГ"_qs, u"7"_qs, u"12"_qs)));
        SaveDocument(doc, C, ui);
        QCOMPARE(ReadAll(P(u"b.diplom.temp"_qs)), original);
        QCOMPARE(ReadAll(P(u"b.diplom"_qs)), Document({clean, doc.DiplomList[1]}));
    }

    // Line ends as any editor leaves them, and lines across the reader's 1 MiB blocks.
    void linesEndWithLfCrLfOrALoneCr_data()
    {
        QTest::addColumn<QByteArray>("end");
        QTest::addColumn<qsizetype>("firstEnd"); // file offset of the first record's line end
        constexpr qsizetype block = 1 << 20;
        QTest::newRow("CR LF split across the block") << QByteArray("\r\n") << block - 1;
        QTest::newRow("CR last in the block") << QByteArray("\r") << block - 1;
        QTest::newRow("LF first in the next block") << QByteArray("\n") << block;
        QTest::newRow("a record across the block") << QByteArray("\r\n") << block - 500;
        QTest::newRow("lone CR, several MiB") << QByteArray("\r") << 3 * block + 7;
    }
    void linesEndWithLfCrLfOrALoneCr()
    {
        QFETCH(QByteArray, end);
        QFETCH(qsizetype, firstEnd);
        const QByteArray record = Line(Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"12345"_qs, u"12"_qs));
        const qsizetype before = DiplomHeader().size() + end.size();
        const QByteArray first = record + QByteArray(firstEnd - before - record.size(), 'x');
        QList<QByteArray> lines{first};
        for (int i = 0; i < 2000; ++i)
            lines.append(Line(Fields(QString::number(i), u"3"_qs, u"АБ"_qs, QString::number(20000 + i), u"12"_qs)));
        WriteAll(P(u"ends.diplom"_qs), DiplomHeader() + end + lines.join(end) + end);
        OpenDocument doc;
        ReadDiplomFile(doc, P(u"ends.diplom"_qs));
        QCOMPARE(doc.DiplomList.size(), lines.size());
        QCOMPARE(doc.DiplomList, lines);
    }

    void oldMacFileIsReadRecordByRecord()
    {
        OpenDocument doc;
        ReadDiplomFile(doc, QStringLiteral(VEDARIS_TEST_DATA "/hostile/cronly.diplom"));
        QCOMPARE(doc.DiplomList.size(), 2);
        for (const QByteArray& line : doc.DiplomList)
            QCOMPARE(line.count('\x0F'), 15);
    }

    // Every record is saved with its 16 fields; one that needs nothing is
    // written back byte for byte, even where the check would find nothing to clean.
    void recordsAreWrittenWhole()
    {
        const QByteArray odd = Line(Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"0012345"_qs, u"12"_qs)) + "\x0F" + W(u"хвост"_qs);
        const QByteArray plain = Line(Fields(u"2"_qs, u"3"_qs, u"АБ"_qs, u"12346"_qs, u"12"_qs));
        WriteAll(P(u"w.diplom"_qs), Document({QByteArray("9\x0F" "0\x0F" "3\x0F") + W(u"Петров"_qs), "no separators", odd, plain}));
        ScriptedInteraction ui;
        OpenDocument doc;
        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"w.diplom"_qs)));
        SaveDocument(doc, C, ui);
        const QList<QByteArray> lines = ReadAll(P(u"w.diplom"_qs)).split('\n');
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[1], QByteArray("9\x0F" "0\x0F" "3\x0F") + W(u"Петров"_qs) + QByteArray(12, '\x0F') + "\r");
        QCOMPARE(lines[2], "no separators" + QByteArray(15, '\x0F') + "\r");
        QCOMPARE(lines[3], odd + "\r");
        QCOMPARE(lines[4], plain + "\r");
    }

    void saveOfExchangeFileWritesDiplomAndKeepsExisting()
    {
        WriteAll(P(u"a.xml"_qs), "<xml/>");
        WriteAll(P(u"a.diplom"_qs), "older document");
        OpenDocument doc = DocumentAt(P(u"a.xml"_qs), {Line(Fields(u"1"_qs, u"0"_qs, u"АБ"_qs, u"1"_qs, u"12"_qs))});
        ScriptedInteraction ui;
        SaveDocument(doc, C, ui);
        QCOMPARE(doc.CurrentFileName, P(u"a.diplom"_qs));
        QCOMPARE(ReadAll(P(u"a.xml"_qs)), QByteArray("<xml/>"));
        QVERIFY(!QFile::exists(P(u"a.xml.temp"_qs)));
        QCOMPARE(ReadAll(P(u"a.diplom.temp"_qs)), QByteArray("older document"));
        QCOMPARE(ReadAll(P(u"a.diplom"_qs)), Document(doc.DiplomList));
    }

    void saveOfExchangeFileNeverLosesARegister()
    {
        WriteAll(P(u"g.xml"_qs), "<xml/>");
        WriteAll(P(u"g.diplom"_qs), "saved twice already");
        WriteAll(P(u"g.diplom.temp"_qs), "first state");
        OpenDocument doc = DocumentAt(P(u"g.xml"_qs), {Line(Fields(u"1"_qs, u"0"_qs, u"АБ"_qs, u"1"_qs, u"12"_qs))});
        ScriptedInteraction ui;
        SaveDocument(doc, C, ui);
        QCOMPARE(ReadAll(P(u"g.diplom.temp"_qs)), QByteArray("first state"));
        QCOMPARE(ReadAll(P(u"g.diplom.1.temp"_qs)), QByteArray("saved twice already"));
        QCOMPARE(ReadAll(P(u"g.diplom"_qs)), Document(doc.DiplomList));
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
        QVERIFY(QDir(Dir.path()).mkpath(u"Error.txt/inside"_qs)); // neither written nor removed
        const QByteArray line = Line(Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"1"_qs, u"12"_qs));
        const QByteArray other = Line(Fields(u"2"_qs, u"3"_qs, u"АБ"_qs, u"2"_qs, u"12"_qs));
        WriteAll(P(u"h.diplom"_qs), Document({line, duplicates ? line : other}));
        ScriptedInteraction ui;
        OpenDocument doc;
        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"h.diplom"_qs)));
        QCOMPARE(doc.DiplomList.size(), 2);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].startsWith(u"Отчет о дубликатах не записан."_qs));
        QVERIFY2(ui.Messages[0].contains(QDir::toNativeSeparators(P(u"Error.txt"_qs))), qPrintable(ui.Messages[0]));
        QDir(P(u"Error.txt"_qs)).removeRecursively();
    }

    void saveOfLegacyFileLeavesItAsTemp()
    {
        WriteAll(P(u"c.kmFL"_qs), "legacy");
        OpenDocument doc = DocumentAt(P(u"c.kmFL"_qs), {Line(Fields(u"1"_qs, u"0"_qs, u"АБ"_qs, u"1"_qs, u"12"_qs))});
        ScriptedInteraction ui;
        SaveDocument(doc, C, ui);
        QVERIFY(!QFile::exists(P(u"c.kmFL"_qs)));
        QCOMPARE(ReadAll(P(u"c.kmFL.temp"_qs)), QByteArray("legacy"));
        QCOMPARE(ReadAll(P(u"c.diplom"_qs)), Document(doc.DiplomList));
    }

    // The disk fills while the cleaned records are written: the document in
    // memory, the file and its ".temp" copy are exactly as before the command.
    void saveOnAFullDiskChangesNothing_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::newRow("nothing fits") << qint64(0);
        QTest::newRow("part of the records fit") << qint64(4000);
        QTest::newRow("several MiB fit") << qint64(3 << 20);
    }
    void saveOnAFullDiskChangesNothing()
    {
        QFETCH(qint64, room);
        QList<QByteArray> records;
        for (int i = 0; i < 40000; ++i) {
            QStringList f = Fields(QString::number(i), u"3"_qs, u"АБ"_qs, QString::number(100000 + i), u"12"_qs);
            f[F] = u"  иванов "_qs; // the check would clean it
            records.append(Line(f));
        }
        const QByteArray onDisk = Document(records.mid(0, 10));
        WriteAll(P(u"f.diplom"_qs), onDisk);
        WriteAll(P(u"f.diplom.temp"_qs), "first state");
        OpenDocument doc = DocumentAt(P(u"f.diplom"_qs), records);
        doc.DocKeys = {"k"};
        doc.Modified = true;
        ScriptedInteraction ui;
        try {
            SaveDocument(doc, C, ui, FullDiskAfter(room));
            QFAIL("the save reported success");
        } catch (const VedarisError& e) {
            QVERIFY2(e.message().contains(u"No space left on device"_qs), qPrintable(e.message()));
            QVERIFY(e.message().contains(QDir::toNativeSeparators(P(u"f.diplom"_qs))));
        }
        QCOMPARE(doc.DiplomList, records);
        QCOMPARE(doc.DocKeys, QList<QByteArray>{"k"});
        QVERIFY(doc.Modified);
        QCOMPARE(doc.CurrentFileName, P(u"f.diplom"_qs));
        QCOMPARE(ReadAll(P(u"f.diplom"_qs)), onDisk);
        QCOMPARE(ReadAll(P(u"f.diplom.temp"_qs)), QByteArray("first state"));
        QVERIFY(!ui.Messages.contains(u"Файл \""_qs + QDir::toNativeSeparators(P(u"f.diplom"_qs)) + u"\" сохранен"_qs));
        QVERIFY(!ui.WaitShown);
        QCOMPARE(ui.WaitWindowsShown, 1); // the check inside the save shows no window of its own
        // With room on the disk the same save goes through.
        SaveDocument(doc, C, ui);
        QVERIFY(!doc.Modified);
        QCOMPARE(SplitRecordTexts(doc.DiplomList[0])[F], u"иванов"_qs); // cleaned of its blanks
    }

    void failedSaveChangesNothing()
    {
        // The ".diplom" of an exchange file is a folder: it cannot be written.
        WriteAll(P(u"d.xml"_qs), "<xml/>");
        QVERIFY(QDir(Dir.path()).mkdir(u"d.diplom"_qs));
        QStringList f = Fields(u"1"_qs, u"0"_qs, u"АБ"_qs, u"1"_qs, u"12"_qs);
        f[F] = u" петров  "_qs; // the check would clean it
        const QList<QByteArray> records{Line(f)};
        OpenDocument doc = DocumentAt(P(u"d.xml"_qs), records);
        doc.Modified = true;
        ScriptedInteraction ui;
        QVERIFY_THROWS_EXCEPTION(VedarisError, SaveDocument(doc, C, ui));
        QCOMPARE(doc.DiplomList, records);
        QCOMPARE(doc.CurrentFileName, P(u"d.xml"_qs));
        QVERIFY(doc.Modified);
        QVERIFY(!ui.WaitShown);
        // Closing then asks, fails again, and keeps the document open.
        ui.YesNoAnswers = {true};
        QVERIFY_THROWS_EXCEPTION(VedarisError, CloseDocument(doc, C, ui));
        QVERIFY(doc.IsOpen());
        QCOMPARE(doc.DiplomList.size(), 1);
    }

    void closeAsksOnlyWithChanges()
    {
        const QByteArray original = Document({Line(Fields(u"1"_qs, u"0"_qs, u"АБ"_qs, u"1"_qs, u"12"_qs))});
        WriteAll(P(u"e.diplom"_qs), original);
        ScriptedInteraction ui;
        OpenDocument doc;
        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"e.diplom"_qs)));
        doc.DiplomList.append(Line(Fields(u"2"_qs, u"0"_qs, u"АБ"_qs, u"2"_qs, u"12"_qs)));
        doc.Modified = true;
        ui.YesNoAnswers = {false};
        CloseDocument(doc, C, ui);
        QCOMPARE(ui.Questions, QStringList{u"Сохранить файл \"e\" перед закрытием?"_qs});
        QCOMPARE(ReadAll(P(u"e.diplom"_qs)), original);
        QVERIFY(!doc.IsOpen());

        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"e.diplom"_qs)));
        doc.DiplomList.append(Line(Fields(u"2"_qs, u"0"_qs, u"АБ"_qs, u"2"_qs, u"12"_qs)));
        doc.Modified = true;
        ui.YesNoAnswers = {true};
        CloseDocument(doc, C, ui);
        QCOMPARE(ReadAll(P(u"e.diplom"_qs)).count("\r\n"), 3);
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
        QTest::newRow("finished after the rename") << u"0"_qs << u"1999"_qs << u"2004"_qs << u"20.06.2004"_qs << u"5"_qs
                                                   << u"9"_qs << u"Политехнический колледж"_qs << 0;
        QTest::newRow("finished before the rename") << u"0"_qs << u"1999"_qs << u"2002"_qs << u"20.06.2002"_qs << u"5"_qs
                                                    << u"5"_qs << u"Политехнический техникум"_qs << 0;
        QTest::newRow("duplicate type") << u"1"_qs << u"1999"_qs << u"2004"_qs << u"20.06.2004"_qs << u"5"_qs
                                        << u"5"_qs << u"Политехнический техникум"_qs << 0;
        QTest::newRow("entered before 1991") << u"0"_qs << u"1985"_qs << u"2004"_qs << u"20.06.2004"_qs << u"5"_qs
                                             << u"5"_qs << u"Политехнический техникум"_qs << 0;
        QTest::newRow("issued on the day the name starts") << u"0"_qs << u"1999"_qs << u"2004"_qs << u"01.01.2003"_qs
                                                           << u"5"_qs << u"5"_qs << u"Политехнический техникум"_qs << 0;
        QTest::newRow("no name before the issue date") << u"0"_qs << u"1999"_qs << u"2004"_qs << u"20.06.2004"_qs
                                                       << u"20"_qs << u"-1"_qs << u"Нет в классификаторе."_qs << 1;
        QTest::newRow("code not in classifier") << u"0"_qs << u"1999"_qs << u"2004"_qs << u"20.06.2004"_qs << u"77"_qs
                                                << u"77"_qs << u"Нет в классификаторе."_qs << 1;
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
        doc.DiplomList = {Line(Fields(u"1"_qs, type, u"АБ"_qs, u"1"_qs, school, start, stop, issued))};
        ScriptedInteraction ui;
        DrawDiplomsList_dotDiplot(doc, C, ui);
        const RecordFields f = SplitRecord(doc.DiplomList[0]);
        QCOMPARE(cp1251::Decode(f[School]), stored);
        QCOMPARE(GridCells(C).Text(f, 15), shown);
        QVERIFY(!doc.Modified);
        QCOMPARE(ui.Messages.size(), messages);
        QCOMPARE(ui.Progress.last(), 28);
    }

    void duplicateReport_data()
    {
        QTest::addColumn<QList<QStringList>>("records");
        QTest::addColumn<QStringList>("report");
        const QString head = u"Обнаружены записи о документах с одинаковой серией и номером."_qs;
        const QString line = u"Диплом, серия: АБ, номер: 1234567"_qs;
        QTest::newRow("same institution")
            << QList<QStringList>{Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"1234567"_qs, u"12"_qs),
                                  Fields(u"2"_qs, u"3"_qs, u"АБ"_qs, u"1234567"_qs, u"12"_qs)}
            << QStringList{head, line};
        QTest::newRow("numbers that differ only by leading zeros")
            << QList<QStringList>{Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"1234567"_qs, u"12"_qs),
                                  Fields(u"2"_qs, u"3"_qs, u"АБ"_qs, u"001234567"_qs, u"12"_qs)}
            << QStringList{head, line};
        QTest::newRow("other institution")
            << QList<QStringList>{Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"1234567"_qs, u"12"_qs),
                                  Fields(u"2"_qs, u"3"_qs, u"АБ"_qs, u"1234567"_qs, u"9"_qs)}
            << QStringList{};
        QTest::newRow("three times")
            << QList<QStringList>{Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"1234567"_qs, u"12"_qs),
                                  Fields(u"2"_qs, u"3"_qs, u"АБ"_qs, u"1234567"_qs, u"12"_qs),
                                  Fields(u"3"_qs, u"3"_qs, u"АБ"_qs, u"1234567"_qs, u"12"_qs)}
            << QStringList{head, line, line};
        QTest::newRow("series in other case")
            << QList<QStringList>{Fields(u"1"_qs, u"3"_qs, u"АБ"_qs, u"1234567"_qs, u"12"_qs),
                                  Fields(u"2"_qs, u"3"_qs, u"аб"_qs, u"1234567"_qs, u"12"_qs)}
            << QStringList{};
        QTest::newRow("type and series never run together")
            << QList<QStringList>{Fields(u"1"_qs, u"1"_qs, u"0А"_qs, u"5"_qs, u"12"_qs),
                                  Fields(u"2"_qs, u"10"_qs, u"А"_qs, u"5"_qs, u"12"_qs)}
            << QStringList{};
        QTest::newRow("two-digit type and long series")
            << QList<QStringList>{Fields(u"1"_qs, u"10"_qs, u"АБВ"_qs, u"77"_qs, u"12"_qs),
                                  Fields(u"2"_qs, u"10"_qs, u"АБВ"_qs, u"77"_qs, u"12"_qs)}
            << QStringList{head, u"Диплом магистра, серия: АБВ, номер: 77"_qs};
        QTest::newRow("type without a name shows its code")
            << QList<QStringList>{Fields(u"1"_qs, u"15"_qs, u"А"_qs, u"7"_qs, u"12"_qs),
                                  Fields(u"2"_qs, u"15"_qs, u"А"_qs, u"7"_qs, u"12"_qs)}
            << QStringList{head, u"15, серия: А, номер: 7"_qs};
        // Keys that differ only in case stay apart, and each repeated one is still found.
        QTest::newRow("fixed order across case")
            << QList<QStringList>{Fields(u"1"_qs, u"3"_qs, u"Бв"_qs, u"2"_qs, u"12"_qs),
                                  Fields(u"2"_qs, u"3"_qs, u"бв"_qs, u"2"_qs, u"12"_qs),
                                  Fields(u"3"_qs, u"3"_qs, u"аб"_qs, u"1"_qs, u"12"_qs),
                                  Fields(u"4"_qs, u"3"_qs, u"Бв"_qs, u"2"_qs, u"12"_qs),
                                  Fields(u"5"_qs, u"3"_qs, u"бв"_qs, u"2"_qs, u"12"_qs),
                                  Fields(u"6"_qs, u"3"_qs, u"АБ"_qs, u"1"_qs, u"12"_qs),
                                  Fields(u"7"_qs, u"3"_qs, u"аб"_qs, u"1"_qs, u"12"_qs)}
            << QStringList{head, u"Диплом, серия: аб, номер: 1"_qs, u"Диплом, серия: Бв, номер: 2"_qs,
                           u"Диплом, серия: бв, номер: 2"_qs};
    }
    void duplicateReport()
    {
        QFETCH(QList<QStringList>, records);
        QFETCH(QStringList, report);
        WriteAll(P(u"Error.txt"_qs), "stale report");
        OpenDocument doc;
        doc.CreateLists();
        for (const QStringList& r : records)
            doc.DiplomList.append(Line(r));
        ScriptedInteraction ui;
        const FillReport result = DrawDiplomsList_dotDiplot(doc, C, ui);
        QCOMPARE(doc.DocKeys.size(), records.size());
        if (report.isEmpty()) {
            QVERIFY(!QFile::exists(P(u"Error.txt"_qs)));
            QVERIFY(ui.Opened.isEmpty());
            return;
        }
        QCOMPARE(ui.Opened, QStringList{P(u"Error.txt"_qs)});
        QCOMPARE(result.DuplicateLines, report.size() - 1);
        QCOMPARE(ReadAll(P(u"Error.txt"_qs)), W(report.join(u"\r\n"_qs) + u"\r\n"_qs));
    }

    void recordsThatCannotBeShownStayInTheDocument()
    {
        QStringList bad = Fields(u"1"_qs, u"-1"_qs, u"АБ"_qs, u"1"_qs, u"abc"_qs);
        bad[Level] = u"x"_qs;
        QStringList badDate = Fields(u"2"_qs, u"0"_qs, u"АБ"_qs, u"2"_qs, u"5"_qs, u"1999"_qs, u"2004"_qs, u"вчера"_qs);
        const QList<QByteArray> lines{Line(bad), Line(badDate), Line(Fields(u"3"_qs, u"0"_qs, u"ВГ"_qs, u"3"_qs, u"12"_qs))};
        WriteAll(P(u"f.diplom"_qs), Document(lines));
        ScriptedInteraction ui;
        OpenDocument doc;
        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"f.diplom"_qs)));
        QCOMPARE(doc.DiplomList, lines);
        QCOMPARE(RecordCountText(doc), u"Записей: 3"_qs);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"запись 1: уровень \"x\", тип документа \"-1\", учебное заведение \"abc\""_qs));
        QVERIFY(ui.Messages[0].contains(u"запись 2: дата вручения \"вчера\""_qs));
        QVERIFY(!ui.Messages[0].contains(u"запись 3"_qs));
        const GridCells cells(C);
        const RecordFields f = SplitRecord(doc.DiplomList[0]);
        QCOMPARE(cells.Text(f, 1), QString());
        QCOMPARE(cells.Text(f, 2), QString());
        QCOMPARE(cells.Text(f, 15), QString());
        QCOMPARE(cells.Text(f, 0), u"1"_qs);
        SaveDocument(doc, C, ui);
        QCOMPARE(ReadAll(P(u"f.diplom"_qs)), Document(lines));
    }

    void personalNumberCell_data()
    {
        QTest::addColumn<QString>("pasp");
        QTest::addColumn<QString>("shown");
        QTest::newRow("unset") << u"-"_qs << u"Не установлен"_qs;
        QTest::newRow("empty") << QString() << u"Не установлен"_qs;
        QTest::newRow("one blank") << u" "_qs << u"Не установлен"_qs;
        QTest::newRow("two blanks") << u"  "_qs << u"  "_qs;
        QTest::newRow("set") << u"3120598A001PB5"_qs << u"3120598A001PB5"_qs;
    }
    void personalNumberCell()
    {
        QFETCH(QString, pasp);
        QFETCH(QString, shown);
        QStringList r = Fields(u"1"_qs, u"0"_qs, u"АБ"_qs, u"1"_qs, u"12"_qs);
        r[Pasp] = pasp;
        const QByteArray line = Line(r);
        QCOMPARE(GridCells(C).Text(SplitRecord(line), 11), shown);
    }

    void cellsInColumnOrder()
    {
        const QByteArray line = Line(Fields(u"7"_qs, u"10"_qs, u"МГ"_qs, u"555"_qs, u"12"_qs));
        const RecordFields f = SplitRecord(line);
        const GridCells cells(C);
        QStringList got;
        QByteArray utf8;
        for (int col = 0; col < 16; ++col) {
            got.append(cells.Text(f, col));
            if (col)
                utf8.append('\t');
            cells.AppendUtf8(utf8, f, col);
        }
        QCOMPARE(got, (QStringList{u"7"_qs, u"Высшее"_qs, u"Диплом магистра"_qs, u"Иванов"_qs, u"Иван"_qs, u"Иванович"_qs,
                                   u"1999"_qs, u"2004"_qs, u"20.06.2004"_qs, u"МГ"_qs, u"555"_qs, u"Не установлен"_qs,
                                   u"Экономика"_qs, u"Финансы"_qs, u"3"_qs, u"Гимназия № 1"_qs}));
        QCOMPARE(QString::fromUtf8(utf8), got.join(u'\t'));
        QByteArray row = "earlier\n";
        cells.AppendRowUtf8(row, f);
        QCOMPARE(row, "earlier\n" + utf8 + '\n');
    }

    // A row of `show` has 16 cells whatever the fields hold.
    void showRowEscapesItsLayout()
    {
        QStringList f = Fields(u"1\t2"_qs, u"3"_qs, u"АБ"_qs, u"12345"_qs, u"12"_qs);
        f[F] = u"Ива\\нов"_qs;
        f[Spec] = u"Эко\rно\nмика"_qs;
        const GridCells cells(C);
        QByteArray out;
        cells.AppendRowUtf8(out, SplitRecord(Line(f)));
        QVERIFY(out.endsWith('\n'));
        const QList<QByteArray> row = out.chopped(1).split('\t');
        QCOMPARE(row.size(), 16);
        QCOMPARE(row[0], QByteArray("1\\t2"));
        QCOMPARE(QString::fromUtf8(row[3]), u"Ива\\\\нов"_qs);
        QCOMPARE(QString::fromUtf8(row[12]), u"Эко\\rно\\nмика"_qs);
        QCOMPARE(QString::fromUtf8(row[2]), u"Диплом"_qs);
    }

    void emptyDocumentFillsNothing()
    {
        WriteAll(P(u"Error.txt"_qs), "earlier merge report");
        OpenDocument doc;
        doc.CreateLists();
        ScriptedInteraction ui;
        DrawDiplomsList_dotDiplot(doc, C, ui);
        QVERIFY(doc.DocKeys.isEmpty());
        QCOMPARE(RecordCountText(doc), QString());
        QCOMPARE(ReadAll(P(u"Error.txt"_qs)), QByteArray("earlier merge report"));
    }
};

QTEST_GUILESS_MAIN(TestDocument)
#include "test_document.moc"
