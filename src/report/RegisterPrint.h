#pragma once

#include "core/Classifiers.h"
#include "core/OpenDocument.h"
#include "report/GridView.h"

#include <QDate>
#include <QString>

#include <functional>

class QPageLayout;
class QPagedPaintDevice;
class QPainter;

namespace vedaris {

class UserInteraction;

// What the first page says above the register.
struct RegisterHeading {
    QString FileName;
    QString Institution;
    QDate Printed;
    QString Note; // a line under the heading, when there is something to say
};
RegisterHeading HeadingOf(const OpenDocument& doc, const Classifiers& classifiers, const QDate& printed);

// The register's page: A4 landscape, margins of 10 mm.
QPageLayout RegisterPageLayout();

// Lays the register out on the pages of `device` (a printer or a PDF writer)
// as the grid shows it: the heading on the first page, the column headers
// on every page, long cells wrapped, "Стр. N из M" at the foot of each.
// The painter is begun on the device. Only the pages of the device's page
// ranges are painted when it has any (a print dialog's choice); none of them
// in the register is a VedarisError. Returns the number of pages painted.
int PaintRegister(QPainter& painter, QPagedPaintDevice& device, const OpenDocument& doc,
                  const Classifiers& classifiers, const GridView& view, const RegisterHeading& heading,
                  UserInteraction& ui);

// Begins a painter of its own on `device`, paints the register and ends the
// painter. When the painting fails (memory running out, say), `abandon`
// drops what was drawn (a print job) and the painter is ended here, where a
// second failure is caught: its destructor would end the page again inside
// the unwinding and end the program. The failure then goes on to the
// command. Returns the number of pages, or -1 when no painter could begin.
int PrintRegister(QPagedPaintDevice& device, const OpenDocument& doc, const Classifiers& classifiers,
                  const GridView& view, const RegisterHeading& heading, UserInteraction& ui,
                  const std::function<void()>& abandon = {});

// The register as a PDF file, A4 landscape; the file appears only once
// complete. Throws VedarisError when it cannot be written.
int WriteRegisterPdf(const QString& path, const OpenDocument& doc, const Classifiers& classifiers,
                     const GridView& view, const RegisterHeading& heading, UserInteraction& ui);

} // namespace vedaris
