#include "base/Parse.h"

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
    if (i == n)
        return std::nullopt;
    qint64 value = 0;
    for (; i < n; ++i) {
        const auto c = p[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return qint32(value);
}

std::optional<qint32> ParseInt(QByteArrayView text) { return ParseIntImpl(text.data(), text.size()); }
std::optional<qint32> ParseInt(QStringView text) { return ParseIntImpl(text.utf16(), text.size()); }

QDate ParseDate(QByteArrayView text)
{
    int part[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int k = 0;
    for (char c : text) {
        if (c == '.') {
            if (++k > 2)
                return {};
        } else if (c >= '0' && c <= '9') {
            part[k] = part[k] * 10 + (c - '0');
            if (++digits[k] > 4)
                return {};
        } else {
            return {};
        }
    }
    if (k != 2 || digits[0] < 1 || digits[0] > 2 || digits[1] < 1 || digits[1] > 2 || digits[2] != 4)
        return {};
    return QDate(part[2], part[1], part[0]);
}

QString FormatDate(const QDate& date)
{
    return date.toString(u"dd.MM.yyyy"_s);
}

} // namespace vedaris
