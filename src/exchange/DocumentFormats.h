#pragma once

#include "core/Classifiers.h"
#include "core/OpenDocument.h"

#include <QString>

// Opening a document by the kind of its file: the one place above the formats
// that knows them all. The main window, the command-line tool and the merge
// go through it; a new format of document file is added here.
namespace vedaris {

class UserInteraction;

// Open of a chosen path: ".diplom" and ".xml" in any letter case; any other
// file is refused. On failure no file is open afterwards.
bool OpenDocumentFile(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui, const QString& path);

// A document named on the command line or handed over: a legacy ".kmFL" file
// is imported, any other goes to OpenDocumentFile.
bool OpenGivenDocument(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui, const QString& path);

} // namespace vedaris
