#include "util/ShellOpen.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace vedaris {

void ShellOpen(const QString& path, const QString& parameters)
{
    if (parameters.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    else
        QProcess::startDetached(path, {parameters});
}

} // namespace vedaris
