#pragma once

#include <QString>
#include <QStringList>

// Where a command may write what it makes: never over a file it reads, nor
// over a register the user keeps. The window and the command-line tool ask
// the same question before anything is written.
namespace vedaris {

// What a command writes; it decides which names are its own.
enum class OutputKind {
    Pdf,        // the register in PDF, under a name the user gives
    Xlsx,       // the register in a workbook, under a name the user gives
    Exchange,   // "Export_NAME.xml" beside the document
    Statistics, // "_NAME.txt" in the current folder
    RefusedRows, // the refused rows of a graduates import, as CSV, under a name the user gives
    DuplicateReport, // "Error.txt" in the current folder: the duplicates a check, a merge or a conversion finds
    MergeResult, // "NAME.diplom" of a merge, beside its first source
    PrintFile,   // the pages printed to a file, under the name the print dialog gives, kept as given
};

// "pdf", "xlsx" or "csv"; empty for the outputs whose name the command makes itself.
QString OutputExtension(OutputKind kind);

// "Error.txt" in the current folder.
QString DuplicateReportPath();

// Whether two paths name one file: the same file reached through a symbolic
// link or a hard link counts as the same. A path that does not exist is taken
// by its cleaned absolute form.
bool SameFile(const QString& a, const QString& b);

// A name the program reads or keeps registers under, told by its name:
// ".diplom", ".kmFL", ".xml" in any letter case, and their ".temp" copies
// ("a.diplom.temp", "a.diplom.2.temp").
bool IsDocumentFileName(const QString& path);

// The files of a document that no output may replace: the document itself,
// the ".diplom" it is saved to and the ".temp" copies its saves keep.
QStringList GuardedFilesOf(const QString& document);

struct OutputTarget {
    QString Path;    // the file to write: the given name with its extension
    QString Refusal; // empty when the file may be written; else why not, in the user's words
};

// The file an output goes to, given `output` (relative names are taken in
// the current folder) and the `guarded` files the command reads. A PDF or a
// workbook gets its extension when the name lacks it; a name of a document
// is refused rather than extended, since it is the register the user meant.
OutputTarget CheckOutputTarget(const QString& output, const QStringList& guarded, OutputKind kind);

// Where "Error.txt" may be written: never through a link under its name to
// one of the `guarded` files or another register.
OutputTarget DuplicateReportTarget(const QStringList& guarded);

} // namespace vedaris
