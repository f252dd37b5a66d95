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
QString FormatDate(const QDate& date); // dd.mm.yyyy

} // namespace vedaris
