#pragma once

#include "core/Classifiers.h"
#include "core/OpenDocument.h"

#include <QString>

// The exchange file of the national data bank: the records with the names of
// level, type and institution in place of their codes.
class QIODevice;

namespace vedaris {

class UserInteraction;
enum Field : int; // core/Record.h

// Path of the exchange file of a document: "Export_" + FileNameNoExt beside it.
QString ExportPathOf(const QString& documentPath);

// Writes the exchange file of the open document; returns its path, or the empty
// text when it was not written (the reason told through `ui`; an earlier
// exchange file stays as it was). A failed write is an outcome here, not an
// exception: the export tells the reason and then its own "Ошибка!! Экспорт
// не выполнен", in that order, in both programs.
// Where the disk allows it, the records are written in place from every core;
// InOrder writes them in file order as on any other disk (the bytes are the same).
enum class ExportWriting { Fastest, InOrder };
QString ExportToXml(const OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui,
                    ExportWriting writing = ExportWriting::Fastest);

// The export command: runs ExportToXml under a wait window and tells the user
// the outcome; refused (with its message, returning "") when the exchange file
// would replace the document.
QString ExportCommand(const OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui);

// Reads an exchange file and appends its records to DiplomList. The whole file
// is refused (false, the reason told through `ui`, nothing appended) when it is
// no well-formed exchange file, a record is incomplete, or a value cannot be
// stored in a record line.
bool ReadXmlFile(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui, const QString& path);
// Whether a file is of the layout the export writes, which is read directly
// (the general reader gives the same records and messages, slower).
bool IsOwnExportLayout(QByteArrayView file);
// The same from an open device; a device that fails to read throws VedarisError
// naming `path`, with nothing appended.
bool ReadXmlDevice(OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui, QIODevice& device,
                   const QString& path);

// The lowest index of the level list (`field` Level) or the type list
// (DocType) holding the name, or -1 after telling the user.
int IndexChecked(const Classifiers& classifiers, UserInteraction& ui, Field field, const QString& name);

} // namespace vedaris
