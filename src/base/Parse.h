#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

// Numbers and dates as the files and the fields hold them.
namespace vedaris {

// A decimal integer: an optional sign, then digits only; 32 bits.
std::optional<qint32> ParseInt(QByteArrayView text);
std::optional<qint32> ParseInt(QStringView text);

// dd.mm.yyyy (day and month of one or two digits); an invalid QDate otherwise.
QDate ParseDate(QByteArrayView text);
QDate ParseDate(QStringView text);
QString FormatDate(const QDate& date); // dd.mm.yyyy

// A date as the clerk types it: dd.mm.yyyy (day and month of one or two
// digits) or eight digits ddmmyyyy, blanks around it ignored. The year has
// four digits: a two-digit year is refused, never guessed. An invalid QDate
// when the text is incomplete or names no day of the calendar.
QDate ParseTypedDate(QStringView text);

// A date field after one typed character, which replaces the selection
// [selStart, selStart + selLength) or goes in at the cursor (selLength 0).
// Only digits and the point (the comma of the numeric keypad counts as one)
// are taken, and only while the text stays the beginning of a date: at most
// two digits of day, two of month and four of year, one point between them.
// A point typed before or right after a point only moves the cursor past it,
// and the point after a completed day or month goes in by itself, so
// "15.07.2025" and "15072025" typed key by key both read 15.07.2025.
// Nothing when the key is refused.
struct DateTyping {
    QString Text;
    qsizetype Cursor = 0;
};
std::optional<DateTyping> TypeIntoDate(QStringView text, qsizetype selStart, qsizetype selLength, QChar typed);

} // namespace vedaris
