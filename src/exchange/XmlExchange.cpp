#include "exchange/XmlExchange.h"

#include "core/UserInteraction.h"

namespace vedaris {

bool ReadXmlFile(OpenDocument&, const Classifiers&, UserInteraction& ui, const QString& path)
{
    ui.ShowMessage(QStringLiteral("Файл \"%1\" не открыт: чтение файлов обмена XML пока не поддерживается.").arg(path));
    return false;
}

} // namespace vedaris
