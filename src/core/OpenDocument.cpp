#include "core/OpenDocument.h"

using namespace Qt::StringLiterals;

namespace vedaris {

void OpenDocument::CreateLists()
{
    DiplomList = {};
    DocKeys = {};
    ListsCreated = true;
}

QString WindowCaption(const OpenDocument& doc)
{
    if (!doc.IsOpen())
        return u"Ведарис"_s;
    return u"Ведарис - \""_s + doc.DisplayName + u'"';
}

QString RecordCountText(const OpenDocument& doc)
{
    return doc.DiplomList.isEmpty() ? QString() : u"Записей: "_s + QString::number(doc.DiplomList.size());
}

} // namespace vedaris
