/*
 * Keeps one table of document kinds and answers from it how a file is opened, which filters the
 * dialogs show and what a refusal says. A path is reduced to a format, the format to its entry,
 * and callers then test that entry's function and reader pointers, where null means the action is
 * not available. The openers in the table share one template, which loads through a given reader
 * and then names the document.
 */
#include "exchange/DocumentKinds.h"

#include "core/Record.h"
#include "core/SchoolInteraction.h"
#include "base/FileNames.h"
#include "exchange/LegacyFile.h"
#include "exchange/Merge.h"
#include "exchange/XmlExchange.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace vedaris {

namespace {

// Fresh lists filled by `read`, the grid filled, the document named after its file.
template <typename Read>
bool OpenRead(OpenDocument& doc, const Classifiers& c, UserInteraction& ui, const QString& path, Read read)
{
    if (!LoadDocument(doc, c, ui, path, read))
        return false;
    // Reached only after a successful load. The flag is cleared last, so a freshly opened document
    // starts unmodified whatever the steps before it marked.
    doc.SetDisplayName(FileNameNoExt(path));
    doc.SetModified(false);
    return true;
}

bool OpenDiplom(OpenDocument& doc, const Classifiers& c, SchoolInteraction& ui, const QString& path)
{
    // The constant true means this reader reports no refusal through its result, unlike the
    // exchange reader below, whose own result is passed on.
    return OpenRead(doc, c, ui, path, [&] {
        ReadDiplomFile(doc, path);
        return true;
    });
}

bool OpenExchange(OpenDocument& doc, const Classifiers& c, SchoolInteraction& ui, const QString& path)
{
    return OpenRead(doc, c, ui, path, [&] { return ReadXmlFile(doc, c, ui, path); });
}

} // namespace

bool OpenDiplomBytes(OpenDocument& doc, const Classifiers& c, UserInteraction& ui, const QString& name,
                     QByteArrayView bytes)
{
    return OpenRead(doc, c, ui, name, [&] {
        ReadDiplomBytes(doc, bytes);
        return true;
    });
}

QString DocumentKind::Pattern() const
{
    return u"*."_s + Extension();
}

QString DocumentKind::DialogFilter() const
{
    return FilterName + u" ("_s + Pattern() + u')';
}

const QList<DocumentKind>& DocumentKinds()
{
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid. The order shows: dialogs and messages list the kinds as they stand here.
    static const QList<DocumentKind> kinds{
        {DocumentFormat::Diplom, u"документы Ведарис"_s, u"Ведарис"_s, OpenDiplom, true, &DiplomMergeSource, {}},
        // The data bank's file: the merge takes documents, and an exchange file
        // becomes one when it is opened and saved.
        {DocumentFormat::Exchange, u"файлы XML"_s, u"Файлы XML"_s, OpenExchange, true, nullptr,
         u"— файл обмена XML, он не объединяется: откройте его и сохраните как документ Ведарис (*.diplom)"_s},
        {DocumentFormat::Legacy, u"файлы прежнего формата"_s, u"Ведарис"_s, ImportLegacyDocument, false, &LegacyMergeSource, {}},
        {DocumentFormat::Other, {}, {}, nullptr, false, nullptr, u"не является документом Ведарис"_s},
    };
    return kinds;
}

const DocumentKind& DocumentKindOf(DocumentFormat format)
{
    for (const DocumentKind& kind : DocumentKinds())
        if (kind.Format == format)
            return kind;
    // A format without an entry falls back to the last one, which is why Other has to stay at the
    // end.
    return DocumentKinds().last();
}

const DocumentKind& DocumentKindOf(const QString& path)
{
    return DocumentKindOf(DocumentFormatOf(path));
}

QString OpenDialogFilter()
{
    QStringList entries;
    for (const DocumentKind& kind : DocumentKinds())
        if (kind.Open && kind.ByOpenCommand)
            entries.append(kind.DialogFilter());
    return entries.join(u";;"_s);
}

QString MergeDialogFilter()
{
    QStringList patterns;
    for (const DocumentKind& kind : DocumentKinds())
        if (kind.Merge)
            patterns.append(kind.Pattern());
    return u"Ведарис ("_s + patterns.join(u' ') + u')';
}

// A plain function pointer, so a lambda passed here cannot capture anything.
QString KindsSaid(bool (*taken)(const DocumentKind&))
{
    QStringList said;
    for (const DocumentKind& kind : DocumentKinds())
        if (taken(kind))
            said.append(kind.Noun + u" ("_s + kind.Pattern() + u')');
    // Below two entries there is nothing to join with "и", and last() must not be called on an
    // empty list. Three entries a, b, c come out as "a, b и c".
    if (said.size() < 2)
        return said.join(QString());
    return QStringList(said.begin(), said.end() - 1).join(u", "_s) + u" и "_s + said.last();
}

QString MergeRefusalOf(const QStringList& sources)
{
    QStringList lines;
    // Goes through all the sources rather than stopping at the first bad one, so a single message
    // names each file that has to be taken out.
    for (const QString& source : sources) {
        const DocumentKind& kind = DocumentKindOf(source);
        if (!kind.Merge)
            lines.append(u"Файл \"%1\" %2."_s.arg(QDir::toNativeSeparators(source), kind.NotMerged));
    }
    if (lines.isEmpty())
        return {};
    lines.append(u"Объединяются только "_s + KindsSaid([](const DocumentKind& k) { return k.Merge != nullptr; })
                 + u"; файлы не объединены."_s);
    return lines.join(u'\n');
}

} // namespace vedaris
