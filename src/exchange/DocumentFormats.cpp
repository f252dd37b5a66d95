#include "exchange/DocumentFormats.h"

#include "base/UserInteraction.h"
#include "core/DocumentFile.h"
#include "core/GridFill.h"
#include "core/Record.h"
#include "exchange/LegacyFile.h"
#include "exchange/XmlExchange.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace vedaris {

bool OpenDocumentFile(OpenDocument& doc, const Classifiers& c, UserInteraction& ui, const QString& path)
{
    const DocumentFormat format = DocumentFormatOf(path);
    if (format != DocumentFormat::Diplom && format != DocumentFormat::Exchange) {
        ResetToNoFile(doc);
        ui.ShowMessage(u"Файл \"%1\" не открыт: открываются только документы Ведарис (*.diplom) и файлы XML (*.xml)."_s
                           .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    const bool read = LoadDocument(doc, c, ui, path, [&] {
        if (format == DocumentFormat::Exchange)
            return ReadXmlFile(doc, c, ui, path);
        ReadDiplomFile(doc, path);
        return true;
    });
    if (!read)
        return false;
    doc.SetDisplayName(FileNameNoExt(path));
    doc.SetModified(false);
    return true;
}

bool OpenGivenDocument(OpenDocument& doc, const Classifiers& c, UserInteraction& ui, const QString& path)
{
    if (DocumentFormatOf(path) == DocumentFormat::Legacy)
        return ImportLegacyDocument(doc, c, ui, path);
    return OpenDocumentFile(doc, c, ui, path);
}

} // namespace vedaris
