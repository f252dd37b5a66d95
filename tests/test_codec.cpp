#include "base/Cp1251.h"
#include "base/TextFile.h"
#include "base/VedarisError.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vedaris;

class TestCodec : public QObject {
    Q_OBJECT
private slots:
    void allBytesRoundTrip()
    {
        cp1251::EnsureAvailable();
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        const QString text = cp1251::Decode(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(cp1251::Encode(text, u"тест"_s), all);
        QCOMPARE(cp1251::Decode("\xC0\xE1\xE2\xA8\xB8"), u"АбвЁё"_s);
    }

    // The UTF-8 writer copies runs of ASCII eight bytes at a time and stores
    // each other character as a 4-byte word: mixed runs at every offset and
    // length must come out as Qt's own UTF-8 of the decoded text.
    void utf8OfAnyBytes()
    {
        QByteArray all;
        for (int b = 255; b >= 0; --b)
            all.append(char(b));
        const QByteArray mixed = all + "plain ASCII run " + all.first(40) + "tail";
        for (qsizetype from = 0; from < 20; ++from) {
            for (qsizetype len : {qsizetype(0), qsizetype(1), qsizetype(7), qsizetype(8), qsizetype(9), mixed.size() - from}) {
                const QByteArrayView part = QByteArrayView(mixed).sliced(from, len);
                QByteArray out = "head\t";
                cp1251::AppendUtf8(out, part);
                QCOMPARE(out, "head\t" + cp1251::Decode(part).toUtf8());
            }
        }
    }

    void unencodableCharacterIsRefused()
    {
        QByteArray out;
        QCOMPARE(cp1251::TryEncode(u"Жук\u4E2D", out), 3);
        try {
            cp1251::Encode(u"Ли\u4E2D", u"Запись 7, поле Фамилия"_s);
            QFAIL("no error");
        } catch (const VedarisError& e) {
            QVERIFY(e.message().contains(u"Запись 7, поле Фамилия"_s));
        }
    }

    void caseRulesAreWindows1251s()
    {
        QCOMPARE(cp1251::ToUpper(0xE0), 0xC0); // а -> А
        QCOMPARE(cp1251::ToUpper(0xB8), 0xA8); // ё -> Ё
        QCOMPARE(cp1251::ToUpper(0xA2), 0xA1); // ў -> Ў
        QCOMPARE(cp1251::ToUpper(0xB3), 0xB2); // і -> І
        QCOMPARE(cp1251::ToUpper(0xB5), 0xB5); // µ has no capital in Windows-1251
        QCOMPARE(cp1251::ToLower('Q'), 'q');
        QCOMPARE(cp1251::ToLower('1'), '1');
    }

    void linesReadWithAnyLineEnd()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.txt"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("one\r\ntwo\n\r\nlast\r");
        f.close();
        LineReader r(path);
        QByteArrayView line;
        QStringList got;
        while (r.Next(line))
            got.append(cp1251::Decode(line));
        QCOMPARE(got, (QStringList{u"one"_s, u"two"_s, QString(), u"last"_s}));
    }

    void writerReplacesWholeOrNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.txt"_s);
        WriteTextFile(path, {u"Первая"_s, u"Вторая"_s});
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("\xCF\xE5\xF0\xE2\xE0\xFF\r\n\xC2\xF2\xEE\xF0\xE0\xFF\r\n"));
        f.close();
        // A line that cannot be encoded leaves the earlier file untouched.
        QVERIFY_THROWS_EXCEPTION(VedarisError, WriteTextFile(path, {u"ok"_s, u"\u4E2D"_s}));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().size(), 16);
    }
};

QTEST_GUILESS_MAIN(TestCodec)
#include "test_codec.moc"

using namespace Qt::StringLiterals;
