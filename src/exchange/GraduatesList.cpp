/*
 * Turns the column headers of a list into record fields by looking them up in two hash tables.
 * Words builds both once, on first use, with every entry folded by HeaderKey; the lookups fold
 * their argument the same way, so a change to the folding reaches both sides. MatchListColumns
 * adds the rule that a field goes to one column only.
 */
#include "exchange/GraduatesList.h"

#include "core/GridCells.h"
#include "core/Record.h"

#include <QHash>

namespace vedaris {

namespace {

// Indexed by Field value, so the order has to follow that enum.
constexpr const char16_t* FieldNames[FieldCount] = {u"RegNum", u"Level", u"DocType", u"F", u"I", u"O",
                                                     u"Start", u"Stop", u"Create", u"Ser", u"Num", u"Pasp",
                                                     u"Spec", u"Spz", u"Kw", u"School"};

// The headers lists are found with besides the grid's own.
struct UsualHeader {
    Field Of;
    const char16_t* Header;
};
constexpr UsualHeader UsualHeaders[] = {
    {RegNum, u"Рег. №"},
    {RegNum, u"Регистрационный №"},
    {Level, u"Уровень образования"},
    {DocType, u"Тип документа"},
    {DocType, u"Вид документа"},
    {Start, u"Год поступления"},
    {Start, u"Год начала обучения"},
    {Stop, u"Год окончания"},
    {Stop, u"Год выпуска"},
    {Stop, u"Год окончания обучения"},
    {Create, u"Дата выдачи"},
    {Create, u"Дата выдачи документа"},
    {Create, u"Дата выдачи диплома"},
    {Ser, u"Серия документа"},
    {Ser, u"Серия бланка"},
    {Ser, u"Серия диплома"},
    {Num, u"Номер документа"},
    {Num, u"Номер бланка"},
    {Num, u"Номер диплома"},
    {Num, u"№ документа"},
    {Pasp, u"Личный номер"},
    {Pasp, u"Личный идентификационный номер"},
    {Spec, u"Направление подготовки"},
    {Spec, u"Специальность (направление подготовки)"},
    {Kw, u"Присвоенная квалификация"},
    {School, u"Учреждение образования"},
    {School, u"Образовательная организация"},
};

struct Vocabulary {
    QHash<QString, int> Headers; // every known header
    QHash<QString, int> Names;   // grid captions and field names only
};

const Vocabulary& Words()
{
    static const Vocabulary words = [] {
        Vocabulary v;
        for (int column = 0; column < FieldCount; ++column) {
            // Captions go by grid column, FieldNames by field; this call links the two orders.
            const int field = GridCells::FieldOf(column);
            v.Names.insert(HeaderKey(QString::fromUtf16(GridColumns[size_t(column)].Caption)), field);
            v.Names.insert(HeaderKey(QString::fromUtf16(FieldNames[field])), field);
        }
        // Copied before the longer captions and the usual headers go in, so FieldByName does not
        // search those.
        v.Headers = v.Names;
        for (int column = 0; column < FieldCount; ++column)
            v.Headers.insert(HeaderKey(QString::fromUtf16(GridColumns[size_t(column)].OptionCaption)),
                             GridCells::FieldOf(column));
        // Inserting replaces, so a usual header that folds to an earlier key takes it over in
        // Headers, while Names keeps its own.
        for (const UsualHeader& h : UsualHeaders)
            v.Headers.insert(HeaderKey(QString::fromUtf16(h.Header)), h.Of);
        return v;
    }();
    return words;
}

} // namespace

QString HeaderKey(const QString& header)
{
    QString key;
    key.reserve(header.size());
    // "Рег. №" ends up as "рег№"; other signs, such as brackets and hyphens, still count.
    for (const QChar c : header)
        if (!c.isSpace() && c != u'.')
            key.append(c);
    return key.toCaseFolded();
}

int ListFieldOf(const QString& header)
{
    return Words().Headers.value(HeaderKey(header), -1);
}

QList<int> MatchListColumns(const QStringList& headers)
{
    QList<int> fields;
    fields.reserve(headers.size());
    bool taken[FieldCount] = {};
    for (const QString& header : headers) {
        int field = ListFieldOf(header);
        // "Год окончания" followed by "Год выпуска" gives Stop, then -1; the -1 holds the place,
        // so the result stays parallel to the headers.
        if (field >= 0 && taken[field])
            field = -1;
        if (field >= 0)
            taken[field] = true;
        fields.append(field);
    }
    return fields;
}

int FieldByName(const QString& name)
{
    return Words().Names.value(HeaderKey(name), -1);
}

QString FieldName(int field)
{
    return field >= 0 && field < FieldCount ? QString::fromUtf16(FieldNames[field]) : QString();
}

} // namespace vedaris
