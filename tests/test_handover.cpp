// The message a second start of the program sends to the running one, and the
// answer: every byte of the path arrives, however the frame is cut up.
#include "Fixtures.h"

#include "base/HandOverMessage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vedaris::handover;

class TestHandOver : public QObject {
    Q_OBJECT

    static QByteArray Fixture(const char* name) { return ReadAll(QStringLiteral(VEDARIS_TEST_DATA "/handover/") + QLatin1StringView(name)); }

private slots:
    // The frames are what two versions of the program may say to each other.
    void framesKeepTheirLayout()
    {
        QCOMPARE(EncodeRequest(u"/home/clerk/Дипломы 2024/x.diplom\n.diplom "_s.toUtf8()), Fixture("open.bin"));
        QCOMPARE(EncodeRequest("/home/clerk/\xe9t\xe9.diplom"), Fixture("open-not-text.bin"));
        QCOMPARE(EncodeTaken(), Fixture("take.bin"));
        QCOMPARE(EncodeRefused(u"Файл \"/home/clerk/b.diplom\" не найден."_s), Fixture("deny.bin"));
    }

    void pathArrivesWhole_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("trailing blank") << QByteArray("/tmp/b.diplom ");
        QTest::newRow("leading blank") << QByteArray("/tmp/ b.diplom");
        QTest::newRow("line break") << QByteArray("/tmp/x.diplom\n.diplom");
        QTest::newRow("carriage return") << QByteArray("/tmp/x.diplom\r\n");
        QTest::newRow("cyrillic") << u"/home/Дипломы 2024/в а.diplom"_s.toUtf8();
        QTest::newRow("not text") << QByteArray("/tmp/\xe9t\xe9\xff.diplom");
        QTest::newRow("looks like a frame") << QByteArray("/OPEN\0\0\0\x02", 9);
        QTest::newRow("longest") << (QByteArray("/") + QByteArray(MaxPayload - 1, 'a'));
    }

    void pathArrivesWhole()
    {
        QFETCH(QByteArray, path);
        const QByteArray frame = EncodeRequest(path);
        QCOMPARE(frame.size(), FrameHead + path.size());
        // Every cut before the end waits for more; the rest of the stream is not taken.
        for (qsizetype cut : {qsizetype(0), qsizetype(3), FrameHead - 1, FrameHead, frame.size() - 1})
            if (cut < frame.size())
                QCOMPARE(DecodeRequest(frame.first(cut)).State, Received::Incomplete);
        const Request whole = DecodeRequest(QByteArray(frame + EncodeRequest("/next")));
        QCOMPARE(whole.State, Received::Complete);
        QCOMPARE(whole.LocalPath, path);
        QCOMPARE(whole.Used, frame.size());
    }

    void repliesArriveWhole()
    {
        const Reply taken = DecodeReply(EncodeTaken());
        QCOMPARE(taken.State, Received::Complete);
        QVERIFY(taken.Taken);
        const QString reason = u"Файл \"/tmp/b\n.diplom\" не найден."_s;
        const QByteArray frame = EncodeRefused(reason);
        QCOMPARE(DecodeReply(frame.first(frame.size() - 1)).State, Received::Incomplete);
        const Reply refused = DecodeReply(frame);
        QCOMPARE(refused.State, Received::Complete);
        QVERIFY(!refused.Taken);
        QCOMPARE(refused.Reason, reason);
        // A reason beyond the limit is cut at a whole character.
        const Reply cut = DecodeReply(EncodeRefused(QString(MaxPayload, u'ж')));
        QCOMPARE(cut.State, Received::Complete);
        QCOMPARE(cut.Reason, QString(MaxPayload / 2, u'ж'));
    }

    // What no program of ours sends is refused at once, not waited for.
    void foreignBytesAreInvalid_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("request");
        QTest::newRow("the old line") << QByteArray("/tmp/b.diplom\n") << true;
        QTest::newRow("wrong first byte") << QByteArray("X") << true;
        QTest::newRow("a reply as request") << EncodeTaken() << true;
        QTest::newRow("payload too long") << QByteArray("OPEN\x00\x01\x00\x01", 8) << true;
        QTest::newRow("length of 4 GiB") << QByteArray("OPEN\xff\xff\xff\xff", 8) << true;
        QTest::newRow("the old answer") << QByteArray("ok\n") << false;
        QTest::newRow("a request as reply") << EncodeRequest("/x") << false;
        QTest::newRow("taken with a text") << QByteArray("TAKE\0\0\0\x01x", 9) << false;
    }

    void foreignBytesAreInvalid()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, request);
        QCOMPARE(request ? DecodeRequest(bytes).State : DecodeReply(bytes).State, Received::Invalid);
    }

    void tooLongPathIsNotCut()
    {
        QVERIFY(EncodeRequest(QByteArray(MaxPayload + 1, '/')).isEmpty());
    }

    // Only a name that reaches exactly its file is taken.
    void pathNames_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("problem"); // a part of the reason; empty when the name is sound
        QTest::newRow("sound") << u"/tmp/Дипломы/b.diplom "_s.toUtf8() << QString();
        QTest::newRow("line break") << QByteArray("/tmp/x.diplom\n.diplom") << QString();
        QTest::newRow("empty") << QByteArray() << u"Не передано имя файла."_s;
        QTest::newRow("zero byte") << QByteArray("/tmp/a\0b.diplom", 15) << u"нулевой байт"_s;
        QTest::newRow("relative") << QByteArray("b.diplom") << u"не полный"_s;
        QTest::newRow("not text") << QByteArray("/tmp/\xe9.diplom") << u"не читаются как текст UTF-8"_s;
        QTest::newRow("half a letter") << QByteArray("/tmp/\xd0.diplom") << u"не читаются как текст UTF-8"_s;
    }

    void pathNames()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, problem);
        const QString found = PathNameProblem(path);
        if (problem.isEmpty())
            QVERIFY2(found.isEmpty(), qPrintable(found));
        else
            QVERIFY2(found.contains(problem), qPrintable(found));
    }

    void givenFiles()
    {
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path());
        WriteAll(dir.filePath(u"b.diplom "_s), "b");
        QVERIFY(QDir(dir.path()).mkdir(u"папка.diplom"_s));
        QCOMPARE(GivenFileProblem(QByteArray(folder + "/b.diplom ")), QString());
        // The name without its blank is another file, and there is none.
        QVERIFY(GivenFileProblem(QByteArray(folder + "/b.diplom")).endsWith(u"b.diplom\" не найден."_s));
        QVERIFY(GivenFileProblem(QByteArray(folder + "/папка.diplom")).contains(u"это папка"));
        QVERIFY(GivenFileProblem("/dev/null").contains(u"не обычный файл"));
    }

    void absolutePaths()
    {
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        const QByteArray folder = QFile::encodeName(QDir::currentPath());
        QCOMPARE(AbsoluteLocalPath("b.diplom "), folder + "/b.diplom ");
        QCOMPARE(AbsoluteLocalPath("./x/../в\n.diplom"), folder + u"/в\n.diplom"_s.toUtf8());
        QCOMPARE(AbsoluteLocalPath("/tmp/a.diplom"), QByteArray("/tmp/a.diplom"));
        // Bytes that are no text stay as they are: tidying reads them as text.
        QCOMPARE(AbsoluteLocalPath("./\xe9.diplom"), folder + "/./\xe9.diplom");
        QVERIFY(QDir::setCurrent(before));
    }
};

QTEST_GUILESS_MAIN(TestHandOver)
#include "test_handover.moc"
