#pragma once

#include "base/LineStore.h"
#include "core/Classifiers.h"
#include "exchange/LegacyFile.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// Joining several registers, current and legacy, into one ".diplom" file,
// refusing when the same document would stand in it twice.
namespace vedaris {

class SchoolInteraction;
class TextFileWriter;

struct MergeOutcome {
    bool Written = false;      // the result file was written
    QString ResultPath;
    qsizetype Records = 0;     // records written into the result
    QString ReportPath;        // "Error.txt" when duplicates refused the merge
    QStringList CutShort;      // sources whose conversion the user broke off
    QString FormerCopy;        // where the file the result replaced was kept; empty when there was none
};

// The sizes at which the writing pass stops holding sources whole.
struct MergeSizes {
    // The documents are read side by side, beforehand, while they average at most this much.
    qint64 ReadAheadPerSource = qint64(1) << 20;
    // A larger document is written line by line, never held whole.
    qint64 WholeDocument = qint64(64) << 20;
};

// What the writing pass of one source works with, on the calling thread.
struct MergeWriting {
    const Classifiers& C;
    SchoolInteraction& Ui;
    SchoolMap& Schools;    // serves every legacy source of the merge
    QStringList& Problems; // lines not taken as they stand
    TextFileWriter& Out;
    const MergeSizes& Sizes;
    qsizetype Records = 0; // written so far
};

// How the merge reads the sources of one kind of document file; the kind's
// entry (exchange/DocumentKinds) names it. Keys, Errors and ReadAhead may run
// on any core, beside the other sources; Write runs in the source's turn, as
// it may ask the user.
struct MergeSourceReader {
    // The duplicate key of every record, in file order; lines that could not
    // be taken as they stand are added to `problems`.
    QList<QByteArray> (*Keys)(const Classifiers&, const QString& path, QStringList& problems);
    // The record lines whose key is one of `duplicates`, as the report lists
    // them (the level "0": the report does not show it).
    QList<QByteArray> (*Errors)(const Classifiers&, const QString& path, const QSet<QByteArray>& duplicates);
    // The records to write, read beforehand while the sources are small;
    // none: the source is read only in its turn.
    LineStore (*ReadAhead)(const QString& path);
    // Writes the source's records, those read ahead when given. Returns how
    // many were left out because the user broke off.
    qsizetype (*Write)(MergeWriting&, const QString& path, const LineStore* readAhead);
};
// A ".diplom" source: its record lines as they stand.
extern const MergeSourceReader DiplomMergeSource;
// A legacy source: its records converted, the institutions the classifier
// lacks asked for once in a merge.
extern const MergeSourceReader LegacyMergeSource;

class TContact {
public:
    TContact(const Classifiers& classifiers, SchoolInteraction& ui, const MergeSizes& sizes = {})
        : C(classifiers), Ui(ui), Sizes(sizes)
    {
    }
    // Refuses, before anything is written, when a source is of a kind the
    // merge does not read.
    MergeOutcome ContactFiles(const QStringList& files, const QString& resultPath);

    // At most this many repeated keys are collected for the report.
    static constexpr qsizetype MaxDuplicateKeys = 102;

private:
    bool FindDuplicates();
    void WriteErrorReport();

    const Classifiers& C;
    SchoolInteraction& Ui;
    MergeSizes Sizes;
    QList<QByteArray> MergeKeys;
    QList<QByteArray> ErrorRecords; // source path, code 15, record line
    QList<QByteArray> DuplicateKeys;
    QSet<QByteArray> DuplicateSet;
    QStringList SourceFiles;
    QList<const MergeSourceReader*> Readers; // of each source, by its kind
    SchoolMap Schools;
    QStringList Problems;
    MergeOutcome Outcome;
};

// The merge command after its file dialog: the refusals (fewer than two files,
// no result name, a result equal to a source, a source the merge does not
// read), then the merge. The result is `resultName` + ".diplom" in the folder
// of the first source.
MergeOutcome MergeFiles(const Classifiers& classifiers, SchoolInteraction& ui, const QStringList& files,
                        const QString& resultName, const MergeSizes& sizes = {});
// The whole command: file dialog, result name, merge.
MergeOutcome MergeCommand(const Classifiers& classifiers, SchoolInteraction& ui);

} // namespace vedaris
