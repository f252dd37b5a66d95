#pragma once

#include "classifiers/Classifiers.h"
#include "core/OpenDocument.h"

#include <QString>

namespace vedaris {

class UserInteraction;

// Reads an exchange file into DiplomList. Returns false, with the reason told
// through `ui` and nothing appended, when the file is refused.
bool ReadXmlFile(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui, const QString& path);

} // namespace vedaris
