#include "core/Classifiers.h"

namespace vedaris {

SchoolTable::SchoolTable(QList<TSchoolInfo> entries) : List(std::move(entries))
{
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

} // namespace vedaris
