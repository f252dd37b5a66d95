/*
 * Opens a path through the desktop as a file URL, or starts it detached, passing the parameter
 * text as one argument.
 */
#include "util/ShellOpen.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace vedaris {

bool ShellOpen(const QString& path, const QString& parameters)
{
    if (parameters.isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return QProcess::startDetached(path, {parameters});
}

} // namespace vedaris
