#pragma once

#include "core/Classifiers.h"
#include "core/OpenDocument.h"
#include "base/TextFile.h"

#include <QString>

#include <functional>
#include <optional>

// The ".diplom" document file and the four file commands, without windows:
// the desktop program and the command-line tool both call these.
namespace vedaris {

struct FillReport;
class UserInteraction;

// The first line of every saved document: "<Список выданных документов>".
QByteArray DiplomHeader();

// Appends the record lines of `path` to DiplomList. Empty lines are skipped,
// and so are header and comment lines: those that begin with "<" and hold no
// separator (a record line always holds them, whatever its first character).
void ReadDiplomFile(OpenDocument& doc, const QString& path);
// The record lines of a .diplom file, where the file's bytes were read.
LineStore ReadDiplomRecords(const QString& path);
// The same of a document's bytes read elsewhere (a backup), kept where they lie.
LineStore DiplomRecordsOf(QByteArray block);
// ReadDiplomFile of a document's bytes already in memory, which are copied:
// no file is looked at.
void ReadDiplomBytes(OpenDocument& doc, QByteArrayView bytes);
// Each line followed by CR LF; a run of lines that lie so in the block they
// were read into goes out as it lies. `done(lines)`, when given, after each piece.
// With `hash`, what is written is added to it too.
void WriteRecordLines(TextFileWriter& out, const LineStore& lines, const std::function<void(qsizetype)>& done = {},
                      ContentHasher* hash = nullptr);
bool IsDiplomRecordLine(QByteArrayView line);

// Opening: fresh lists named `name`, filled by `read` (false when it refused
// the file, having told the user), then the grid filled, once, under the
// wait window. On a refusal or a failure no file is open. False when refused.
bool LoadDocument(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui, const QString& name,
                  const std::function<bool()>& read);

// New: asks for a name, creates the empty file in `folder`. False when refused.
bool NewDocument(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui, const QString& folder);

// The kinds of file a document comes from, told by the extension in any
// letter case: the one place that reads a file name's extension. What else a
// kind is (how it is opened, merged, offered in the dialogs) is told by its
// entry in exchange/DocumentKinds.
enum class DocumentFormat { Diplom, Exchange, Legacy, Other };
DocumentFormat DocumentFormatOf(const QString& path);
// The extension of a kind as the dialogs write it ("diplom", "xml", "kmFL"), without the dot; empty for Other.
QString DocumentExtension(DocumentFormat format);

// No file open: empty lists, no name, no changes.
void ResetToNoFile(OpenDocument& doc);

// Save: error check, then the whole file replaced at once. Throws VedarisError
// when it fails; the file on disk, its ".temp" copy and the open document
// (lines, keys, name, modified mark) are then as before. A read-only document
// is refused, and a file another program changed since it was read is asked
// about first (overwrite, save under another name, cancel): nothing when the
// document was not saved.
std::optional<FillReport> SaveDocument(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui,
                                       const SaveFileOpener& open = OpenSaveFile);

// "Сохранить как...": the document saved under a name the user chooses, which
// becomes its file (and its lock moves there). Nothing when the user cancels
// or the name is held by another program.
std::optional<FillReport> SaveDocumentAs(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui,
                                         const SaveFileOpener& open = OpenSaveFile);
// The file a chosen name saves to: always a ".diplom" file.
QString SaveAsTargetOf(const QString& chosen);

// Close: offers to save unsaved changes. False when the user cancels, or the
// save is refused or cancelled: the document stays open with its changes. A failed save throws and leaves the
// document open with its changes.
bool CloseDocument(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui);

// The ".diplom" file a document is saved to: itself, or for an exchange or
// legacy file the ".diplom" of the same name beside it.
QString SaveTargetOf(const QString& currentFileName);

} // namespace vedaris
