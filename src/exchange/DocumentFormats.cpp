/*
 * Routes a path to the opener held by its kind's entry, or to one shared refusal; the two entry
 * points differ only in that the first also requires the kind to be marked for the Open command.
 */
#include "exchange/DocumentFormats.h"

#include "core/SchoolInteraction.h"
#include "exchange/DocumentKinds.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

bool RefuseToOpen(OpenDocument& doc, UserInteraction& ui, const QString& path)
{
    // Comes before the message, so the document that was open is already gone when the user is
    // told.
    ResetToNoFile(doc);
    ui.ShowMessage(u"Файл \"%1\" не открыт: открываются только %2."_s.arg(
        QDir::toNativeSeparators(path), KindsSaid([](const DocumentKind& k) { return k.Open && k.ByOpenCommand; })));
    return false;
}

} // namespace

bool OpenDocumentFile(OpenDocument& doc, const Classifiers& c, SchoolInteraction& ui, const QString& path)
{
    const DocumentKind& kind = DocumentKindOf(path);
    if (!kind.Open || !kind.ByOpenCommand)
        return RefuseToOpen(doc, ui, path);
    return kind.Open(doc, c, ui, path);
}

bool OpenGivenDocument(OpenDocument& doc, const Classifiers& c, SchoolInteraction& ui, const QString& path)
{
    const DocumentKind& kind = DocumentKindOf(path);
    if (!kind.Open)
        return RefuseToOpen(doc, ui, path);
    return kind.Open(doc, c, ui, path);
}

} // namespace vedaris
