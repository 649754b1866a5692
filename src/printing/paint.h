#pragma once

#include "printing/layout.h"

#include <QString>

class QPainter;
class QPagedPaintDevice;

namespace mz::report {

// Draws one laid-out page. The painter's unit must be one pixel at 96 dpi
// with the origin at the paper's top-left corner (see beginPageTransform).
void paintPage(QPainter &painter, const LaidPage &page);

// Sets the painter so that one unit is a pixel at 96 dpi on a device of
// `dotsPerInch`, origin at the paper corner.
void beginPageTransform(QPainter &painter, double dotsPerInch);

// Gives a paged device (PDF writer, printer) the paper of `page`, with no
// margins: the template's margins are part of the layout.
void setDevicePage(QPagedPaintDevice &device, const LaidPage &page);

// Writes every page into a PDF file whose text reads back as printed (see
// PdfText); throws mz::Error when the file cannot be written, and then
// leaves no file behind.
void writePdf(const Layout &layout, const QString &path, const QString &title = QString());

// Rewrites the character maps of a PDF that Qt wrote elsewhere (a printer
// printing to a file) from `layout`'s texts.
void fixPdfText(const QString &path, const Layout &layout);

} // namespace mz::report
