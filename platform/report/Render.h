#pragma once

#include "platform/report/Prepared.h"

#include <QPageLayout>
#include <QString>

class QPainter;
class QPrinter;

namespace platform::report {

// Draws a prepared page with its top-left corner at the painter's origin; scale is device pixels per
// millimetre (a preview passes its zoom, a printer its resolution / 25.4). Draws no page background.
void render(const PreparedPage &page, QPainter &painter, double scale);

// Prints the pages (the printer's page range when one is chosen) on paper of the report's page size. Printed to a
// file, the file is written as exportPdf writes one. Raises AppError when the printer or the file cannot be opened.
void printTo(const PreparedReport &report, QPrinter &printer);

// Writes the pages as a PDF file, never through a link or into the database (paths::WrittenBeside); raises
// FileError naming the file, or the refusal, when it cannot be written.
void exportPdf(const PreparedReport &report, const QString &path);

// A page of the given size (millimetres, as printed) without margins.
QPageLayout pageLayout(const QSizeF &sizeMm);

} // namespace platform::report
