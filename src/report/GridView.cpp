/*
 * Supplies the fallbacks for a print or export: a view of all records under columns 0 to 15, and a
 * file name taken from the document's.
 */
#include "report/GridView.h"

#include "base/FileNames.h"

#include <QDir>
#include <QFileInfo>

#include <numeric>

using namespace Qt::StringLiterals;

namespace vedaris {

QString NoColumnsShownText()
{
    return u"Все столбцы таблицы скрыты: печатать и выгружать нечего. Покажите нужные столбцы командой "
           "«Видимость столбцов» (правая кнопка мыши на таблице)."_s;
}

GridView GridView::WholeDocument(const OpenDocument& doc)
{
    GridView view;
    // The print looks up its headers in GridColumns by these numbers, so none may pass that
    // table's end.
    view.Columns.resize(16);
    std::iota(view.Columns.begin(), view.Columns.end(), 0);
    view.Records.resize(size_t(doc.DiplomList().size()));
    std::iota(view.Records.begin(), view.Records.end(), 0);
    return view;
}

QString BesideDocument(const QString& document, const QString& extension)
{
    // The dot is added here, so pass "pdf", not ".pdf".
    return QFileInfo(document).dir().filePath(FileNameNoExt(document) + u'.' + extension);
}

} // namespace vedaris
