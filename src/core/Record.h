#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>


// The record line: one education document as 16 Windows-1251 field texts joined
// by RecordSeparator (code 15), and the small routines every part of the
// program uses on it.
namespace vedaris {

// The literals of the program's texts, u"..."_s, in every file of the namespace.
using namespace Qt::StringLiterals;

constexpr char RecordSeparator = '\x0F';
constexpr int FieldCount = 16;

enum Field : int {
    RegNum, Level, DocType, F, I, O, Start, Stop, Create, Ser, Num, Pasp, Spec, Spz, Kw, School
};

// Views into one record line; valid as long as the line is.
using RecordFields = std::array<QByteArrayView, FieldCount>;

// A line with fewer than 15 separators leaves its last fields empty. Past the
// fifteenth separator everything (further separators too) stays in School, so
// nothing of an odd line is lost when it is written back.
RecordFields SplitRecord(QByteArrayView line);
QByteArray JoinRecord(const RecordFields& fields);

// The unset personal number as stored, and as the user sees it.
inline constexpr QByteArrayView UnsetPasp = "-";
// A personal number that is not set, shown as UnsetPaspText: empty, "-" or a blank.
inline bool IsUnsetPasp(QByteArrayView value)
{
    return value.isEmpty() || value == UnsetPasp || value == " ";
}
inline const QString UnsetPaspText = u"Не установлен"_s;

// The document number as the duplicate checks compare it: without its leading
// zeros, so "0842633" as printed on the blank and "842633" are one document.
// The number itself is stored as typed.
QByteArrayView NumberKey(QByteArrayView number);
QStringView NumberKey(QStringView number);
// The key under which every duplicate check compares documents: type, series
// and the number's NumberKey, and where the check counts it the institution,
// kept apart by RecordSeparator (no field can hold it), so type 1 with series
// "0А" never meets type 10 with series "А".
QByteArray DocumentKey(QByteArrayView type, QByteArrayView series, QByteArrayView number,
                       std::optional<QByteArrayView> school = std::nullopt);
// The same key written into `key`, whose room is kept from one record to the next.
void DocumentKeyInto(QByteArray& key, QByteArrayView type, QByteArrayView series, QByteArrayView number,
                     std::optional<QByteArrayView> school = std::nullopt);

// "Иванов Иван Иванович" of a record line; empty when it has no name.
QString PersonOf(QByteArrayView line);
// A record of the document named as the clerk sees it in the grid, for the
// messages: "«12/2025, Иванов Иван Иванович»". One with neither a
// registration number nor a name is named by its place among the records
// (`record`, from 0): "№ 5 по порядку в файле".
QString RecordName(QByteArrayView line, qsizetype record);

} // namespace vedaris
