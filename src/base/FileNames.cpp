/*
 * Takes the text after the last slash of either kind up to its first dot: "a/b.tar.gz" gives "b".
 */
#include "base/FileNames.h"

#include <algorithm>

namespace vedaris {

QString FileNameNoExt(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    const QStringView name = QStringView(path).sliced(slash + 1);
    const qsizetype dot = name.indexOf(u'.');
    return dot < 0 ? QString() : name.first(dot).toString();
}

} // namespace vedaris
