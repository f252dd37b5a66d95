/*
 * Turns a record's fields into the texts of the 16 grid columns, as a QString for one cell or as
 * UTF-8 for a cell or a whole row. The constructor does the costly work once: it encodes the
 * classifier names, maps institution codes to names and builds a table of how each raw byte is
 * written. Resolve then decides for a cell whether a looked-up name or the raw field is shown, and
 * the output methods act on its answer. The results point into the classifiers, this object and
 * the record's bytes, so all three must outlive their use.
 */
#include "core/GridCells.h"

#include "base/Cp1251.h"
#include "base/Parse.h"
#include "core/Classifiers.h"

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace vedaris {

// A column's index here is the same number that ColumnField, ShowsField and the switches below
// use, so moving a row means changing all of them.
const std::array<GridColumnInfo, 16> GridColumns = {{
    {"RegNo_TLColumn", u"Рег.номер", u"Регистрационный номер"},
    {"EduLevel_TLColumn", u"Уровень", u"Уровень образования"},
    {"DocType_TLColumn", u"Документ", u"Тип документа"},
    {"F_TLColumn", u"Фамилия", u"Фамилия"},
    {"I_TLColumn", u"Имя", u"Имя"},
    {"O_TLColumn", u"Отчество", u"Отчество"},
    {"Start_Column", u"Пост.", u"Поступил"},
    {"Stop_Column", u"Оконч.", u"Окончил"},
    {"Iss_Column", u"Дата вруч.", u"Дата вручения"},
    {"Seria_TLColumn", u"Серия", u"Серия"},
    {"Number_TLColumn", u"Номер", u"Номер"},
    {"LNumber_TLColumn", u"Личн.номер", u"Идентификационный номер"},
    {"Spec_TLColumn", u"Специальность", u"Специальность"},
    {"Specialization_TLColumn", u"Специализация", u"Специализация"},
    {"Kw_TLColumn", u"Квалификация", u"Квалификация"},
    {"SchoolName_TLColumn", u"Учебное заведение", u"Наименование учебного заведения"},
}};
namespace {

QList<QByteArray> Utf8Of(const QStringList& names)
{
    QList<QByteArray> out;
    out.reserve(names.size());
    for (const QString& n : names)
        out.append(n.toUtf8());
    return out;
}

// Cells point to these when a code has no name to show. A null Name would mean a raw field, and
// the unresolved code itself would appear in the cell.
const QString EmptyText;
const QByteArray EmptyUtf8;

} // namespace

// The UTF-8 lists run parallel to the classifier's name lists and are indexed by the same code, so
// those lists must keep their length while this object lives.
GridCells::GridCells(const Classifiers& classifiers)
    : C(classifiers), LevelUtf8(Utf8Of(classifiers.LevelNames)), TypeUtf8(Utf8Of(classifiers.DocTypeNames)),
      NotInClassifierUtf8(NotInClassifierText.toUtf8()), UnsetPaspUtf8(UnsetPaspText.toUtf8())
{
    // The first entry of a repeated code wins. The stored pointer leads into SchoolList, whose
    // elements must therefore stay where they are.
    for (const TSchoolInfo& s : C.SchoolList)
        if (!Schools.contains(s.Code))
            Schools.insert(s.Code, {&s.Name, s.Name.toUtf8()});
    for (const QList<QByteArray>* names : {&LevelUtf8, &TypeUtf8})
        for (const QByteArray& name : *names)
            LongestNameUtf8 = std::max(LongestNameUtf8, name.size());
    for (const auto& school : Schools)
        LongestNameUtf8 = std::max(LongestNameUtf8, school.second.size());
    LongestNameUtf8 = std::max({LongestNameUtf8, NotInClassifierUtf8.size(), UnsetPaspUtf8.size()});
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        char utf8[8];
        const char* escape = byte == '\t' ? "\\t" : byte == '\r' ? "\\r" : byte == '\n' ? "\\n" : byte == '\\' ? "\\\\" : nullptr;
        // WriteUtf8 returns the end of what it wrote, so the difference is the length: 1 for a
        // Latin letter, 2 for a Cyrillic one, 3 for the numero sign. An escape is two characters.
        const qsizetype size = escape ? 2 : cp1251::WriteUtf8(utf8, QByteArrayView(&byte, 1)) - utf8;
        std::memcpy(Shown[size_t(b)].Bytes, escape ? escape : utf8, size_t(size));
        Shown[size_t(b)].Size = quint8(size);
    }
}

// Exactly one form is filled in: Raw alone, or Name together with NameUtf8. Callers test the
// pointers to tell which.
GridCells::Cell GridCells::Resolve(const RecordFields& fields, int column) const
{
    const QByteArrayView value = fields[ColumnField[column]];
    switch (column) {
    case 1:
    case 2: {
        const QStringList& names = column == 1 ? C.LevelNames : C.DocTypeNames;
        const QList<QByteArray>& utf8 = column == 1 ? LevelUtf8 : TypeUtf8;
        const auto code = ParseInt(value);
        // With five names, codes 0 to 4 give a name; 5, a negative number or a text that is not a
        // number gives an empty cell.
        if (code && *code >= 0 && *code < names.size())
            return {{}, &names[*code], &utf8[*code]};
        return {{}, &EmptyText, &EmptyUtf8};
    }
    case 11:
        if (IsUnsetPasp(value))
            return {{}, &UnsetPaspText, &UnsetPaspUtf8};
        return {value};
    case 15: {
        const auto code = ParseInt(value);
        // Unlike levels and types, two failures are told apart here: no number gives an empty
        // cell, a number missing from the list gives NotInClassifierText.
        if (!code)
            return {{}, &EmptyText, &EmptyUtf8};
        const auto it = Schools.constFind(*code);
        if (it == Schools.constEnd())
            return {{}, &NotInClassifierText, &NotInClassifierUtf8};
        return {{}, it->first, &it->second};
    }
    default:
        return {value};
    }
}

Field GridCells::FieldOf(int column)
{
    return ColumnField[column];
}

QString GridCells::Text(const RecordFields& fields, int column) const
{
    const Cell cell = Resolve(fields, column);
    return cell.Name ? *cell.Name : cp1251::Decode(cell.Raw);
}

// Writes the cell without escapes; a tab or line break in it stays as it is, unlike in
// AppendRowUtf8.
void GridCells::AppendUtf8(QByteArray& out, const RecordFields& fields, int column) const
{
    const Cell cell = Resolve(fields, column);
    if (cell.NameUtf8)
        out.append(*cell.NameUtf8);
    else
        cp1251::AppendUtf8(out, cell.Raw);
}
namespace {

// A name in a cell of `show` keeps its row's layout whatever it holds: tab,
// CR, LF and the backslash are written as \t, \r, \n and \\ (raw cells have
// the escapes in their table).
char* WriteEscapedName(char* p, QByteArrayView utf8)
{
    // Going byte by byte cannot split a character: the bytes of a multi-byte UTF-8 sequence are
    // all 0x80 or above and never equal one of these four.
    for (const char c : utf8) {
        const char escaped = c == '\t' ? 't' : c == '\r' ? 'r' : c == '\n' ? 'n' : c == '\\' ? '\\' : 0;
        if (escaped) {
            *p++ = '\\';
            *p++ = escaped;
        } else {
            *p++ = c;
        }
    }
    return p;
}

} // namespace

char* GridCells::WriteShown(char* p, QByteArrayView raw) const
{
    // One pass, one table: the codec and the escapes at once.
    for (const char c : raw) {
        const ShownByte& s = Shown[static_cast<unsigned char>(c)];
        // Four bytes are copied whatever the size, which spares a variable-length copy; p advances
        // by the real size, so the next write covers the padding. The buffer needs spare bytes
        // after the last character for this.
        std::memcpy(p, s.Bytes, 4);
        p += s.Size;
    }
    return p;
}

void GridCells::AppendRowUtf8(QByteArray& out, const RecordFields& fields) const
{
    // Room for the worst case is made once per row, so the characters are
    // written without a growth check each: every raw byte as 3 bytes of UTF-8,
    // and the four looked-up cells as the longest name.
    qsizetype raw = 0;
    for (const QByteArrayView& field : fields)
        raw += field.size();
    const qsizetype old = out.size();
    // The 16 stands for 15 tabs and the final LF. With 100 raw bytes and a longest name of 60, the
    // row gets 300 + 240 + 20 = 560 bytes.
    out.resize(old + cp1251::MaxUtf8PerByte * raw + 4 * LongestNameUtf8 + 16 + 4); // +4: a byte is copied as four
    // Taken after the resize, which may move the buffer.
    char* const begin = out.data();
    char* p = begin + old;
    for (int col = 0; col < 16; ++col) {
        if (col)
            *p++ = '\t';
        // These four are the columns Resolve treats specially. Another looked-up column must be
        // added here, in Resolve and in ShowsField, and counted in the room reserved above.
        switch (col) {
        case 1:
        case 2:
        case 11:
        case 15:
            if (const Cell cell = Resolve(fields, col); cell.NameUtf8)
                p = WriteEscapedName(p, *cell.NameUtf8);
            else
                p = WriteShown(p, cell.Raw);
            break;
        default:
            p = WriteShown(p, fields[ColumnField[col]]);
        }
    }
    *p++ = '\n';
    // Cuts the unused reserve; what out held before the call is kept.
    out.truncate(p - begin);
}

} // namespace vedaris
