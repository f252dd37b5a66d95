#include "core/Record.h"

#include "base/Cp1251.h"

#include <QStringList>
#include <QtAlgorithms>
#include <QtEndian>

#include <cstring>

using namespace Qt::StringLiterals;

namespace vedaris {

RecordFields SplitRecord(QByteArrayView line)
{
    RecordFields fields;
    const char* const p = line.data();
    const qsizetype n = line.size();
    qsizetype start = 0;
    qsizetype i = 0;
    int field = 0;
    const auto cut = [&](qsizetype at) {
        fields[field++] = line.sliced(start, at - start);
        start = at + 1;
    };
    // Eight bytes at a time: the separator bytes of a word are found at once,
    // and fields are some ten bytes long, so most words hold one or none.
    constexpr quint64 Low7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr quint64 Separators = 0x0101010101010101ULL * quint8(RecordSeparator);
    for (; field < FieldCount - 1 && n - i >= 8; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        const quint64 x = qFromLittleEndian(word) ^ Separators; // separators become zero
        quint64 zero = ~(((x & Low7) + Low7) | x | Low7); // the high bit of exactly the zero bytes
        while (zero && field < FieldCount - 1) {
            cut(i + qCountTrailingZeroBits(zero) / 8);
            zero &= zero - 1;
        }
    }
    for (; field < FieldCount - 1 && i < n; ++i)
        if (p[i] == RecordSeparator)
            cut(i);
    fields[field] = line.sliced(start < n ? start : n);
    return fields;
}

QByteArray JoinRecord(const RecordFields& fields)
{
    qsizetype size = FieldCount - 1;
    for (const auto& f : fields)
        size += f.size();
    QByteArray line;
    line.reserve(size);
    for (int i = 0; i < FieldCount; ++i) {
        if (i)
            line.append(RecordSeparator);
        line.append(fields[i]);
    }
    return line;
}

template <typename View>
static View StripLeadingZeros(View number)
{
    qsizetype zeros = 0;
    while (zeros + 1 < number.size() && number[zeros] == u'0')
        ++zeros;
    return number.sliced(zeros);
}

QByteArrayView NumberKey(QByteArrayView number) { return StripLeadingZeros(number); }
QStringView NumberKey(QStringView number) { return StripLeadingZeros(number); }

void DocumentKeyInto(QByteArray& key, QByteArrayView type, QByteArrayView series, QByteArrayView number,
                     std::optional<QByteArrayView> school)
{
    // Written in place: a fill makes one key per record.
    const QByteArrayView parts[] = {type, series, NumberKey(number), school.value_or(QByteArrayView())};
    const int count = school ? 4 : 3;
    qsizetype size = count - 1;
    for (int k = 0; k < count; ++k)
        size += parts[k].size();
    if (key.capacity() < size)
        key = QByteArray(size, Qt::Uninitialized); // to the byte: a merge keeps a million keys
    else
        key.resize(size);
    char* p = key.data();
    for (int k = 0; k < count; ++k) {
        if (k)
            *p++ = RecordSeparator;
        if (!parts[k].isEmpty())
            std::memcpy(p, parts[k].data(), size_t(parts[k].size()));
        p += parts[k].size();
    }
}

QByteArray DocumentKey(QByteArrayView type, QByteArrayView series, QByteArrayView number, std::optional<QByteArrayView> school)
{
    QByteArray key;
    DocumentKeyInto(key, type, series, number, school);
    return key;
}
namespace {

// A field as one line of a message: control characters (a tab, a line
// break that came in from outside) become blanks, runs of blanks one.
QString OneLine(QByteArrayView field)
{
    QString text = cp1251::Decode(field);
    for (QChar& c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = u' ';
    return text.simplified();
}

} // namespace

QString PersonOf(QByteArrayView line)
{
    const RecordFields f = SplitRecord(line);
    QStringList parts;
    for (Field k : {F, I, O})
        if (const QString part = OneLine(f[k]); !part.isEmpty())
            parts.append(part);
    return parts.join(u' ');
}

QString RecordName(QByteArrayView line, qsizetype record)
{
    QStringList parts;
    if (const QString regNum = OneLine(SplitRecord(line)[RegNum]); !regNum.isEmpty())
        parts.append(regNum);
    if (const QString person = PersonOf(line); !person.isEmpty())
        parts.append(person);
    if (parts.isEmpty())
        return u"№ %1 по порядку в файле"_s.arg(record + 1);
    return u'«' + parts.join(u", "_s) + u'»';
}

} // namespace vedaris
