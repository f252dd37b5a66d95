/*
 * Declares the helper that cuts a bare file name from a path.
 */
#pragma once

#include <QString>

namespace vedaris {

QString FileNameNoExt(const QString& path);

} // namespace vedaris
