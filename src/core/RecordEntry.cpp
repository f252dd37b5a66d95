/*
 * Judges the texts entered for one record, turns them into a stored line, and supplies the key
 * filters, case changes and specialty lists used around them. CheckRecordEntry belongs before
 * BuildRecordLine: it refuses texts that would break the line, and it may rewrite the series and
 * issue date in the entry it is given. Its duplicate check goes through a lookup function, which
 * for an open document is DocumentExists. Case changes go through tables indexed by Windows-1251
 * byte, built at first use and shared from then on.
 */
#include "core/RecordEntry.h"

#include "base/Cp1251.h"
#include "base/Collation.h"
#include "core/Record.h"
#include "base/Parse.h"

#include <QLocale>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace vedaris {
namespace {

// Each Windows-1251 character's lower and upper case, by the code page's own letters.
struct CaseTables {
    std::array<QChar, 256> Lower, Upper;
    CaseTables()
    {
        for (int b = 0; b < 256; ++b) {
            Lower[size_t(b)] = cp1251::Decode(QByteArray(1, char(cp1251::ToLower(static_cast<unsigned char>(b))))).at(0);
            Upper[size_t(b)] = cp1251::Decode(QByteArray(1, char(cp1251::ToUpper(static_cast<unsigned char>(b))))).at(0);
        }
    }
};

const CaseTables& Cases()
{
    static const CaseTables tables;
    return tables;
}

QChar Lower(QChar c)
{
    // ByteOf is negative for a character outside the code page; it has no table slot, so it comes
    // back unchanged.
    const int b = cp1251::ByteOf(c);
    return b < 0 ? c : Cases().Lower[size_t(b)];
}

QChar Upper(QChar c)
{
    const int b = cp1251::ByteOf(c);
    return b < 0 ? c : Cases().Upper[size_t(b)];
}

// A text that a record line cannot hold: the separator, a line break, or a
// character outside Windows-1251 (pasted text can carry them).
bool Storable(const QString& text)
{
    // A separator inside a text would split it in two and shift every later field of the line.
    for (QChar c : text)
        if (c == QChar(char16_t(RecordSeparator)) || c == u'\r' || c == u'\n')
            return false;
    return cp1251::Encodable(text);
}

// The Windows-1251 bytes of a storable text: in `room` when they fit, which
// a check of a million records asks of every one.
QByteArrayView StorableBytes(QStringView text, std::array<char, 32>& room, QByteArray& spill)
{
    // The view returned points into `room` or `spill`, so both must outlive it, and two views
    // alive together need separate buffers. A text of 32 characters still fits `room`; one of 33
    // goes to `spill`. The copy loop relies on Storable having passed, as ByteOf has no byte for
    // other characters.
    if (text.size() > qsizetype(room.size())) {
        spill = cp1251::Encode(text, QString());
        return spill;
    }
    for (qsizetype i = 0; i < text.size(); ++i)
        room[size_t(i)] = char(cp1251::ByteOf(text[i]));
    return QByteArrayView(room.data(), text.size());
}

// The length of a number's decimal form, its sign included.
int DecimalLength(qint32 value)
{
    int length = value < 0 ? 2 : 1;
    // Widened before negating, because the lowest qint32 has no positive counterpart. 12345 is
    // divided four times, giving 1 + 4 = 5.
    for (qint64 v = value < 0 ? -qint64(value) : value; v >= 10; v /= 10)
        ++length;
    return length;
}

// A text is present when the list holds it exactly; the empty text always is.
void AddIfAbsent(QStringList& list, const QString& text)
{
    if (!text.isEmpty() && !list.contains(text))
        list.append(text);
}

// A line's grade range replaces the grade list unless the list holds its text already.
void ExpandGradeInto(SpecChoices& c, const QString& grades)
{
    if (grades.isEmpty() || c.Grades.contains(grades))
        return;
    const auto expanded = ExpandGrades(grades);
    if (!expanded) {
        if (!c.BadGrades.contains(grades))
            c.BadGrades.append(grades);
        return;
    }
    // Assigned, not appended: of several rows with different valid ranges, the last one decides
    // the list. A bad range returns above and leaves the earlier grades standing.
    c.Grades = *expanded;
}

} // namespace

QString CapitaliseName(const QString& text)
{
    QString s = text;
    for (QChar& c : s)
        c = Lower(c);
    // Only the first character of the whole text is raised, so "ИВАНОВ" becomes "Иванов".
    if (!s.isEmpty())
        s[0] = Upper(s[0]);
    return s;
}

QString UpperSeries(const QString& text)
{
    QString s = text;
    for (QChar& c : s)
        c = Upper(c);
    return s;
}

bool SeriesKeyAccepted(qsizetype lengthAfter)
{
    return lengthAfter <= SeriesMaxLength;
}

bool NumberKeyAccepted(const QString& typed, qsizetype lengthAfter)
{
    if (lengthAfter > NumberMaxLength)
        return false;
    // Only ASCII digits pass; an empty `typed` passes too, leaving the length as the sole test.
    for (QChar c : typed)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool DocumentExists(const OpenDocument& doc, int docType, QByteArrayView series, QByteArrayView number)
{
    // The fields of each record, kept apart: a type code of two digits is read whole.
    const QByteArrayView numberKey = NumberKey(number);
    for (QByteArrayView line : doc.DiplomList()) {
        // Series are compared byte for byte, so the caller must upper-case first, as
        // CheckRecordEntry does. A stored type that does not parse equals no docType.
        const RecordFields f = SplitRecord(line);
        if (f[Ser] == series && NumberKey(f[Num]) == numberKey && ParseInt(f[DocType]) == docType)
            return true;
    }
    return false;
}

EntryCheck CheckRecordEntry(RecordEntry& e, const EditOrigin& origin, const OpenDocument* doc)
{
    // An empty lookup makes the shared checks skip the duplicate search.
    if (!doc)
        return CheckRecordEntry(e, origin, DocumentLookup());
    return CheckRecordEntry(e, origin, [doc](int docType, QByteArrayView series, QByteArrayView number) {
        return DocumentExists(*doc, docType, series, number);
    });
}

QString EntryFieldCaption(EntryField field)
{
    switch (field) {
    case EntryField::DocType: return u"Тип документа об образовании"_s;
    case EntryField::Level: return u"Уровень образования"_s;
    case EntryField::RegNum: return u"Регистрационный № документа (по журналу)"_s;
    case EntryField::F: return u"Фамилия"_s;
    case EntryField::I: return u"Имя"_s;
    case EntryField::O: return u"Отчество"_s;
    case EntryField::Ser: return u"Серия документа"_s;
    case EntryField::Num: return u"Номер документа об образовании"_s;
    case EntryField::Issued: return u"Дата выдачи документа"_s;
    case EntryField::Start: return u"Дата поступления"_s;
    case EntryField::Stop: return u"Дата окончания"_s;
    case EntryField::Pasp: return u"Идентификационный номер"_s;
    case EntryField::Spec: return u"Специальность"_s;
    case EntryField::Spz: return u"Специализация"_s;
    case EntryField::Kw: return u"Квалификация"_s;
    }
    return {};
}

EntryCheck CheckRecordEntry(RecordEntry& e, const EditOrigin& origin, const DocumentLookup& exists, DateForm dates)
{
    const auto refuse = [](const QString& message, EntryField focus) { return EntryCheck{false, message, focus}; };
    // The order decides which field gets the focus when several are at fault, since the first
    // refusal ends the check.
    const std::pair<const QString*, EntryField> required[] = {
        {&e.DocTypeText, EntryField::DocType}, {&e.LevelText, EntryField::Level}, {&e.RegNum, EntryField::RegNum},
        {&e.F, EntryField::F}, {&e.I, EntryField::I}, {&e.O, EntryField::O}, {&e.Ser, EntryField::Ser},
        {&e.Num, EntryField::Num}, {&e.Issued, EntryField::Issued}, {&e.Start, EntryField::Start},
        {&e.Stop, EntryField::Stop}, {&e.Pasp, EntryField::Pasp}, {&e.Spec, EntryField::Spec},
        {&e.Spz, EntryField::Spz}, {&e.Kw, EntryField::Kw},
    };
    for (const auto& [text, field] : required)
        if (text->isEmpty())
            return refuse(QString(), field);
    // The issue date has a check of its own, below.
    for (const auto& [text, field] : required)
        if (field != EntryField::Issued && !Storable(*text))
            return refuse(u"Поле содержит перевод строки или символ, которого нет в кодировке Windows-1251: "
                                         "такую запись нельзя сохранить. Исправьте текст поля."_s,
                          field);
    // A date that is incomplete or not in the calendar is put right by the
    // clerk; no other date is put in its place.
    const QDate issued = dates == DateForm::Typed ? ParseTypedDate(e.Issued) : ParseDate(QStringView(e.Issued));
    if (!issued.isValid())
        return refuse(u"Дата выдачи документа \"%1\" указана неверно. Введите день, месяц и год полностью, "
                                     "например 15.07.2025 или 15072025."_s
                          .arg(e.Issued),
                      EntryField::Issued);
    if (dates == DateForm::Typed)
        e.Issued = FormatDate(issued);

    const int start = ParseInt(e.Start).value_or(0);
    const auto stop = ParseInt(e.Stop);
    // Years are compared only when both parse and reach these bounds; a start that does not parse
    // counts as 0 and skips the comparison. The bound on `stop` also guarantees it has a value
    // before it is dereferenced. With 2010 to 2014, an issue date in 2013 is refused and one in
    // 2014 passes.
    if (start >= 1986 && stop.value_or(0) >= 1991 && !e.DocTypeText.contains(u"Дубликат"_s)) {
        if (start > *stop)
            return refuse(u"Дата окончания должна быть больше даты начала обучения "_s, EntryField::Stop);
        if (issued.year() < *stop)
            return refuse(u"Дата выдачи диплома должна быть больше даты окончания"_s, EntryField::Stop);
    }
    // Must come before the comparisons with the origin and the list, which are both exact about
    // case.
    for (QChar& c : e.Ser) // UpperSeries, in place
        c = Upper(c);
    // Leading zeros do not help a short number: "0001234" has the value 1234, four digits, and is
    // refused, while "0012345" passes.
    const auto number = ParseInt(e.Num);
    if (!number)
        return refuse(u"Номер документа должен быть числовым значением!"_s, EntryField::Num);
    // The number is stored as typed, zeros and all; only its value is checked.
    if (DecimalLength(*number) < 5)
        return refuse(u"Номер документа слишком короткий!"_s, EntryField::Num);
    // A record edited without changing its type, series and number would be found in the list as
    // its own duplicate, so it is accepted before the lookup. While adding, OrigSeries is empty
    // and e.Ser is not, so this cannot match.
    if (e.DocType == origin.OrigDocType && e.Ser == origin.OrigSeries && NumberKey(e.Num) == NumberKey(origin.OrigNumber))
        return {true, {}, EntryField::RegNum};
    std::array<char, 32> seriesRoom, numberRoom;
    QByteArray seriesSpill, numberSpill;
    // Calling an empty std::function throws, hence the test first. The views live only as long as
    // the local buffers, so a lookup must not keep them.
    if (exists
        && exists(e.DocType, StorableBytes(e.Ser, seriesRoom, seriesSpill), StorableBytes(e.Num, numberRoom, numberSpill)))
        return refuse(u"Документ такого типа с таким номером и серией уже присутствует в списке"_s, EntryField::Num);
    return {true, {}, EntryField::RegNum};
}

QByteArray BuildRecordLine(const RecordEntry& e, QByteArrayView school)
{
    const QString pasp = e.Pasp.isEmpty() || e.Pasp == UnsetPaspText ? u"-"_s : e.Pasp;
    const QDate issued = ParseTypedDate(e.Issued);
    const QString create = issued.isValid() ? FormatDate(issued) : e.Issued;
    // This is the field order of the stored line, so moving an element changes what its readers
    // find in each field. Level and type go in as numbers, not as their texts. Each of these 15
    // texts is followed by a separator; the school code ends the line without one.
    const QStringList texts{e.RegNum, QString::number(e.Level), QString::number(e.DocType), e.F, e.I, e.O,
                            e.Start, e.Stop, create, e.Ser, e.Num, pasp, e.Spec, e.Spz, e.Kw};
    QByteArray line;
    for (const QString& t : texts) {
        line.append(cp1251::Encode(t, u"Запись"_s));
        line.append(RecordSeparator);
    }
    line.append(school);
    return line;
}

SpecChoices SetComboBoxes(const QList<SpecRow>& rows, int mode, const QString& spec, const QString& spz)
{
    SpecChoices c;
    for (const SpecRow& row : rows) {
        // Mode 1 keeps the rows of `spec`, and mode 2 narrows them to `spz` as well. Lists a mode
        // does not offer stay empty: mode 2 fills neither Specs nor Specializations.
        if (mode >= 1 && row.Name != spec)
            continue;
        if (mode == 2 && row.Qualifications != spz)
            continue;
        if (mode == 0)
            AddIfAbsent(c.Specs, row.Name);
        if (mode <= 1)
            AddIfAbsent(c.Specializations, row.Qualifications);
        ExpandGradeInto(c, row.Grades);
    }
    // Sorting waits until all rows are read; BadGrades is left in row order.
    SortRussian(c.Specs);
    SortRussian(c.Specializations);
    SortRussian(c.Grades);
    return c;
}

QChar NameKeyFilter(QChar c)
{
    const int b = cp1251::ByteOf(c);
    // The tests are on the Windows-1251 byte. Digits (48 to 57) and control characters below 32
    // fall in no range, and neither does the negative result for a character outside the code
    // page, so all of them give QChar(0).
    const bool allowed = b == 32 || b == 39 || b == 45 || (b >= 65 && b <= 90) || (b >= 97 && b <= 122)
        || b == 161 || b == 162 || b == 168 || b == 178 || b == 179 || b == 184 || b >= 192;
    return allowed ? c : QChar(0);
}

} // namespace vedaris
