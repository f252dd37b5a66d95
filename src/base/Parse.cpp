/*
 * Reads whole numbers and dates out of text, and works out what a date field holds after one more
 * key. The byte and UTF-16 overloads run through shared templates, so both encodings obey the same
 * rules. ParseTypedDate trims blanks, takes eight bare digits itself and hands the rest to the
 * dotted parser. TypeIntoDate judges only the shape of the text; whether the day exists is left to
 * QDate when the text is parsed.
 */
#include "base/Parse.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace vedaris {

template <typename Char>
static std::optional<qint32> ParseIntImpl(const Char* p, qsizetype n)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (p[i] == '-' || p[i] == '+')) {
        negative = p[i] == '-';
        ++i;
    }
    // Empty text and a lone sign both end here, so neither reads as 0.
    if (i == n)
        return std::nullopt;
    qint64 value = 0;
    for (; i < n; ++i) {
        const auto c = p[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Tested at each digit, so value stays far below the qint64 limit however long the text
        // is. One more than the maximum is let through because -2147483648 needs it.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // "2147483648" passes the loop and is refused here, while "-2147483648" fits.
    if (value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return qint32(value);
}

std::optional<qint32> ParseInt(QByteArrayView text) { return ParseIntImpl(text.data(), text.size()); }
std::optional<qint32> ParseInt(QStringView text) { return ParseIntImpl(text.utf16(), text.size()); }

template <typename Char>
static QDate ParseDateImpl(const Char* p, qsizetype n)
{
    int part[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int k = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = p[i];
        if (c == '.') {
            // Refused before a fourth part could be written past the arrays.
            if (++k > 2)
                return {};
        } else if (c >= '0' && c <= '9') {
            part[k] = part[k] * 10 + int(c - '0');
            // Leading zeros count too, and the cap keeps each part within 9999.
            if (++digits[k] > 4)
                return {};
        } else {
            return {};
        }
    }
    // "5.7.2025" passes with 1, 1 and 4 digits; "5.7.25" and "05.07" do not.
    if (k != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2 || digits[2] != 4)
        return {};
    // QDate turns a day outside the calendar, such as 31.02.2025, into an invalid date.
    return QDate(part[2], part[1], part[0]);
}

QDate ParseDate(QByteArrayView text) { return ParseDateImpl(text.data(), text.size()); }
QDate ParseDate(QStringView text) { return ParseDateImpl(text.utf16(), text.size()); }

// ASCII digits only; QChar::isDigit would also take those of other scripts.
static bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

QDate ParseTypedDate(QStringView text)
{
    const QStringView t = text.trimmed();
    // "5.7.2025" has eight characters as well, but its points send it to the dotted parser.
    if (t.size() == 8 && std::all_of(t.begin(), t.end(), IsDigit)) {
        const auto number = [&](qsizetype from, qsizetype n) { return t.mid(from, n).toInt(); };
        return QDate(number(4, 4), number(2, 2), number(0, 2));
    }
    return ParseDateImpl(t.utf16(), t.size());
}

// Whether a text is the beginning of a typed date: day, month and year of at
// most 2, 2 and 4 digits, each point after at least one digit.
static bool IsDateBeginning(QStringView text)
{
    int section = 0;
    int digits = 0;
    for (QChar c : text) {
        if (c == u'.') {
            if (digits == 0 || section == 2)
                return false;
            ++section;
            digits = 0;
        } else if (!IsDigit(c) || ++digits > (section < 2 ? 2 : 4)) {
            return false;
        }
    }
    return true;
}

std::optional<DateTyping> TypeIntoDate(QStringView text, qsizetype selStart, qsizetype selLength, QChar typed)
{
    if (typed == u',')
        typed = u'.';
    if (typed != u'.' && !IsDigit(typed))
        return std::nullopt;
    // The start is clamped first, because the room left for the length is counted from it and must
    // not be negative.
    selStart = std::clamp<qsizetype>(selStart, 0, text.size());
    selLength = std::clamp<qsizetype>(selLength, 0, text.size() - selStart);
    const QStringView head = text.left(selStart);
    const QStringView tail = text.mid(selStart + selLength);
    const auto join = [&](QStringView middle) { return head.toString().append(middle).append(tail); };
    DateTyping r;
    if (typed == u'.' && tail.startsWith(u'.')) {
        // The point is there already: step over it.
        r = {join({}), head.size() + 1};
    } else if (typed == u'.' && head.endsWith(u'.')) {
        // Put in by itself a key ago, or typed twice.
        r = {join({}), head.size()};
    } else {
        r = {join(QStringView(&typed, 1)), head.size() + 1};
        // A day or month completed at the end of the text: its point follows.
        const qsizetype lastPoint = r.Text.lastIndexOf(u'.');
        // Without a point lastPoint is -1, so the same sum serves the day: "1" and "5" make "15",
        // 2 - 0 = 2, and the text becomes "15." with the cursor at 3. Two points already there
        // mean the year is being typed, which gets none.
        if (IsDigit(typed) && r.Cursor == r.Text.size() && r.Text.count(u'.') < 2 &&
            r.Text.size() - (lastPoint + 1) == 2) {
            r.Text.append(u'.');
            ++r.Cursor;
        }
    }
    // Tested on the finished text, after the selection is gone and a point may have been added: a
    // fifth digit of the year is refused here.
    if (!IsDateBeginning(r.Text))
        return std::nullopt;
    return r;
}

QString FormatDate(const QDate& date)
{
    return date.toString(u"dd.MM.yyyy"_s);
}

} // namespace vedaris
