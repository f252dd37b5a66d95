#include "core/OpenDocument.h"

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
        return QStringLiteral("Ведарис");
    return QStringLiteral("Ведарис - \"") + doc.DisplayName + u'"';
}

QString RecordCountText(const OpenDocument& doc)
{
    return doc.DiplomList.isEmpty() ? QString() : QStringLiteral("Записей: ") + QString::number(doc.DiplomList.size());
}

} // namespace vedaris
