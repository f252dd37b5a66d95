#pragma once

#include "core/Classifiers.h"
#include "core/OpenDocument.h"

#include <QDateTime>
#include <QString>

// The statistics form that goes with the register for signing.
namespace vedaris {

class UserInteraction;

// "_" + the document's file name with its extension + ".txt", in the current folder.
QString StatisticReportPath(const OpenDocument& doc);
QString StatisticReportPathOf(const QString& documentPath);

// Counts the documents by type, institution, year of completion and specialty,
// writes the report stamped with `now` and hands it to the user. Returns its path.
QString StatisticReport(const OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui, const QDateTime& now);

// The statistics command: the wait window around the report, refused (with
// its message, returning "") when the report would replace the document.
QString StatisticsCommand(const OpenDocument& doc, const Classifiers& classifiers, UserInteraction& ui, const QDateTime& now);

} // namespace vedaris
