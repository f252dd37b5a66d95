#include "base/Cp1251.h"
#include "base/LineStore.h"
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

    // The reader of lines one by one (of a file and of bytes in memory) and the split of a whole file end lines alike.
    void linesReadWithAnyLineEnd_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("mixed") << QByteArray("one\r\ntwo\n\r\nlast\r") << QList<QByteArray>{"one", "two", "", "last"};
        QTest::newRow("no end") << QByteArray("a\nb") << QList<QByteArray>{"a", "b"};
        QTest::newRow("lone CRs") << QByteArray("a\r\rb\r\n") << QList<QByteArray>{"a", "", "b"};
        QTest::newRow("empty") << QByteArray() << QList<QByteArray>{};
        QTest::newRow("only LF") << QByteArray("\n") << QList<QByteArray>{""};
        QTest::newRow("NUL kept") << QByteArray("a\0b\n", 4) << QList<QByteArray>{QByteArray("a\0b", 3)};
        QTest::newRow("LF then CR") << QByteArray("a\n\rb\r\r\nc\n\n") << QList<QByteArray>{"a", "", "b", "", "c", ""};
        QTest::newRow("only CRs") << QByteArray("\r\r") << QList<QByteArray>{"", ""};
        // The reader takes the file in blocks of 1 MB: line ends at their seams.
        const QByteArray block((1 << 20) - 1, 'x');
        QTest::newRow("CR LF across a block") << block + "\r\ny\rz" << QList<QByteArray>{block, "y", "z"};
        QTest::newRow("lone CR at a block's end") << block + "\ry\n" << QList<QByteArray>{block, "y"};
        QTest::newRow("LF at a block's end") << block + "\nq\r" << QList<QByteArray>{block, "q"};
        QByteArray many;
        QList<QByteArray> manyLines;
        for (int i = 0; many.size() < 3 << 20; ++i) {
            manyLines.append(QByteArray::number(i).repeated(1 + i % 50));
            many += manyLines.last() + (i % 3 == 0 ? "\r" : i % 3 == 1 ? "\r\n" : "\n");
        }
        QTest::newRow("every end, over blocks") << many << manyLines;
    }

    void linesReadWithAnyLineEnd()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"a.txt"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        LineReader r(path);
        QByteArrayView line;
        QList<QByteArray> got;
        while (r.Next(line))
            got.append(line.toByteArray());
        QCOMPARE(got, lines);
        LineReader fromBytes(bytes, path);
        got.clear();
        while (fromBytes.Next(line))
            got.append(line.toByteArray());
        QCOMPARE(got, lines);
        QCOMPARE(fromBytes.LineNumber(), r.LineNumber());
        const QByteArray whole = ReadWholeFile(path);
        QCOMPARE(whole, bytes);
        QList<QByteArray> split;
        ForEachLine(whole, [&](qsizetype offset, qsizetype size) { split.append(whole.mid(offset, size)); });
        QCOMPARE(split, lines);
    }

    // Views into the store outlive every later change of it, and of its copies.
    void lineStoreViewsStayValid()
    {
        LineStore store(QByteArray("first\nsecond"));
        store.AppendOfBlock(0, 5);
        store.AppendOfBlock(6, 6);
        const QByteArrayView first = store[0];
        LineStore copy = store;
        copy.append("added");
        copy.replace(0, copy[1]);               // a view into the store itself
        for (int k = 0; k < 100000; ++k)         // past the room of one block
            copy.append("0123456789abcdef");
        copy.insert(1, "between");
        copy.removeAt(2);
        QCOMPARE(first, QByteArrayView("first"));
        QCOMPARE(store.ToList(), (QList<QByteArray>{"first", "second"}));
        QCOMPARE(copy[0], QByteArrayView("second"));
        QCOMPARE(copy[1], QByteArrayView("between"));
        QCOMPARE(copy[2], QByteArrayView("added"));
        QCOMPARE(copy.size(), 100003);
        const QByteArrayView added = copy[2];
        store.append("of the original");         // its block is shared: a new one is taken
        QCOMPARE(added, QByteArrayView("added"));
        QCOMPARE(store[2], QByteArrayView("of the original"));

        const LineStore before = copy;
        copy.Compact();
        QVERIFY(copy == before);
        QCOMPARE(copy.HeldBytes(), copy.LineBytes());
        QCOMPARE(copy.last(), QByteArrayView("0123456789abcdef"));
        QVERIFY(copy != store);
    }

    // A save writes straight from the read block only the lines still lying
    // there in a row; a line set afresh, held elsewhere, ends the run.
    void lineStoreRunsInBlock()
    {
        const QByteArray read("a\r\nbb\r\n\r\nccc\r\n");
        LineStore store(read);
        store.AppendOfBlock(0, 1);
        store.AppendOfBlock(3, 2);
        store.AppendOfBlock(7, 0);
        store.AppendOfBlock(9, 3);
        QCOMPARE(store.RunInBlock(0, 4, "\r\n"), 2); // an empty line is never part of a run
        QCOMPARE(store.RunInBlock(3, 4, "\r\n"), 4);
        store.replace(1, "x");
        QCOMPARE(store.RunInBlock(0, 4, "\r\n"), 1);
        QCOMPARE(store.RunInBlock(1, 4, "\r\n"), 1);
        store.replace(1, store.Block().sliced(3, 2)); // the same bytes as read, but held apart from the run
        QCOMPARE(store.ToList(), (QList<QByteArray>{"a", "bb", "", "ccc"}));
        QCOMPARE(store.RunInBlock(0, 4, "\r\n"), 1);
        store.Compact();
        QCOMPARE(store.ToList(), (QList<QByteArray>{"a", "bb", "", "ccc"}));
        QCOMPARE(store.RunInBlock(0, 2, QByteArrayView()), 2); // compacted, the lines lie one after another
        store.insert(0, "");
        store.removeAt(1);
        QCOMPARE(store.ToList(), (QList<QByteArray>{"", "bb", "", "ccc"}));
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
