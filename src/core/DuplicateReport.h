#pragma once

#include "core/Record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

#include <vector>

// The duplicate report: the key two records of one document share, and
// "Error.txt", which lists the documents entered more than once.
namespace vedaris {

struct Classifiers;
struct FillReport;
class OpenDocument;

// Key of a record for the duplicate report: its DocumentKey with the institution.
QByteArray FullKey(const RecordFields& fields);
// KeyHash(FullKey(fields)), the key made in `key`, a buffer used again for
// every record (each thread has its own).
quint32 FullKeyHash(const RecordFields& fields, QByteArray& key);

// Name of a type code for a report line: the classifier's name, or the code itself.
QByteArray TypeNameForReport(const QStringList& docTypeNames, QByteArrayView typeCode);
// A line of a duplicate report: "<type>, серия: <series>, номер: <number>".
QByteArray DuplicateReportLine(const QStringList& docTypeNames, const RecordFields& fields);

// Finds the repeated keys among `hashes` (the FullKeyHash of each record),
// adds every record of them to the report's problems, and writes "Error.txt"
// in the current folder, or deletes one left there when there is none. A
// report that would replace a register through a link is not written; why is
// in the report's ErrorReportRefusal.
void WriteDuplicateReport(const OpenDocument& doc, const Classifiers& c, const std::vector<quint32>& hashes,
                          FillReport& report);

} // namespace vedaris
