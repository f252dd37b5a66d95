/*
 * Resolves institution and document type codes and names. SchoolTable indexes its list once in the
 * constructor, and its lookups go through those indexes instead of scanning the list. The document
 * type functions search a plain list of names, where the position is the code.
 */
#include "core/Classifiers.h"

#include "base/Parse.h"

namespace vedaris {

SchoolTable::SchoolTable(QList<TSchoolInfo> entries) : List(std::move(entries))
{
    // Positions, not pointers, are stored, so the indexes still fit when the table is copied.
    // QHash::insert replaces an existing value, hence the checks: for a code at positions 2 and 5,
    // ByCode keeps 2.
    for (qsizetype i = 0; i < List.size(); ++i) {
        const TSchoolInfo& s = List[i];
        if (!ByCode.contains(s.Code))
            ByCode.insert(s.Code, i);
        ByGroup[s.Group].append(i);
        if (!ByName.contains(s.Name))
            ByName.insert(s.Name, s.Code);
    }
}

const TSchoolInfo* SchoolTable::FirstOfCode(qint32 code) const
{
    const auto it = ByCode.constFind(code);
    return it == ByCode.constEnd() ? nullptr : &List[*it];
}

const QList<qsizetype>& SchoolTable::GroupMembers(qint32 group) const
{
    // Outlives the call, so the reference returned for an unknown group stays valid.
    static const QList<qsizetype> none;
    const auto it = ByGroup.constFind(group);
    return it == ByGroup.constEnd() ? none : *it;
}

qint32 SchoolTable::CodeOfName(const QString& name) const
{
    return ByName.value(name, -1);
}

QString Classifiers::PathOf(const QString& baseName) const
{
    return FilesFolder + ClassifierPrefix + baseName;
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
    // Only the plain spelling matches: "7" gives 7, "07" falls through. The result may lie past
    // the end of docTypeNames.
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
    // value() turns an index beyond the list into an empty string.
    return docTypeNames.value(DocTypeIndex(docTypeNames, text));
}

const QString* NameAtCode(const QStringList& names, QByteArrayView codeText)
{
    const auto code = ParseInt(codeText);
    if (!code || *code < 0 || *code >= names.size())
        return nullptr;
    // Points into names, so it holds only while that list is unchanged.
    return &names[*code];
}

} // namespace vedaris
