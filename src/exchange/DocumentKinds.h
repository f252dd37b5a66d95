#pragma once

#include "core/Classifiers.h"
#include "core/DocumentFile.h"
#include "core/OpenDocument.h"

#include <QList>
#include <QString>
#include <QStringList>

// Every kind of document file, each told once: its extension (core), how the
// commands name it, how it is opened, and whether and how the merge reads it.
// The open dispatch, the merge, the file dialogs and the command-line tool all
// take what they know of a kind from here; a new kind is one more entry.
namespace vedaris {

class SchoolInteraction;
struct MergeSourceReader;

struct DocumentKind {
    DocumentFormat Format;
    QString Noun;       // the files of this kind in a message: "документы Ведарис"
    QString FilterName; // the name of its entry in a file dialog: "Ведарис"
    // Opens the file as the current document; false when it was refused, the
    // user told. None: such a file is not a document.
    bool (*Open)(OpenDocument&, const Classifiers&, SchoolInteraction&, const QString& path);
    // Offered by the Open command. A kind opened otherwise (a legacy file, by
    // its import) is taken only when it is named: command line, hand-over.
    bool ByOpenCommand;
    // How the merge reads a source of this kind; none: such a source is
    // refused before anything is written, for the reason below.
    const MergeSourceReader* Merge;
    QString NotMerged; // after "Файл \"...\" ": why it is not merged, what to do instead

    QString Extension() const { return DocumentExtension(Format); }
    QString Pattern() const;      // "*.diplom"
    QString DialogFilter() const; // "Ведарис (*.diplom)"
};

// The entries, one per DocumentFormat, Other last.
const QList<DocumentKind>& DocumentKinds();
// The kind of a file by its extension in any letter case; Other when none has it.
const DocumentKind& DocumentKindOf(const QString& path);
const DocumentKind& DocumentKindOf(DocumentFormat format);

// "Ведарис (*.diplom);;Файлы XML (*.xml)": the kinds the Open command offers.
QString OpenDialogFilter();
// "Ведарис (*.diplom *.kmFL)": every kind the merge reads, in one entry.
QString MergeDialogFilter();
// "документы Ведарис (*.diplom) и файлы XML (*.xml)": the kinds a message says are taken.
QString KindsSaid(bool (*taken)(const DocumentKind&));

// Opens a ".diplom" document's bytes already in memory as the Open command
// opens the file `name` of those bytes.
bool OpenDiplomBytes(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui, const QString& name,
                     QByteArrayView bytes);

// Why the merge cannot take these sources, a sentence for each source of a
// kind it does not read; empty when it reads them all.
QString MergeRefusalOf(const QStringList& sources);

} // namespace vedaris
