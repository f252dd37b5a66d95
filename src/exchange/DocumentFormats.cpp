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
    // The grid is filled once, when the records are read and re-coded.
    OpenDocument::Refill refill(doc);
    doc.CreateLists();
    const DocumentFormat format = DocumentFormatOf(path);
    if (format != DocumentFormat::Diplom && format != DocumentFormat::Exchange) {
        ResetToNoFile(doc);
        ui.ShowMessage(u"Файл \"%1\" не открыт: открываются только документы Ведарис (*.diplom) и файлы XML (*.xml)."_s
                           .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    doc.SetFileName(path);
    try {
        WaitWindow wait(ui, u"Выполняется открытие файла"_s);
        if (format == DocumentFormat::Diplom) {
            ReadDiplomFile(doc, path);
        } else if (!ReadXmlFile(doc, c, ui, path)) {
            ResetToNoFile(doc);
            return false;
        }
        DrawDiplomsList_dotDiplot(doc, c, ui);
    } catch (...) {
        ResetToNoFile(doc);
        throw;
    }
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
