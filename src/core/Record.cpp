#include "core/Record.h"

#include "base/Cp1251.h"

#include <QtAlgorithms>
#include <QtEndian>

#include <cstring>
#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <limits>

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

SchoolPeriod PeriodOfName(const SchoolTable& schools, const TSchoolInfo& entry)
{
    // A name is in force up to the day the group's next name comes in.
    SchoolPeriod period{entry.ValidFrom, OpenEnd};
    for (qsizetype i : schools.GroupMembers(entry.Group)) {
        const QDate& from = schools[i].ValidFrom;
        if (from > period.From && from < period.Until)
            period.Until = from;
    }
    return period;
}

std::optional<SchoolPeriod> GetSchoolPeriod(const SchoolTable& schools, qint32 code)
{
    const TSchoolInfo* first = schools.FirstOfCode(code);
    if (!first)
        return std::nullopt;
    return PeriodOfName(schools, *first);
}

qint32 SchoolCodeAtDate(const SchoolTable& schools, qint32 code, const QDate& date)
{
    const TSchoolInfo* first = schools.FirstOfCode(code);
    if (!first)
        return -1;
    QDate best(1899, 12, 29);
    qint32 result = -1;
    for (qsizetype i : schools.GroupMembers(first->Group)) {
        const TSchoolInfo& s = schools[i];
        if (s.ValidFrom < date && s.ValidFrom > best) {
            best = s.ValidFrom;
            result = s.Code;
        }
    }
    return result;
}

QString SchoolNameOf(const SchoolTable& schools, qint32 code)
{
    const TSchoolInfo* first = schools.FirstOfCode(code);
    return first ? first->Name : NotInClassifierText;
}

qint32 SchoolCodeOf(const SchoolTable& schools, const QString& name)
{
    return schools.CodeOfName(name);
}

int DocTypeIndex(const QStringList& docTypeNames, const QString& text)
{
    // An empty text would match the empty entries that gaps in the type file leave.
    if (text.isEmpty())
        return 0;
    const qsizetype named = docTypeNames.indexOf(text);
    if (named >= 0)
        return int(named);
    for (int n = 0; n <= 20; ++n)
        if (text == QString::number(n))
            return n;
    static const std::pair<QString, int> legacy[] = {
        {u"Диплом аспиранта"_s, 8},
        {u"Диплом магистра"_s, 10},
        {u"Дубликат диплома"_s, 1},
        {u"Диплом с отличием"_s, 2},
    };
    for (const auto& [name, code] : legacy)
        if (text == name)
            return code;
    return 0;
}

QString DocTypeNameOf(const QStringList& docTypeNames, const QString& text)
{
    return docTypeNames.value(DocTypeIndex(docTypeNames, text));
}

const QString* NameAtCode(const QStringList& names, QByteArrayView codeText)
{
    const auto code = ParseInt(codeText);
    if (!code || *code < 0 || *code >= names.size())
        return nullptr;
    return &names[*code];
}

void SortRussian(QStringList& names)
{
    QCollator collator{QLocale(QLocale::Russian)};
    std::stable_sort(names.begin(), names.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

QString FileNameNoExt(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QStringView name = QStringView(path).sliced(slash + 1);
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? QString() : name.first(dot).toString();
}

QByteArray CleanText(QByteArrayView text, bool capitalise)
{
    if (text.isEmpty() || text == UnsetPasp)
        return text.toByteArray();
    // One pass per rule gives what deleting the first occurrence of each pattern
    // until none is left gives: the characters / " ! : go, blanks before a comma
    // or a point go, runs of blanks shrink to one.
    QByteArray s;
    s.reserve(text.size());
    for (char c : text)
        if (c != '/' && c != '"' && c != '!' && c != ':')
            s.append(c);
    for (char mark : {',', '.'}) {
        qsizetype w = 0;
        for (qsizetype r = 0; r < s.size(); ++r) {
            s[w++] = s[r];
            if (s[r] == mark) {
                qsizetype b = w - 1;
                while (b > 0 && s[b - 1] == ' ')
                    --b;
                if (b != w - 1) {
                    s[b] = mark;
                    w = b + 1;
                }
            }
        }
        s.truncate(w);
    }
    qsizetype w = 0;
    for (qsizetype r = 0; r < s.size(); ++r)
        if (!(s[r] == ' ' && w > 0 && s[w - 1] == ' '))
            s[w++] = s[r];
    s.truncate(w);
    if (!s.isEmpty() && s.front() == ' ')
        s.remove(0, 1);
    if (!s.isEmpty() && s.back() == ' ')
        s.chop(1);
    if (capitalise && !s.isEmpty()) {
        for (char& c : s)
            c = char(cp1251::ToLower(static_cast<unsigned char>(c)));
        s[0] = char(cp1251::ToUpper(static_cast<unsigned char>(s[0])));
    }
    return s;
}

namespace {

// Byte classes for NeedsCleaning.
enum : unsigned char { Deleted = 1, Blank = 2, AfterBlank = 4 };
constexpr auto CleaningClass = [] {
    std::array<unsigned char, 256> classes{};
    for (unsigned char c : {'/', '"', '!', ':'})
        classes[c] = Deleted;
    classes[' '] = Blank | AfterBlank;
    classes[','] = AfterBlank;
    classes['.'] = AfterBlank;
    return classes;
}();

} // namespace

bool NeedsCleaning(QByteArrayView text, bool capitalise)
{
    if (text.isEmpty() || text == UnsetPasp)
        return false;
    // Every rule of CleanText but the case rule only deletes, so the text
    // stays the same exactly when no rule finds anything to delete: none of
    // / " ! :, no blank at either end, none before a blank, comma or point.
    if (text.front() == ' ' || text.back() == ' ')
        return true;
    const auto* b = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype last = text.size() - 1;
    // Without a branch per byte: blanks are common and come at no predictable place.
    unsigned found = CleaningClass[b[last]] & Deleted;
    for (qsizetype i = 0; i < last; ++i) {
        const unsigned here = CleaningClass[b[i]];
        found |= (here & Deleted) | (here & Blank & (CleaningClass[b[i + 1]] >> 1));
    }
    if (found)
        return true;
    if (capitalise)
        return cp1251::ToUpper(cp1251::ToLower(b[0])) != b[0] || !cp1251::IsLower(text.sliced(1));
    return false;
}

QChar NameKeyFilter(QChar c)
{
    const int b = cp1251::ByteOf(c);
    const bool allowed = b == 32 || b == 39 || b == 45 || (b >= 65 && b <= 90) || (b >= 97 && b <= 122)
        || b == 161 || b == 162 || b == 168 || b == 178 || b == 179 || b == 184 || b >= 192;
    return allowed ? c : QChar(0);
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
