#pragma once

#include "core/Classifiers.h"
#include "core/Specialty.h"
#include "core/OpenDocument.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

// The record editor's logic without its widgets: the OK checks, the record
// line built from the entered texts, the specialty choice lists, and the
// changes of the open document made by the add, edit and delete commands.
namespace vedaris {

// The texts of the editor's controls.
struct RecordEntry {
    int DocType = -1; // selected index of the type list
    QString DocTypeText;
    int Level = -1;
    QString LevelText;
    QString RegNum, F, I, O, Ser, Num, Start, Stop, Pasp, Spec, Spz, Kw;
    QString Issued; // the issue date as typed (ParseTypedDate)
    bool operator==(const RecordEntry&) const = default;
};

enum class EntryField { DocType, Level, RegNum, F, I, O, Ser, Num, Issued, Start, Stop, Pasp, Spec, Spz, Kw };

// Type, series and number of the record being edited; -1 and empty while adding.
struct EditOrigin {
    int OrigDocType = -1;
    QString OrigSeries;
    QString OrigNumber;
};

struct EntryCheck {
    bool Accepted = false;
    QString Message;              // empty: refused without a message (an empty field)
    EntryField Focus = EntryField::RegNum;
};

// What the duplicate check asks of the list a record goes into: whether it
// holds a document of this type, series and number, numbers compared by
// their NumberKey. Empty: there is no list.
using DocumentLookup = std::function<bool(int docType, QByteArrayView series, QByteArrayView number)>;

// How the issue date is read: as the clerk types it (ParseTypedDate), or as a
// record stores it, dd.mm.yyyy only (ParseDate).
enum class DateForm { Typed, Stored };

// The OK checks in their fixed order. Upper-cases the series in `entry` on the
// way, as the editor shows it, even when a later check refuses, and writes a
// good typed issue date as dd.mm.yyyy. The number stays as typed; numbers that
// differ only by leading zeros are one document. The editor and the check of
// every record both judge by this one list.
EntryCheck CheckRecordEntry(RecordEntry& entry, const EditOrigin& origin, const DocumentLookup& exists,
                            DateForm dates = DateForm::Typed);
// The editor's: the duplicate check against the open document, none without one.
EntryCheck CheckRecordEntry(RecordEntry& entry, const EditOrigin& origin, const OpenDocument* doc);

// The caption of an editor field as its label reads, without the colon.
QString EntryFieldCaption(EntryField field);

// Whether the document holds a record of this type, series and number.
bool DocumentExists(const OpenDocument& doc, int docType, QByteArrayView series, QByteArrayView number);

// The record line of an entry, with the institution code given.
QByteArray BuildRecordLine(const RecordEntry& entry, QByteArrayView school);

// What the series and number boxes take as the clerk types, given the length
// the text would have once the key is taken: a series of at most 6
// characters, a number of at most 7 digits.
inline constexpr qsizetype SeriesMaxLength = 6;
inline constexpr qsizetype NumberMaxLength = 7;
bool SeriesKeyAccepted(qsizetype lengthAfter);
bool NumberKeyAccepted(const QString& typed, qsizetype lengthAfter);

// Lower case with a capital first letter, by Windows-1251's letters.
QString CapitaliseName(const QString& text);
QString UpperSeries(const QString& text);

// The choice lists of specialty, specialization and qualification.
struct SpecChoices {
    QStringList Specs;
    QStringList Specializations;
    QStringList Grades;
    QStringList BadGrades; // grade ranges that offer nothing (no number, or outside 0 to 99)
};
// Mode 0: the whole file; mode 1: the specializations and grades of `spec`;
// mode 2: the grades of `spec` with `spz`. Lists hold each text once, sorted.
SpecChoices SetComboBoxes(const QList<SpecRow>& rows, int mode, const QString& spec, const QString& spz);

// The typed character, or QChar(0) when a name field refuses it.
QChar NameKeyFilter(QChar c);

} // namespace vedaris
