/*
 * Checks how record lines are split, joined, keyed, cleaned and named, and how numbers and dates
 * in them are parsed. Known cases stand in tables of rows. The faster routines are also run on
 * random input and compared with a slow, plain reference: a byte loop for SplitRecord, a std::map
 * for FindRepeatedKeys, and LiteralCleanText for CleanText and NeedsCleaning. The generators have
 * fixed seeds, so a failing round comes back on the next run. The tests share no state and do not
 * depend on their order.
 */
#include "base/Cp1251.h"
#include "base/FileNames.h"
#include "core/Cleaning.h"
#include "core/DuplicateReport.h"
#include "core/Record.h"
#include "core/RecordEntry.h"
#include "core/RepeatedKeys.h"
#include "base/Parse.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <map>

using namespace vedaris;

namespace {

// The routines under test work on Windows-1251 bytes, one to a character, so text literals pass
// through here first.
QByteArray W(const QString& s) { return cp1251::Encode(s, QString()); }

// CleanText exactly as the rule reads: for each pattern, while the text holds it,
// delete the one character where its first occurrence begins.
QByteArray LiteralCleanText(QByteArray s, bool capitalise)
{
    if (s.isEmpty() || s == "-")
        return s;
    // The order counts: taking "/" out of "a / b" leaves two blanks, which the last pattern
    // reduces to one.
    for (const char* p : {"/", "\"", "!", ":", " ,", " .", "  "}) {
        qsizetype at;
        // The search starts from the beginning after each deletion, because a deletion can form a
        // new match: "a  ," matches " ," at 2, becomes "a ,", matches at 1 and ends as "a,". In
        // this pattern the blank goes and the comma stays.
        while ((at = s.indexOf(p)) >= 0)
            s.remove(at, 1);
    }
    if (s.isEmpty()) return s;
    // No double blank is left by now, so one deletion at each end is enough. A text of one blank
    // becomes empty here, and back() must not be called on it, hence the repeated checks for
    // emptiness.
    if (s.front() == ' ') s.remove(0, 1);
    if (s.isEmpty()) return s;
    if (s.back() == ' ') s.chop(1);
    if (s.isEmpty()) return s;
    if (capitalise) {
        // All letters are lowered and only the first byte is raised, so "3 РАЗРЯД" gives "3
        // разряд": a digit in front does not pass the capital on to the next letter. The cast
        // keeps Cyrillic bytes, which lie above 127, from turning negative.
        s = cp1251::Lower(s);
        s[0] = char(cp1251::ToUpper(static_cast<unsigned char>(s[0])));
    }
    return s;
}

} // namespace

// QTest runs the private slots as tests and takes the rows for a slot from the one of the same
// name ending in "_data".
class TestRecord : public QObject {
    Q_OBJECT
private slots:
    void splitAndJoin_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("empty line") << QByteArray() << QStringList(16, QString());
        QTest::newRow("15 separators") << QByteArray(15, RecordSeparator) << QStringList(16, QString());
        QStringList few(16, QString());
        few[0] = u"12"_s;
        few[1] = u"3"_s;
        // The literal is broken after \x0F because a hex escape takes in all hex digits that
        // follow; "\x0F3" would be read as one character. The "e" of "extra" below needs the same
        // break.
        QTest::newRow("fewer fields") << QByteArray("12\x0F" "3") << few;
        QStringList more(16, QString());
        more[15] = u"7"_s + QChar(0x0F) + u"extra"_s;
        QTest::newRow("more than 15 separators keep the rest in School")
            << QByteArray(15, RecordSeparator) + "7\x0F" "extra" << more;
    }
    void splitAndJoin()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, fields);
        const RecordFields f = SplitRecord(line);
        QStringList got;
        for (const auto& v : f)
            got.append(cp1251::Decode(v));
        QCOMPARE(got, fields);
        // A shorter line is padded with empty fields when split, so only a line that already had
        // its fifteen separators can be expected back unchanged.
        if (line.count(RecordSeparator) >= 15)
            QCOMPARE(JoinRecord(f), line);
    }

    // The splitter looks at eight bytes at a time; bytes next to the separator's
    // value and with the high bit set must not pass for it.
    void splitMatchesByteByByte()
    {
        QRandomGenerator rng(15);
        // The separator stands in the alphabet three times, so that longer lines often hold more
        // than fifteen of them.
        const QByteArray alphabet = QByteArray("\x0F\x0F\x0F\x0E\x10\x8F\xFF\x00" "a") + W(u"Я"_s);
        for (int round = 0; round < 5000; ++round) {
            QByteArray line;
            // Lengths run from 0 to 59, which covers empty lines, lines under eight bytes and
            // remainders after whole groups of eight.
            const int len = int(rng.bounded(60));
            for (int k = 0; k < len; ++k)
                line.append(alphabet[int(rng.bounded(int(alphabet.size())))]);
            std::array<QByteArray, FieldCount> expected;
            int field = 0;
            for (char c : line) {
                // Once the last field is reached, a separator counts as ordinary data and is
                // appended to it.
                if (c == RecordSeparator && field < FieldCount - 1)
                    ++field;
                else
                    expected[field].append(c);
            }
            const RecordFields got = SplitRecord(line);
            for (int k = 0; k < FieldCount; ++k)
                QCOMPARE(got[k], expected[k]);
        }
    }

    // Thousands of keys, some repeated and some differing only in letter case:
    // every repeated key once, with its first occurrence and count, ordered by
    // Windows-1251 case folding and then by the exact bytes.
    void repeatedKeysFoundAndOrdered()
    {
        QRandomGenerator rng(7);
        const QByteArray letters = W(u"аАбБ"_s) + "xX";
        QList<QByteArray> keys;
        for (int k = 0; k < 70000; ++k) { // enough to be dealt into parts
            QByteArray key = QByteArray::number(rng.bounded(3)) + RecordSeparator;
            // One to three letters out of six give 258 spellings; with 3 leading digits and 150
            // trailing numbers that makes 116100 possible keys for 70000 draws, enough for plenty
            // of repeats and plenty of single keys.
            for (int c = 0, len = int(rng.bounded(1, 4)); c < len; ++c)
                key.append(letters[int(rng.bounded(int(letters.size())))]);
            keys.append(key + RecordSeparator + QByteArray::number(rng.bounded(150)));
        }
        std::map<QByteArray, std::pair<qsizetype, qsizetype>> counted; // key -> (first, count)
        for (qsizetype i = 0; i < keys.size(); ++i) {
            // try_emplace changes nothing when the key is already there, so the stored index stays
            // that of the first occurrence, while the count grows either way.
            auto [it, added] = counted.try_emplace(keys[i], i, 0);
            ++it->second.second;
        }
        QList<std::pair<QByteArray, QByteArray>> order; // (folded, key) of the repeated keys
        // Pairs compare by the folded key first and by the exact bytes on a tie, so "xX" and "Xx"
        // stay separate keys but stand side by side.
        for (const auto& [key, seen] : counted)
            if (seen.second > 1)
                order.append({cp1251::Lower(key), key});
        std::sort(order.begin(), order.end());
        // Guards the test itself: with few repeated keys the comparison below would prove little.
        QVERIFY(order.size() > 1000);

        const QList<RepeatedKey> got = FindRepeatedKeys(keys);
        QCOMPARE(got.size(), order.size());
        for (qsizetype k = 0; k < got.size(); ++k) {
            const auto& expected = counted.at(order[k].second);
            QCOMPARE(keys[got[k].First], order[k].second);
            QCOMPARE(got[k].First, expected.first);
            QCOMPARE(got[k].Count, expected.second);
        }
    }

    // Keys given by their hashes: equal hashes of different keys are told
    // apart by the keys themselves, and the result is that of the keys.
    void repeatedKeysByHash()
    {
        const QList<QByteArray> keys{"b", "a", "b", "c", "a", "b", "d"};
        // Here "a" comes first with First 1 and Count 2, then "b" with First 0 and Count 3: the
        // order follows the keys, not their places. "c" and "d" occur once and are left out.
        const QList<RepeatedKey> expected = FindRepeatedKeys(keys);
        QCOMPARE(expected.size(), 2);
        // The mask forces collisions: the full hash, then one bit, which leaves two values for
        // four different keys, then zero for all.
        for (const quint32 mask : {~quint32(0), quint32(1), quint32(0)}) { // all hashes alike at last
            std::vector<quint32> hashes;
            for (const QByteArray& k : keys)
                hashes.push_back(KeyHash(k) & mask);
            const QList<RepeatedKey> got = FindRepeatedKeys(hashes, [&](qsizetype i) { return keys[i]; });
            QCOMPARE(got.size(), expected.size());
            for (qsizetype k = 0; k < got.size(); ++k) {
                QCOMPARE(got[k].First, expected[k].First);
                QCOMPARE(got[k].Count, expected[k].Count);
            }
        }
        // The hash made in a reused buffer is the key's, after a longer key too.
        RecordFields f;
        const QByteArray type = "3", series = W(u"ВГ"_s), number = "0042", school = "12", longSeries(300, 'x');
        f[DocType] = type; f[Ser] = longSeries; f[Num] = number; f[School] = school;
        QByteArray buffer;
        QCOMPARE(FullKeyHash(f, buffer), KeyHash(FullKey(f)));
        // The short series has to come second: only then does the buffer hold leftovers of a
        // longer key.
        f[Ser] = series;
        QCOMPARE(FullKeyHash(f, buffer), KeyHash(FullKey(f)));
    }

    void fullKeyKeepsFieldsApart()
    {
        RecordFields a, b;
        // Run together without a boundary, type "1" with series "0А" and type "10" with series "А"
        // would both read "10А".
        const QByteArray t1 = "1", s1 = W(u"0А"_s), t10 = "10", s10 = W(u"А"_s), n = "1234567", sc = "12";
        a[DocType] = t1; a[Ser] = s1; a[Num] = n; a[School] = sc;
        b[DocType] = t10; b[Ser] = s10; b[Num] = n; b[School] = sc;
        QVERIFY(FullKey(a) != FullKey(b));
    }

    void docTypeIndex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code");
        QTest::newRow("current name") << u"Диплом"_s << 3;
        QTest::newRow("number beyond the list") << u"12"_s << 12;
        QTest::newRow("leading zero") << u"012"_s << 0;
        // The list below has five entries, yet numbers up to 20 are taken as codes. A number with
        // a leading zero, a larger one or an unknown name gives 0.
        QTest::newRow("number 20") << u"20"_s << 20;
        QTest::newRow("number 21") << u"21"_s << 0;
        QTest::newRow("legacy name") << u"Диплом магистра"_s << 10;
        QTest::newRow("current name wins over legacy") << u"Дубликат диплома"_s << 4;
        // Entries 1 and 2 of the list are empty, so a plain search for empty text would stop at 1.
        QTest::newRow("empty text never meets a gap") << QString() << 0;
        QTest::newRow("unknown") << u"Справка"_s << 0;
    }
    void docTypeIndex()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        const QStringList types{u"Диплом о высшем"_s, QString(), QString(), u"Диплом"_s, u"Дубликат диплома"_s};
        QCOMPARE(DocTypeIndex(types, text), code);
    }

    void fileNameNoExt_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("windows path") << u"C:\\Data\\School 5.diplom"_s << u"School 5"_s;
        // The name ends at its first point, not its last, and a name without a point gives an
        // empty result, not the whole name.
        QTest::newRow("first point") << u"C:\\Data\\Export_a.b.xml"_s << u"Export_a"_s;
        QTest::newRow("no point") << u"C:\\x\\data"_s << QString();
        QTest::newRow("unix path") << u"/home/u/Гимназия.diplom"_s << u"Гимназия"_s;
    }
    void fileNameNoExt()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(FileNameNoExt(path), name);
    }

    void cleanText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("capitalise");
        QTest::addColumn<QString>("clean");
        // The colon goes first, then the blanks before the comma, then the doubled blanks, and
        // last the one at each end, leaving "иванов, петр" to be capitalised.
        QTest::newRow("blanks, comma and colon") << u" иванов  ,  петр : "_s << true << u"Иванов, петр"_s;
        QTest::newRow("unset number") << u"-"_s << true << u"-"_s;
        QTest::newRow("yo") << u"ёлка"_s << true << u"Ёлка"_s;
        QTest::newRow("three blanks") << u"   "_s << false << QString();
        QTest::newRow("surname") << u" Иванов "_s << false << u"Иванов"_s;
        QTest::newRow("specialty") << u"ЭКОНОМИКА  И УПРАВЛЕНИЕ"_s << true << u"Экономика и управление"_s;
        QTest::newRow("digit first") << u"3 РАЗРЯД"_s << true << u"3 разряд"_s;
        QTest::newRow("series slash") << u"АБ/1"_s << false << u"АБ1"_s;
        QTest::newRow("blank before point") << u"г .Минск"_s << false << u"г.Минск"_s;
        QTest::newRow("quotes and bang") << u"\"Звезда\"!"_s << false << u"Звезда"_s;
        // In Unicode the capital of this sign is the Greek letter Mu, which Windows-1251 does not
        // have, so the sign must stay as it is.
        QTest::newRow("micro sign has no capital") << u"µм"_s << true << u"µм"_s;
        // In Windows-1251 these letters lie outside the unbroken run from А to я, so the fixed
        // distance between capital and small letters there does not hold for them.
        QTest::newRow("belarusian letters") << u"ЎСЕ І"_s << true << u"Ўсе і"_s;
    }
    void cleanText()
    {
        QFETCH(QString, text);
        QFETCH(bool, capitalise);
        QFETCH(QString, clean);
        QCOMPARE(cp1251::Decode(CleanText(W(text), capitalise)), clean);
    }

    // The one-pass cleaning must give what the repeated deletion gives, on any text.
    void cleanTextMatchesRepeatedDeletion()
    {
        QRandomGenerator rng(1251);
        const QByteArray alphabet = QByteArray(" ,./\"!:-") + W(u"аБвµ"_s) + "xY";
        for (int round = 0; round < 20000; ++round) {
            QByteArray s;
            const int len = int(rng.bounded(12));
            for (int k = 0; k < len; ++k)
                s.append(alphabet[int(rng.bounded(int(alphabet.size())))]);
            const bool cap = rng.bounded(2);
            QCOMPARE(CleanText(s, cap), LiteralCleanText(s, cap));
            // NeedsCleaning must be true exactly when cleaning would alter the text, also when
            // only the case changes: "xY" with capitals asked for becomes "Xy".
            QCOMPARE(NeedsCleaning(s, cap), LiteralCleanText(s, cap) != s);
        }
    }

    // Messages name a record by what the grid shows of it, its place only when it shows nothing.
    void recordName_data()
    {
        QTest::addColumn<QStringList>("regNumAndName");
        QTest::addColumn<QString>("name");
        QTest::newRow("number and name") << QStringList{u"12/2025"_s, u"Иванов"_s, u"Иван"_s, u"Иванович"_s}
                                         << u"«12/2025, Иванов Иван Иванович»"_s;
        QTest::newRow("no patronymic") << QStringList{u"7"_s, u"Иванов"_s, u"Иван"_s, QString()} << u"«7, Иванов Иван»"_s;
        // Tabs and line breaks inside a field turn into blanks, blanks at its ends go, and a
        // patronymic of blanks counts as missing.
        QTest::newRow("line breaks and blanks") << QStringList{u" 12\tA "_s, u"Ива\rнов"_s, u"Иван"_s, u"  "_s}
                                                << u"«12 A, Ива нов Иван»"_s;
        QTest::newRow("no number") << QStringList{QString(), u"Иванов"_s, QString(), QString()} << u"«Иванов»"_s;
        QTest::newRow("nothing to show") << QStringList{u" "_s, QString(), QString(), QString()}
                                         << u"№ 5 по порядку в файле"_s;
    }
    void recordName()
    {
        QFETCH(QStringList, regNumAndName);
        QFETCH(QString, name);
        // The other fields all hold "1", so the row with nothing to show also proves that they are
        // not used for the name.
        QStringList fields(FieldCount, u"1"_s);
        fields[RegNum] = regNumAndName[0];
        fields[F] = regNumAndName[1];
        fields[I] = regNumAndName[2];
        fields[O] = regNumAndName[3];
        // The place is passed counting from zero, so 4 appears as "№ 5".
        QCOMPARE(RecordName(W(fields.join(QChar(0x0F))), 4), name);
    }

    void nameKeyFilter()
    {
        // A permitted character comes back unchanged and a refused one as the null character;
        // digits and the point are among the refused.
        for (QChar c : u"О'Нил-Петров ЎўЁёІіAz"_s)
            QCOMPARE(NameKeyFilter(c), c);
        for (QChar c : u"0.9_,\t\u4E2D"_s)
            QCOMPARE(NameKeyFilter(c), QChar(0));
    }

    void parseIntAndDate()
    {
        QCOMPARE(ParseInt(QByteArrayView("012")), 12);
        QCOMPARE(ParseInt(QByteArrayView("-1")), -1);
        // One more than the largest 32-bit int: the result must be no value, not a wrapped number.
        // Empty text and a trailing blank give no value either.
        QCOMPARE(ParseInt(QByteArrayView("2147483648")), std::nullopt);
        QCOMPARE(ParseInt(QByteArrayView("")), std::nullopt);
        QCOMPARE(ParseInt(QByteArrayView("1 ")), std::nullopt);
        QCOMPARE(ParseDate("20.06.2004"), QDate(2004, 6, 20));
        // Day and month may have one digit, but the date must exist in the calendar and be written
        // day first with points; otherwise the result is an invalid QDate.
        QCOMPARE(ParseDate("1.9.2004"), QDate(2004, 9, 1));
        QVERIFY(!ParseDate("31.02.2004").isValid());
        QVERIFY(!ParseDate("2004-06-20").isValid());
        QVERIFY(!ParseDate("").isValid());
    }
};

QTEST_GUILESS_MAIN(TestRecord)
#include "test_record.moc"

using namespace Qt::StringLiterals;
