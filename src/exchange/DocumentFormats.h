#pragma once

#include "core/Classifiers.h"
#include "core/OpenDocument.h"

#include <QString>

// Opening a document by the kind of its file, as its entry in
// exchange/DocumentKinds says. The main window and the command-line tool go
// through it.
namespace vedaris {

class SchoolInteraction;

// Open of a chosen path: a kind the Open command offers (".diplom", ".xml"),
// the extension in any letter case; any other file is refused. On failure no
// file is open afterwards.
bool OpenDocumentFile(OpenDocument& doc, const Classifiers& classifiers, SchoolInteraction& ui, const QString& path);

// A document named on the command line or handed over: any kind that is a
// document, a legacy ".kmFL" file imported.
bool OpenGivenDocument(OpenDocument& doc, const Classifiers& classifiers, SchoolInteraction& ui, const QString& path);

} // namespace vedaris
