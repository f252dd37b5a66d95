/*
 * Exercises the XML export, the XML reader and the statistics report through real files in a
 * temporary folder. A test builds records as byte lines, puts them in a document that gets its
 * name from a path in that folder, runs the command and compares the resulting file byte for byte.
 * ScriptedInteraction stands in for the user: it collects messages, progress, wait texts and
 * opened files, so what the user is told is checked as strictly as the output. Reading goes the
 * other way, from handmade or exported bytes to a list of records or a refusal. The folder is
 * renewed before each test and each data row, so no row may count on files left by another.
 */
#include "Fixtures.h"
#include "ScriptedInteraction.h"

#include "base/VedarisError.h"
#include "core/DocumentFile.h"
#include "exchange/DocumentFormats.h"
#include "core/Record.h"
#include "exchange/Statistics.h"
#include "exchange/XmlExchange.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

using namespace vedaris;

namespace {

// Puts the sixteen field texts in the order in which a record stores them. The tests index the
// split record by field constants such as Pasp or School, and the expected lists are written in
// this same order, so a parameter may not be moved alone.
QStringList Rec(const QString& regNum, const QString& level, const QString& type, const QString& f, const QString& i,
                const QString& o, const QString& start, const QString& stop, const QString& issued, const QString& ser,
                const QString& num, const QString& pasp, const QString& spec, const QString& spz, const QString& kw,
                const QString& school)
{
    return {regNum, level, type, f, i, o, start, stop, issued, ser, num, pasp, spec, spz, kw, school};
}

// These two records and export_golden.xml describe the same document and have to change together.
// The first collects text that needs escaping (a quote, an ampersand, angle brackets and "]]>")
// and an institution code, 77, that the classifier lacks. The second is a plain record with a
// blank Pasp and an empty Spz.
const QList<QByteArray> GoldenRecords = {
    Line(Rec(u"12\"&<"_s, u"0"_s, u"10"_s, u"Смит & Ко <1>"_s, u"Иван"_s, u"Иванович"_s, u"1999"_s, u"2004"_s,
             u"20.06.2004"_s, u"МГ"_s, u"555"_s, u"-"_s, u"a]]>b"_s, u"Финансы"_s, u"3"_s, u"77"_s)),
    Line(Rec(u"13"_s, u"1"_s, u"3"_s, u"Петрова"_s, u"Анна"_s, u"Сергеевна"_s, u"2000"_s, u"2004"_s,
             u"01.07.2004"_s, u"АБ"_s, u"1234567"_s, u"  "_s, u"Экономика"_s, QString(), u"-"_s, u"12"_s)),
};

QByteArray Golden() { return ReadAll(QStringLiteral(VEDARIS_TEST_DATA "/exchange/export_golden.xml")); }

// A small exchange file: the prolog, diploms and the given record elements.
QByteArray Exchange(const QString& records)
{
    return W(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<diploms>\r\n"_s + records + u"</diploms>\r\n"_s);
}

// Both arguments go in without escaping, so that a caller can pass markup, character references or
// entity references as they are. The closing line break keeps each record on a line of its own.
QString Diplom(const QString& regNum, const QString& inner)
{
    return u"<diplom RegNum=\""_s + regNum + u"\">"_s + inner + u"</diplom>\r\n"_s;
}

// The fifteen elements that a record has besides its RegNum attribute, all valid: the names read
// back as level 0, document type 3 and institution 12. Tests spoil one element by text
// replacement. A replacement that finds nothing changes nothing and gives no error, so the
// searched texts in those tests must follow any edit made here.
const QString AllFields = u"<Level>Высшее</Level><DocType>Диплом</DocType><F>Иванов</F><I>Иван</I><O>Иванович</O>"
                          u"<Start>1999</Start><Stop>2004</Stop><Create>20.06.2004</Create><Ser>АБ</Ser><Num>1</Num>"
                          u"<Pasp>-</Pasp><Spec>Экономика</Spec><Spz>Финансы</Spz><Kw>3</Kw><School>Гимназия № 1</School>"_s;

// A device that gives `good` bytes of a buffer, then fails: a disk or a
// network folder that goes away while the file is read.
class FailingDevice : public QBuffer {
public:
    // The device reads from its own copy of the bytes. setBuffer has to come before open, because
    // QBuffer does not accept another buffer while it is open.
    FailingDevice(const QByteArray& bytes, qint64 good) : Bytes(bytes), Good(good)
    {
        setBuffer(&Bytes);
        open(QIODevice::ReadOnly);
    }

protected:
    // Gives the good bytes first and the error only on the next read. With Good = 10, a read of
    // 100 at position 8 yields 2 bytes, and the read at position 10 returns -1. When Good equals
    // the size of the buffer all bytes are given, and a read at the very end returns -1 too.
    qint64 readData(char* data, qint64 max) override
    {
        if (pos() >= Good) {
            setErrorString(u"Input/output error"_s);
            return -1;
        }
        // The difference is above zero here, since positions at or past Good have already
        // returned.
        return QBuffer::readData(data, std::min(max, Good - pos()));
    }

private:
    // QBuffer keeps a pointer to this array and not a copy, so it must live and stay in place as
    // long as the device is read.
    QByteArray Bytes;
    qint64 Good;
};

// A file that gives at most `piece` bytes a read: a record of the export's
// own layout comes in many pieces, as it may at the end of any block.
class TricklingFile : public QFile {
public:
    TricklingFile(const QString& path, qint64 piece) : QFile(path), Piece(piece) {}

protected:
    // A short read is legal for a QIODevice and does not mean the end of the file, so a reader has
    // to go on asking. Piece must be above zero, or a read would give nothing while data remains.
    qint64 readData(char* data, qint64 max) override { return QFile::readData(data, std::min(max, Piece)); }

private:
    qint64 Piece;
};

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot without that ending, which then runs once for each row. The _data slot runs before init is
// called for its rows, so what a row needs is best carried in the row as bytes.
class TestExchange : public QObject {
    Q_OBJECT

    QTemporaryDir Dir;
    // The expected results depend on the names behind these codes: level 0 is "Высшее", types 3
    // and 10 are "Диплом" and "Диплом магистра", institutions 12 and 5 are "Гимназия № 1" and
    // "Политехнический техникум". Level 7, type "x" and institution 77 have no name.
    Classifiers C = MakeClassifiers();
    QString P(const QString& name) const { return Dir.filePath(name); }

    // The name matters even though the records are given directly, because the names of the
    // exchange file and the report are built from it.
    OpenDocument Doc(const QString& name, const QList<QByteArray>& records) const { return DocumentAt(P(name), records); }

    // Reads an exchange file; the records, or nullopt when it was refused.
    std::optional<QList<QByteArray>> Read(const QByteArray& bytes, ScriptedInteraction& ui)
    {
        WriteAll(P(u"in.xml"_s), bytes);
        OpenDocument doc;
        // The lists must exist before the reader can append to the document.
        doc.CreateLists();
        if (!ReadXmlFile(doc, C, ui, P(u"in.xml"_s))) {
            // A refusal must leave the list empty. QVERIFY cannot be used in a function that
            // returns a value, so a breach is returned as a made-up record: the caller, expecting
            // nullopt, then fails on it.
            if (!doc.DiplomList().isEmpty())
                return QList<QByteArray>{"refused, yet records were appended"};
            return std::nullopt;
        }
        return doc.DiplomList().ToList();
    }

private slots:
    // Called by Qt Test before every test function and before every row of a data-driven one.
    void init()
    {
        QVERIFY(FreshFolder(Dir)); // reports land in the current folder
    }

    void exportIsByteExact()
    {
        // The name has two dots on purpose: the export keeps the part before the first, so
        // group.2008.diplom gives Export_group.xml.
        const OpenDocument doc = Doc(u"group.2008.diplom"_s, GoldenRecords);
        ScriptedInteraction ui;
        const QString path = ExportCommand(doc, C, ui);
        QCOMPARE(path, P(u"Export_group.xml"_s));
        QCOMPARE(ReadAll(path), Golden());
        // Exactly one message is expected, although the first record's institution 77 has no name.
        // A missing institution name is written as its substitute text without a warning, unlike a
        // level or type without a name.
        QCOMPARE(ui.Messages, QStringList{u"Сформирован файл \""_s + QDir::toNativeSeparators(path) + u'"'});
    }

    // The records are written in place from every core where the disk
    // allows it, in file order elsewhere: the same bytes over many runs, and
    // the same messages.
    void bothWritersWriteTheSameBytes()
    {
        QList<QByteArray> records;
        // 24581 records: three full runs of 8192 and a last one of 5, so that both full and short
        // runs are written.
        for (int i = 0; i < 3 * 8192 + 5; ++i) {
            // The fields vary with different periods (2, 3, 4, 5, 7 and 1000), so record lengths
            // keep changing. A record's place in the file is the sum of all lengths before it, and
            // one wrongly measured record would shift everything after it.
            QStringList f = Fields(QString::number(i), QString::number(i % 4 == 0 ? 10 : 3), u"АБ"_s,
                                   QString::number(100000 + i), i % 7 == 0 ? u"99"_s : u"12"_s);
            f[F] = i % 5 == 0 ? u"Смит & <Ко> ]]> \"кавычки\""_s : u"Петров"_s;
            f[RegNum] = i % 3 == 0 ? u"1\t\"2\"&3"_s : QString::number(i);
            f[Pasp] = i % 2 ? u"-"_s : QString::number(i);
            // Records 0, 1000 and so on up to 24000 get a level without a name. All 25 must be
            // covered by a single message, which is checked to name record 0.
            f[Level] = i % 1000 == 0 ? u"7"_s : u"0"_s; // no name
            records.append(Line(f));
        }
        const OpenDocument doc = Doc(u"w.diplom"_s, records);
        ScriptedInteraction fastest, inOrder;
        // Both exports write to the same path, so the first result is read into memory before the
        // second export replaces it.
        const QByteArray inPlace = ReadAll(ExportToXml(doc, C, fastest));
        const QByteArray ordered = ReadAll(ExportToXml(doc, C, inOrder, ExportWriting::InOrder));
        // The shift binds tighter than the comparison: the limit is 6291456 bytes, about 256 for
        // each of the 24581 records.
        QVERIFY(inPlace.size() > 6 << 20);
        // Comparing the sizes first shows both numbers when a length is wrong; the comparison of
        // the contents below tells only that they differ.
        QCOMPARE(inPlace.size(), ordered.size());
        QVERIFY(inPlace == ordered);
        // The last record is number 24580, which leaves 3 when divided by 7, so it has institution
        // 12 and ends with that name. The check shows that the tail of the file is complete and
        // that nothing follows the closing tag.
        QVERIFY(inPlace.endsWith(W(u"    <School>Гимназия № 1</School>\r\n  </diplom>\r\n</diploms>\r\n"_s)));
        QCOMPARE(fastest.Messages, inOrder.Messages);
        QCOMPARE(fastest.Messages.size(), 1);
        QVERIFY(fastest.Messages[0].contains(u"запись "_s + RecordName(records[0], 0) + u": Level \"7\""_s));
        QCOMPARE(fastest.Progress.last(), 28);
        QCOMPARE(inOrder.Progress.last(), 28);

        // Two writers that agree could still both be wrong, so the in-order one is also held
        // against the golden file; the default writer is compared with it in the test above.
        ScriptedInteraction golden;
        QCOMPARE(ReadAll(ExportToXml(Doc(u"g.diplom"_s, GoldenRecords), C, golden, ExportWriting::InOrder)), Golden());
    }

    // A page the disk cannot give while the records are written in place (a
    // full tmpfs; here the unfinished file cut short under the writers) fails
    // the export as a full disk does: the program goes on, the earlier
    // exchange file stays as it was and nothing is left behind.
    void aPageTheDiskCannotGiveFailsTheExport()
    {
#ifdef Q_OS_LINUX
        // The file system under the temporary folder decides whether the case can be tried at all;
        // elsewhere the records go in file order and the row of events below would not happen.
        struct statfs disk {};
        QCOMPARE(::statfs(QFile::encodeName(Dir.path()).constData(), &disk), 0);
        if (disk.f_type != TMPFS_MAGIC && disk.f_type != EXT4_SUPER_MAGIC && disk.f_type != XFS_SUPER_MAGIC)
            QSKIP("the records are written in place on tmpfs, ext4 and xfs only");
        // Many runs of records; the cut, as the writing starts, takes the
        // second half of the room away: the runs before it are written, those
        // after it meet pages that are gone, whichever core writes them.
        const QList<QByteArray> records(16 * 8192 + 1, Line(Fields(u"1"_s, u"3"_s, u"АБ"_s, u"1"_s, u"12"_s)));
        const QString target = P(u"Export_cut.xml"_s);
        // An earlier file at the target shows whether a failed export touches it.
        WriteAll(target, "earlier export");
        ScriptedInteraction ui;
        bool cut = false;
        // Runs inside the export, whenever progress is told. The flag is set once a truncation
        // succeeds, so the file is halved a single time and later calls leave it alone.
        ui.OnProgress = [&] {
            // The unfinished file has no name: it is found among the open files.
            const QDir fds(u"/proc/self/fd"_s);
            // Each entry's name is a descriptor number and its link leads to the open file. The
            // link of a file without a name leads to no existing path, and QDir lists such broken
            // links only with the System flag. The folder prefix and the "(deleted)" mark keep
            // other open files of the process from being cut.
            for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
                if (struct stat file {}; !cut && fd.symLinkTarget().startsWith(Dir.path())
                    && fd.symLinkTarget().contains(u"(deleted)"_s) && ::fstat(fd.fileName().toInt(), &file) == 0)
                    cut = ::ftruncate(fd.fileName().toInt(), file.st_size / 2) == 0;
        };
        QCOMPARE(ExportToXml(Doc(u"cut.diplom"_s, records), C, ui), QString());
        // Without this check the test could pass for another reason: it proves that the file was
        // found and shortened during the export.
        QVERIFY(cut);
        QCOMPARE(ReadAll(target), QByteArray("earlier export"));
        // One message, because ExportToXml is called directly. ExportCommand would add its own
        // line that the export was not done.
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages[0].startsWith(u"Не удалось записать файл \""_s + QDir::toNativeSeparators(target)),
                 qPrintable(ui.Messages[0]));
        // Hidden files are listed as well, so a leftover temporary file whose name starts like the
        // target's would be seen.
        QCOMPARE(QDir(Dir.path()).entryList({u"Export_cut*"_s}, QDir::Files | QDir::Hidden), QStringList{u"Export_cut.xml"_s});
#else
        QSKIP("the records are written in place on Linux only");
#endif
    }

    void exportOfEmptyDocument()
    {
        ScriptedInteraction ui;
        // The prefix is added even to a name that already has it, so Export_a.diplom gives
        // Export_Export_a.xml.
        const QString path = ExportToXml(Doc(u"Export_a.diplom"_s, {}), C, ui);
        QCOMPARE(path, P(u"Export_Export_a.xml"_s));
        QCOMPARE(ReadAll(path), QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<diploms>\r\n</diploms>\r\n"));
    }

    void exportWithoutNamesWarnsOnce()
    {
        QList<QByteArray> records = GoldenRecords;
        // Level "-1" and type "x" match no classifier entry. The same record is added twice, to
        // show that a repeated value is told once while both records are still exported, with
        // empty elements in place of the names.
        QStringList r = Rec(u"1"_s, u"-1"_s, u"x"_s, u"А"_s, u"Б"_s, u"В"_s, u"1999"_s, u"2004"_s, u"01.07.2004"_s,
                            u"АБ"_s, u"1"_s, u"-"_s, u"С"_s, QString(), u"-"_s, u"12"_s);
        records.append(Line(r));
        records.append(Line(r));
        ScriptedInteraction ui;
        const QString path = ExportToXml(Doc(u"n.diplom"_s, records), C, ui);
        QVERIFY(!path.isEmpty());
        QCOMPARE(ui.Messages.size(), 1);
        // The records are named as the grid shows them.
        QVERIFY(ui.Messages[0].contains(u"запись «1, А Б В»: Level \"-1\""_s));
        QVERIFY(ui.Messages[0].contains(u"запись «1, А Б В»: DocType \"x\""_s));
        const QByteArray xml = ReadAll(path);
        QCOMPARE(xml.count("<Level></Level>"), 2);
        QCOMPARE(xml.count("<DocType></DocType>"), 2);
    }

    void failedExportKeepsEarlierFile()
    {
        const QString target = P(u"Export_c.xml"_s);
        WriteAll(target, "earlier export");
        QList<QByteArray> records = GoldenRecords;
        // U+0001 cannot stand in an XML 1.0 document, not even as a character reference, so the
        // export has to fail. The two good records before it show that a failure late in the
        // document also leaves the earlier file alone.
        QStringList r = Rec(u"1"_s, u"0"_s, u"0"_s, u"Ли\u0001"_s, u"Б"_s, u"В"_s, u"1999"_s, u"2004"_s, u"01.07.2004"_s,
                            u"АБ"_s, u"1"_s, u"-"_s, u"С"_s, QString(), u"-"_s, u"12"_s);
        records.append(Line(r));
        ScriptedInteraction ui;
        QCOMPARE(ExportCommand(Doc(u"c.diplom"_s, records), C, ui), QString());
        QCOMPARE(ReadAll(target), QByteArray("earlier export"));
        // The first message comes from the export and names the record and field; the second is
        // the command's closing line.
        QCOMPARE(ui.Messages.size(), 2);
        QVERIFY(ui.Messages[0].contains(u"Запись «1, Ли Б В», поле F"_s));
        QCOMPARE(ui.Messages[1], u"Ошибка!! Экспорт не выполнен"_s);

        // A target that cannot be written at all.
        QVERIFY(QDir(Dir.path()).mkdir(u"Export_d.xml"_s));
        ScriptedInteraction ui2;
        QCOMPARE(ExportCommand(Doc(u"d.diplom"_s, GoldenRecords), C, ui2), QString());
        QCOMPARE(ui2.Messages.last(), u"Ошибка!! Экспорт не выполнен"_s);
    }

    // The exchange file and the report never replace the document they are
    // made of, when a link makes their names lead to it.
    void exportAndReportNeverReplaceTheirDocument()
    {
        // The file's text differs from anything an export or report would produce, so any write
        // through the links would show at the end. The records themselves come from the document
        // in memory.
        WriteAll(P(u"h.diplom"_s), "the register");
        QVERIFY(QFile::link(P(u"h.diplom"_s), P(u"Export_h.xml"_s)));
        QVERIFY(QFile::link(P(u"h.diplom"_s), P(u"_h.diplom.txt"_s)));
        const OpenDocument doc = Doc(u"h.diplom"_s, GoldenRecords);
        ScriptedInteraction ui;
        QCOMPARE(ExportCommand(doc, C, ui), QString());
        QCOMPARE(StatisticsCommand(doc, C, ui, QDateTime::currentDateTime()), QString());
        // Both refusals share this middle part; only the path in front and the ending, which says
        // what was not written, differ.
        const QString same = u" — тот же файл, что и документ «%1»; "_s.arg(P(u"h.diplom"_s));
        QCOMPARE(ui.Messages, (QStringList{u"Файл «%1»"_s.arg(P(u"Export_h.xml"_s)) + same + u"файл обмена не записан."_s,
                                           u"Файл «%1»"_s.arg(P(u"_h.diplom.txt"_s)) + same + u"отчет не записан."_s}));
        // No wait text and no opened file: the report is refused before its work begins.
        QCOMPARE(ui.WaitTexts, QStringList());
        QCOMPARE(ui.Opened, QStringList());
        QCOMPARE(ReadAll(P(u"h.diplom"_s)), QByteArray("the register"));
    }

    void controlCharactersInValues()
    {
        QStringList r = Rec(u"12\tA"_s, u"0"_s, u"3"_s, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"1999"_s, u"2004"_s,
                            u"20.06.2004"_s, u"АБ"_s, u"1"_s, u"-"_s, u"Эконо\tмика"_s, QString(), u"-"_s, u"12"_s);
        ScriptedInteraction ui;
        const QString path = ExportToXml(Doc(u"t.diplom"_s, {Line(r)}), C, ui);
        // XML parsers turn a literal tab in an attribute into a space, so the export must write it
        // as a reference. In element text, as in Spec, a tab survives as it is.
        QVERIFY(ReadAll(path).contains("RegNum=\"12&#9;A\""));
        const auto back = Read(ReadAll(path), ui);
        QVERIFY(back);
        QCOMPARE(SplitRecordTexts(back->at(0))[RegNum], u"12\tA"_s);
        QCOMPARE(SplitRecordTexts(back->at(0))[Spec], u"Эконо\tмика"_s);

        r[F] = u"Ива\rнов"_s; // would come back as a line break
        ScriptedInteraction ui2;
        QCOMPARE(ExportToXml(Doc(u"t.diplom"_s, {Line(r)}), C, ui2), QString());
        // The message shows the record's name with the tab and the carriage return as spaces, so
        // it stays on one line.
        QVERIFY(ui2.Messages[0].contains(u"Запись «12 A, Ива нов Иван Иванович», поле F"_s));
    }

    // Runs are weighed on every core, each taking the next as it is free: of
    // several values XML cannot carry, the one told is the first in record
    // order, whichever core met its own first. The first is the last record
    // of a run; every later run starts with one.
    void theFirstRefusedValueInRecordOrderIsTold()
    {
        QList<QByteArray> records;
        for (int i = 0; i < 20 * 8192; ++i) {
            QStringList f = Fields(QString::number(i), u"3"_s, u"АБ"_s, QString::number(i), u"12"_s);
            // The values that cannot be written are at 24575 and then at 32768, 40960 and so on up
            // to 155648. A core that takes a later run meets its bad value at the first record,
            // while the one with the third run must pass 8191 good records first. Reporting
            // whichever is found earliest in time would therefore name the wrong record.
            if (i == 2 * 8192 + 8191 || (i > 3 * 8192 && i % 8192 == 0))
                f[F] = u"Ива\x01нов"_s;
            records.append(Line(f));
        }
        const OpenDocument doc = Doc(u"r.diplom"_s, records);
        // The order in which cores finish may differ from one export to the next, so the same
        // answer is asked for three times.
        for (int round = 0; round < 3; ++round) {
            ScriptedInteraction ui;
            QCOMPARE(ExportToXml(doc, C, ui), QString());
            QCOMPARE(ui.Messages.size(), 1);
            QVERIFY2(ui.Messages[0].startsWith(u"Запись "_s + RecordName(records[2 * 8192 + 8191], 2 * 8192 + 8191) + u", поле F"_s),
                     qPrintable(ui.Messages[0]));
        }
        QVERIFY(!QFile::exists(P(u"Export_r.xml"_s)));
    }

    void emptyLevelOrTypeIsNotFound()
    {
        QString inner = AllFields;
        inner.replace(u"<DocType>Диплом</DocType>"_s, u"<DocType/>"_s);
        ScriptedInteraction ui;
        const auto records = Read(Exchange(Diplom(u"1"_s, inner)), ui);
        QVERIFY(records);
        QCOMPARE(SplitRecordTexts(records->at(0))[DocType], u"-1"_s); // not the gap at code 1
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"(значение = \"\")"_s));
    }

    void roundTripShowsTheDocumentedAsymmetries()
    {
        ScriptedInteraction ui;
        const auto records = Read(Golden(), ui);
        QVERIFY(records);
        QList<QByteArray> expected = GoldenRecords;
        QStringList first = SplitRecordTexts(expected[0]);
        // The file holds names and not codes, so code 77, written as "Нет в классификаторе.",
        // cannot be recovered and returns as -1. The second record, whose Pasp is two spaces, must
        // come back unchanged.
        first[Pasp] = u"Не установлен"_s; // an unset number comes back as its text
        first[School] = u"-1"_s;          // an institution the classifier lacks
        expected[0] = Line(first);
        QCOMPARE(*records, expected);
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(ui.Messages[0].contains(u"\"Нет в классификаторе.\" — записей: 1"_s));
    }

    void readerGoesByNameNotPosition()
    {
        ScriptedInteraction ui;
        // The elements come in reverse order, with an unknown Extra element that has a child of
        // its own and a second F at the end. The unknown element is skipped with its contents and
        // the first F counts, so the result is "Иванов" and not "второй".
        const QString shuffled = u"<School>Гимназия № 1</School><Kw>3</Kw><Spz/><Spec>Экономика</Spec><Pasp>-</Pasp>"
                                 u"<Extra><Deep>x</Deep></Extra><Num>1</Num><Ser>АБ</Ser><Create>20.06.2004</Create>"
                                 u"<Stop>2004</Stop><Start>1999</Start><O>Иванович</O><I>Иван</I><F>Иванов</F>"
                                 u"<DocType>Диплом</DocType><Level>Высшее</Level><F>второй</F>"_s;
        // The record element is called record here and not diplom, and is accepted as well.
        const auto records = Read(Exchange(u"<record RegNum=\"5\">\r\n    "_s + shuffled + u"</record>\r\n"_s), ui);
        QVERIFY(records);
        QCOMPARE(records->size(), 1);
        QCOMPARE(SplitRecordTexts(records->at(0)),
                 (QStringList{u"5"_s, u"0"_s, u"3"_s, u"Иванов"_s, u"Иван"_s, u"Иванович"_s, u"1999"_s, u"2004"_s,
                              u"20.06.2004"_s, u"АБ"_s, u"1"_s, u"-"_s, u"Экономика"_s, QString(), u"3"_s, u"12"_s}));
        QVERIFY(ui.Messages.isEmpty());
    }

    void wrongNamesAreToldOncePerValue()
    {
        QString inner = AllFields;
        // Names are matched with regard to case: "высшее" is not "Высшее". Two records with two
        // wrong names each make four occurrences but only two messages, and both records are kept
        // with -1 in those fields.
        inner.replace(u"<Level>Высшее</Level>"_s, u"<Level>высшее</Level>"_s);
        inner.replace(u"<DocType>Диплом</DocType>"_s, u"<DocType>Справка</DocType>"_s);
        ScriptedInteraction ui;
        const auto records = Read(Exchange(Diplom(u"1"_s, inner) + Diplom(u"2"_s, inner)), ui);
        QVERIFY(records);
        QCOMPARE(records->size(), 2);
        QCOMPARE(SplitRecordTexts(records->at(1))[Level], u"-1"_s);
        QCOMPARE(SplitRecordTexts(records->at(1))[DocType], u"-1"_s);
        QCOMPARE(ui.Messages,
                 (QStringList{u"Внимание!\n\rОбнаружен документ с некорректным полем \"Уровень образования\"\n\r"
                              u"(значение = \"высшее\")\n\rПроверьте загружаемый файл"_s,
                              u"Внимание!\n\rОбнаружен документ с некорректным полем \"Тип документа\"\n\r"
                              u"(значение = \"Справка\")\n\rПроверьте загружаемый файл"_s}));
    }

    // A UTF-8 file reads too; one that begins with the UTF-8 mark is UTF-8
    // whatever its declaration still says (an editor re-saved it so).
    void utf8ExchangeFileReadsToo_data()
    {
        QTest::addColumn<QByteArray>("head");
        // The head is plain ASCII apart from the three bytes of the mark, and the test adds the
        // body in UTF-8. A reader that trusted the Windows-1251 declaration in the third row would
        // garble "Иванов".
        QTest::newRow("declared") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        QTest::newRow("marked and declared") << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
        QTest::newRow("marked, declared Windows-1251") << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"windows-1251\"?>");
        QTest::newRow("marked, no declaration") << QByteArray("\xEF\xBB\xBF");
    }
    void utf8ExchangeFileReadsToo()
    {
        QFETCH(QByteArray, head);
        const QString text = u"\r\n<diploms>"_s + Diplom(u"1"_s, AllFields) + u"</diploms>"_s;
        ScriptedInteraction ui;
        const auto records = Read(head + text.toUtf8(), ui);
        QVERIFY(records);
        QCOMPARE(records->size(), 1);
        QCOMPARE(SplitRecordTexts(records->at(0))[F], u"Иванов"_s);
        QVERIFY2(ui.Messages.isEmpty(), qPrintable(ui.Messages.join(u'\n')));
    }

    // Each row spoils one thing in an otherwise valid file and gives a piece of the message
    // expected for it. Many rows put a good record first, to show that it is not kept when a later
    // one is refused.
    void brokenFilesAreRefusedWhole_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");
        const QString good = Diplom(u"1"_s, AllFields);
        QString noNum = AllFields;
        noNum.remove(u"<Num>1</Num>"_s);
        QString nested = AllFields;
        nested.replace(u"<F>Иванов</F>"_s, u"<F>Ив<b>а</b>нов</F>"_s);
        QString newline = AllFields;
        newline.replace(u"<F>Иванов</F>"_s, u"<F>Ива\r\nнов</F>"_s);
        // The character is given as a reference because the file itself is in Windows-1251 and
        // could not hold it. The parser accepts it; the refusal comes from the field check.
        QString foreign = AllFields;
        foreign.replace(u"<F>Иванов</F>"_s, u"<F>Ли&#x4E2D;</F>"_s);
        QString emoji = AllFields;
        // U+1F600 takes two UTF-16 units. The message must show the character whole with its full
        // code, not one half of the pair.
        emoji.replace(u"<F>Иванов</F>"_s, u"<F>Ли&#x1F600;</F>"_s);
        // The reference is decimal and means U+000F, which XML 1.0 forbids even as a reference, so
        // the parser refuses it before any field check.
        QString separator = AllFields;
        separator.replace(u"<F>Иванов</F>"_s, u"<F>a&#15;b</F>"_s);
        QTest::newRow("not well-formed") << Exchange(good + u"<diplom RegNum=\"2\"><F>x</diplom>\r\n"_s) << u"строка 4"_s;
        QTest::newRow("empty file") << QByteArray() << u"ошибка XML"_s;
        QTest::newRow("no diploms") << W(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><list>"_s + good + u"</list>"_s) << u"diploms"_s;
        // Records are counted from 1 in messages: the good one is the first, so the faulty one is
        // number 2.
        QTest::newRow("no RegNum") << Exchange(good + u"<diplom>"_s + AllFields + u"</diplom>"_s) << u"записи 2 нет атрибута RegNum"_s;
        QTest::newRow("element missing") << Exchange(good + Diplom(u"2"_s, noNum)) << u"записи 2 нет элемента Num"_s;
        QTest::newRow("nested element") << Exchange(Diplom(u"1"_s, nested)) << u"элемент F содержит вложенные"_s;
        QTest::newRow("line break in a value") << Exchange(Diplom(u"1"_s, newline)) << u"поле F содержит перевод строки"_s;
        QTest::newRow("not in Windows-1251") << Exchange(Diplom(u"1"_s, foreign)) << u"поле F содержит символ"_s;
        QTest::newRow("beyond the BMP, shown whole") << Exchange(Diplom(u"1"_s, emoji)) << u"символ \"\U0001F600\" (U+1F600)"_s;
        QTest::newRow("separator character") << Exchange(Diplom(u"1"_s, separator)) << u"ошибка XML"_s;
        // Entities: the parser expands no external file and no runaway text;
        // a field whose entity is left unresolved would lose its text.
        const QString secret = P(u"secret.txt"_s);
        WriteAll(secret, "Секрет");
        // The first record is good and the second has the given text in F, so a refusal at the
        // entity must also discard a record already read.
        const auto withDtd = [&](const QString& dtd, const QString& f) {
            QString fields = AllFields;
            fields.replace(u"<F>Иванов</F>"_s, u"<F>"_s + f + u"</F>"_s);
            return W(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<!DOCTYPE diploms [\r\n"_s + dtd +
                     u"]>\r\n<diploms>\r\n"_s + Diplom(u"1"_s, AllFields) + Diplom(u"2"_s, fields) + u"</diploms>\r\n"_s);
        };
        const QString local = u"<!ENTITY x SYSTEM \"file://"_s + secret + u"\">"_s;
        QTest::newRow("external entity naming a local file")
            << withDtd(local, u"Ива&x;нов"_s) << u"внешняя сущность x (\"file://"_s + secret;
        // The parameter entity is used inside the DTD itself, before any record, and F holds
        // ordinary text. The refusal has to come from the declaration part alone.
        QTest::newRow("external parameter entity")
            << withDtd(u"<!ENTITY % p SYSTEM \"file://"_s + secret + u"\"> %p;"_s, u"Иванов"_s)
            << u"внешняя сущность p"_s;
        // Beside an external declaration set, which is never read, an
        // undeclared entity is left unresolved.
        QString undeclared = AllFields;
        undeclared.replace(u"<F>Иванов</F>"_s, u"<F>&y;</F>"_s);
        QTest::newRow("entity of an external declaration set")
            << W(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<!DOCTYPE diploms SYSTEM \"file://"_s + secret +
                 u"\">\r\n<diploms>\r\n"_s + Diplom(u"1"_s, AllFields) + Diplom(u"2"_s, undeclared) + u"</diploms>\r\n"_s)
            << u"в записи 2 элемент F ссылается на сущность &y;"_s;
        // The "<" in the searched text limits the change to F, since the value of O starts with
        // the same letters. With no DTD at all, an undeclared entity is an error of form that the
        // parser reports itself.
        QTest::newRow("undeclared entity") << Exchange(Diplom(u"1"_s, AllFields).replace(u"Иванов<"_s, u"&z;<"_s))
                                          << u"ошибка XML"_s;
        QString laughs = u"<!ENTITY a \"ааааааааааааааааааааааааааааааааааааааааааааааааааа\">"_s;
        QString ref = u"&a;"_s;
        // Each of the ten entities b to k holds ten references to the one before: b is ten times
        // a, c a hundred times, and k would be 10 to the power of 10 copies of a's text. After the
        // loop ref is "&k;", so a single reference in F asks for all of it.
        for (char16_t c = u'b'; c <= u'k'; ++c) {
            laughs += u"<!ENTITY "_s + QChar(c) + u" \""_s + ref.repeated(10) + u"\">"_s;
            ref = u"&"_s + QChar(c) + u";"_s;
        }
        QTest::newRow("entity expansion") << withDtd(laughs, ref) << u"ошибка XML"_s;
    }
    void brokenFilesAreRefusedWhole()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        ScriptedInteraction ui;
        const auto records = Read(file, ui);
        QVERIFY(!records);
        // One message for each refused file: the reason is told once and no further warnings
        // follow it.
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages[0].contains(reason), qPrintable(ui.Messages[0]));
    }

    // The reader works on any device: one that fails half-way is a file that
    // cannot be read, nothing is appended; the whole device reads as the file.
    void deviceThatFailsHalfWayAppendsNothing()
    {
        QString records;
        for (int i = 0; i < 30000; ++i)
            records += Diplom(QString::number(i), AllFields);
        const QByteArray file = Exchange(records);
        // The limit is 3145728 bytes, a little over 100 for each of the 30000 records, so the
        // failure at half the size falls well after the first records.
        QVERIFY(file.size() > 3 << 20); // several blocks
        ScriptedInteraction ui;
        OpenDocument doc;
        doc.CreateLists();
        FailingDevice failing(file, file.size() / 2);
        try {
            // A failing device throws, whereas a file with wrong contents makes the reader return
            // false after a message. A caller has to handle both.
            ReadXmlDevice(doc, C, ui, failing, P(u"in.xml"_s));
            QFAIL("a failed read was taken for the file");
        } catch (const VedarisError& e) {
            QVERIFY2(e.message().contains(u"Input/output error"_s), qPrintable(e.message()));
            // A buffer has no file name, so the path in the message can only be the one passed as
            // an argument.
            QVERIFY(e.message().contains(QDir::toNativeSeparators(P(u"in.xml"_s))));
        }
        QVERIFY(doc.DiplomList().isEmpty());
        // The same document is used again, so the count of exactly 30000 also confirms that the
        // failed read left nothing in it.
        FailingDevice whole(file, file.size());
        QVERIFY(ReadXmlDevice(doc, C, ui, whole, P(u"in.xml"_s)));
        QCOMPARE(doc.DiplomList().size(), 30000);
    }

    // A file of the export's own layout is read directly; what it gives, and
    // every message, is what the general reader gives for the same bytes
    // (read from a buffer, the general reader is used). A file that strays
    // from the layout anywhere goes to the general reader whole.
    void ownLayoutReadsAsTheGeneralReader_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("own"); // read directly
        const QByteArray golden = Golden();
        QTest::newRow("the export of the golden records") << golden << true;
        QList<QByteArray> many;
        for (int i = 0; i < 3000; ++i) {
            QStringList f = Fields(QString::number(i), QString::number(i % 4 == 0 ? 10 : 3), u"АБ"_s,
                                   QString::number(100000 + i), i % 7 == 0 ? u"99"_s : u"12"_s);
            f[F] = i % 5 == 0 ? u"Смит & <Ко> \"кавычки\" ]]> 'апостроф'"_s : u"Петров\tИван"_s;
            f[RegNum] = i % 3 == 0 ? u"1\t\"2\"&3"_s : QString::number(i);
            many.append(Line(f));
        }
        // The export is made and read here, while the table is filled, and its bytes travel in the
        // row; the folder is renewed before the row runs.
        OpenDocument doc = DocumentAt(P(u"many.diplom"_s), many);
        ScriptedInteraction quiet;
        const QString path = ExportToXml(doc, C, quiet);
        QVERIFY(!path.isEmpty());
        QTest::newRow("an export with escapes and unknown names") << ReadAll(path) << true;
        // Changes the first occurrence only and works on a copy, so golden stays intact for the
        // next row. The searched text must occur in the bytes, because the position is used
        // without a check.
        const auto changed = [&](QByteArray bytes, const QByteArray& from, const QByteArray& to) {
            const qsizetype at = bytes.indexOf(from);
            return bytes.replace(at, from.size(), to);
        };
        // The layout holds although the name is unknown: names are looked up after the layout is
        // recognised, so the row is still read directly.
        QTest::newRow("an unknown level") << changed(golden, "<Level>", "<Level>x") << true;
        QTest::newRow("no records") << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<diploms>\r\n</diploms>\r\n")
                                    << true;
        // "&#38;" means the same character as "&amp;", but it is not the form the export writes,
        // so the whole file goes to the general reader.
        QTest::newRow("another entity") << changed(golden, "&amp;", "&#38;") << false;
        QTest::newRow("the byte 0x98, which the codec keeps") << changed(golden, "<I>", "<I>\x98") << true;
        // The export writes a tab in an attribute as a reference, so a raw one marks a foreign
        // file.
        QTest::newRow("a tab in an attribute") << changed(golden, "RegNum=\"13", "RegNum=\"1\t3") << false;
        // The search takes three of the four spaces before F and puts four in their place, which
        // makes an indent of five.
        QTest::newRow("another indent") << changed(golden, "   <F>", "    <F>") << false;
        QTest::newRow("a field missing") << changed(golden, "    <Kw>3</Kw>\r\n", "") << false;
        QTest::newRow("a comment") << changed(golden, "<diploms>\r\n", "<diploms>\r\n<!-- x -->") << false;
        // Without its last five bytes the file ends in "</diplo", so the closing tag is incomplete
        // and both ways of reading must refuse it alike.
        QTest::newRow("cut short") << golden.left(golden.size() - 5) << false;
        QTest::newRow("a control byte") << changed(golden, "<I>", "<I>\x01") << false;
        QTest::newRow("a separator byte") << changed(golden, "<I>", "<I>\x0f") << false;
        // Found by the fuzzer: a "<" in an attribute, which the general reader refuses.
        QTest::newRow("a markup sign in an attribute")
            << ReadAll(QStringLiteral(VEDARIS_TEST_DATA "/hostile/exchange-fast-general.xml")) << false;
        QTest::newRow("a markup sign in an attribute, made by hand") << changed(golden, "RegNum=\"13", "RegNum=\"1<3")
                                                                    << false;
        // One value of 3145728 bytes followed by an escape: the record has to be put together from
        // several reads and the escape still be resolved at its end.
        QTest::newRow("a record longer than a block read")
            << changed(golden, "<I>", "<I>" + QByteArray(3 << 20, 'x') + "&amp;") << true;
        QTest::newRow("bytes after the end") << golden + "x" << false;
        // Found by the fuzzer: the parser placed an error elsewhere when its
        // input broke elsewhere, so every device now gives it the same blocks.
        QTest::newRow("an error, read in pieces")
            << ReadAll(QStringLiteral(VEDARIS_TEST_DATA "/hostile/exchange-error-in-pieces.xml")) << false;
    }
    void ownLayoutReadsAsTheGeneralReader()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, own);
        // Asked first, so that a row fails here when the bytes take another path than the table
        // says; otherwise equal results could come from the general reader used twice.
        QCOMPARE(IsOwnExportLayout(file), own);
        WriteAll(P(u"own.xml"_s), file);
        ScriptedInteraction direct, general;
        OpenDocument fromFile, fromBuffer;
        fromFile.CreateLists();
        fromBuffer.CreateLists();
        const bool readFile = ReadXmlFile(fromFile, C, direct, P(u"own.xml"_s));
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        // The same bytes and the same path name as for the file, so that messages that mention the
        // path can be equal too.
        const bool readBuffer = ReadXmlDevice(fromBuffer, C, general, buffer, P(u"own.xml"_s));
        QCOMPARE(direct.Messages, general.Messages);
        QCOMPARE(readFile, readBuffer);
        QCOMPARE(fromFile.DiplomList().ToList(), fromBuffer.DiplomList().ToList());
        QCOMPARE(direct.Messages, general.Messages);
        // Equal results could also be two refusals, so a file of the export's own layout must in
        // fact be read.
        if (own)
            QVERIFY(readFile);
        // Read in pieces that end anywhere in a record, the same again.
        ScriptedInteraction pieces;
        OpenDocument fromPieces;
        fromPieces.CreateLists();
        // Pieces of 3 bytes split tags, escapes and line breaks nearly everywhere, but would take
        // too many reads for a large file, so from 100000 bytes on the pieces are 4093 bytes.
        TricklingFile trickling(P(u"own.xml"_s), file.size() < 100000 ? 3 : 4093);
        QVERIFY(trickling.open(QIODevice::ReadOnly));
        QCOMPARE(ReadXmlDevice(fromPieces, C, pieces, trickling, P(u"own.xml"_s)), readBuffer);
        QVERIFY(fromPieces.DiplomList() == fromBuffer.DiplomList());
        QCOMPARE(pieces.Messages, general.Messages);
    }

    // An internal entity is plain text and reads as such.
    void declaredEntityReadsAsItsText()
    {
        QString fields = AllFields;
        // Joins a declared entity, plain text and a predefined entity in one value: the reader has
        // to put the pieces together as "Иванов-&".
        fields.replace(u"<F>Иванов</F>"_s, u"<F>&n;-&amp;</F>"_s);
        const QByteArray file = W(u"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                                  u"<!DOCTYPE diploms [<!ENTITY n \"Иванов\">]>\r\n<diploms>"_s +
                                  Diplom(u"1"_s, fields) + u"</diploms>"_s);
        ScriptedInteraction ui;
        const auto records = Read(file, ui);
        QVERIFY(records);
        QCOMPARE(SplitRecordTexts(records->at(0))[F], u"Иванов-&"_s);
    }

    void openOfRefusedFileLeavesNoDocument()
    {
        // Both elements are left open, so the parser fails at the end of the file.
        WriteAll(P(u"bad.XML"_s), "<diploms><diplom>");
        ScriptedInteraction ui;
        OpenDocument doc;
        // After a refusal the document must be as if nothing had been opened: not open, no
        // records, and the window caption without a file name. The same object then opens a good
        // file, which shows that the refusal left no state in the way.
        QVERIFY(!OpenDocumentFile(doc, C, ui, P(u"bad.XML"_s)));
        QVERIFY(!doc.IsOpen());
        QVERIFY(doc.DiplomList().isEmpty());
        QCOMPARE(WindowCaption(doc), u"Ведарис"_s);

        WriteAll(P(u"good.xml"_s), Golden());
        QVERIFY(OpenDocumentFile(doc, C, ui, P(u"good.xml"_s)));
        QCOMPARE(doc.DiplomList().size(), 2);
        QCOMPARE(WindowCaption(doc), u"Ведарис - \"good\""_s);
    }

    void statisticsLayout()
    {
        const auto rec = [](const QString& type, const QString& school, const QString& stop, const QString& spec) {
            return Line(Rec(u"1"_s, u"0"_s, type, u"А"_s, u"Б"_s, u"В"_s, u"1999"_s, stop, u"01.07.2004"_s,
                            u"АБ"_s, u"1"_s, u"-"_s, spec, QString(), u"-"_s, school));
        };
        // The records are not in the order of the report: 2008 comes before 2007 and 2001 before
        // 1999, while the report lists years ascending. The year "2000x" counts as 2000, and two
        // equal specialities in one year are joined into one line with the count 2.
        const OpenDocument doc = Doc(u"group.diplom"_s, {
            rec(u"3"_s, u"12"_s, u"2008"_s, u"A"_s), rec(u"3"_s, u"12"_s, u"2007"_s, u"B"_s),
            rec(u"3"_s, u"12"_s, u"2008"_s, u"A"_s), rec(u"3"_s, u"5"_s, u"2001"_s, u"A"_s),
            rec(u"10"_s, u"77"_s, u"1999"_s, u"C"_s), rec(u"3"_s, u"5"_s, u"1999"_s, u"A"_s),
            rec(u"3"_s, u"5"_s, u"2000x"_s, u"A"_s), rec(u"x"_s, u"abc"_s, u"2004"_s, u"D"_s),
        });
        ScriptedInteraction ui;
        const QString path = StatisticsCommand(doc, C, ui, QDateTime(QDate(2009, 3, 7), QTime(9, 5)));
        // Unlike the export, the report keeps the full file name, extension included, between the
        // underscore and ".txt".
        QCOMPARE(path, P(u"_group.diplom.txt"_s));
        QCOMPARE(ui.Opened, QStringList{path});
        QCOMPARE(ui.WaitTexts, QStringList{u"Сбор информации о документах"_s});
        // The wait text was shown during the work and must be gone when the command returns.
        QVERIFY(!ui.WaitShown);
        // The levels nest as type, institution, year and speciality, with numbering that starts
        // again inside each parent. The counts add up: 3 + 3 documents under "Диплом", 1 under
        // "Диплом магистра" and 1 under the type without a name make the 8 records. Institutions
        // 77 and "abc" are shown by the same substitute text.
        const QStringList expected{
            u"                  ТОРВИ-ЛАМНЕ"_s,
            u"БАНК ДАННЫХ \"ОРВЕЛИНА\""_s,
            QString(),
            u"Количественные характеристики файла \""_s + QDir::toNativeSeparators(P(u"group.diplom"_s)) + u'"',
            QString(),
            u"Всего записей: 8"_s,
            u"Всего типов документов: 3"_s,
            QString(),
            u"  #1 \"Диплом\" всего учебных заведений: 2"_s,
            u"     #1 \"Гимназия № 1\" всего документов - 3"_s,
            u"           2007 год: всего документов - 1"_s,
            u"               1) \"B\", кол-во документов - 1"_s,
            u"           2008 год: всего документов - 2"_s,
            u"               1) \"A\", кол-во документов - 2"_s,
            u"     #2 \"Политехнический техникум\" всего документов - 3"_s,
            u"           1999 год: всего документов - 1"_s,
            u"               1) \"A\", кол-во документов - 1"_s,
            u"           2000 год: всего документов - 1"_s,
            u"               1) \"A\", кол-во документов - 1"_s,
            u"           2001 год: всего документов - 1"_s,
            u"               1) \"A\", кол-во документов - 1"_s,
            u"  #2 \"Диплом магистра\" всего учебных заведений: 1"_s,
            u"     #1 \"Нет в классификаторе.\" всего документов - 1"_s,
            u"           1999 год: всего документов - 1"_s,
            u"               1) \"C\", кол-во документов - 1"_s,
            u"  #3 \"\" всего учебных заведений: 1"_s,
            u"     #1 \"Нет в классификаторе.\" всего документов - 1"_s,
            u"           2004 год: всего документов - 1"_s,
            u"               1) \"D\", кол-во документов - 1"_s,
            QString(), QString(), QString(),
            u"Исполнитель                ________________        ________________________"_s,
            QString(),
            u"Руководитель организации   ________________        ________________________"_s,
            QString(),
            u"Дата составления отчета: 7.3.2009  9:5"_s,
            u"Контактный телефон исполнителя: ______________"_s,
            u"Электронная почта: _________________"_s,
        };
        // Every line, the last one included, ends in CR LF. Day, month, hour and minute are
        // written without leading zeros, so 7 March 2009, 09:05, is "7.3.2009  9:5".
        QCOMPARE(ReadAll(path), W(expected.join(u"\r\n"_s) + u"\r\n"_s));

        // A second report replaces the first.
        StatisticReport(Doc(u"group.diplom"_s, {}), C, ui, QDateTime(QDate(2010, 12, 31), QTime(23, 59)));
        // With no records the totals must be zero, and since the file name is the same as before,
        // finding them shows that the old contents are gone.
        QVERIFY(ReadAll(path).contains(W(u"Всего записей: 0\r\nВсего типов документов: 0\r\n"_s)));
        QVERIFY(ReadAll(path).contains("31.12.2010  23:59"));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc file is
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestExchange)
#include "test_exchange.moc"

using namespace Qt::StringLiterals;
