#pragma once

#include <QString>

namespace vedaris {

// Asks the desktop to open a file with its associated program, or, with
// parameters, starts the program `path` with them (no shell in between).
// False when the system could not hand the file on (no launcher).
bool ShellOpen(const QString& path, const QString& parameters = QString());

} // namespace vedaris
