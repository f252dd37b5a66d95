#pragma once

#include <QString>

namespace vedaris {

// Asks the desktop to open a file with its associated program, or, with
// parameters, starts the program `path` with them (no shell in between).
// Reports nothing: when it cannot be opened, nothing happens.
void ShellOpen(const QString& path, const QString& parameters = QString());

} // namespace vedaris
