/*
 * Paints a finished layout through a QPainter and writes it out as PDF. paintPage walks a page's
 * items in list order and hands each kind to its drawing helper, so later items paint over earlier
 * ones. Before each page the caller must set the paper with setDevicePage and the pixel scale with
 * beginPageTransform. writePdf does this for every page into a memory buffer, passes the bytes
 * through PdfText, then saves them; fixPdfText runs the same PdfText pass on a PDF already on
 * disk.
 */
#include "printing/paint.h"

#include "data/error.h"
#include "printing/pdftext.h"
#include "printing/textbox.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPolygonF>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace mz::report {

namespace {

constexpr double kPdfDpi = 300;

QPen framePen(const Frame &f)
{
    QPen pen(f.color.isValid() ? f.color : QColor(Qt::black));
    pen.setWidthF(f.isDouble ? std::max(0.5, f.width / 2) : std::max(0.1, f.width));
    pen.setStyle(f.style);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// sides is a bit mask: 1 left, 2 right, 4 top, 8 bottom. For a double frame the second stroke
// moves inward by the full width, e.g. a left side of width 2 is drawn again at x + 2.
void drawFrame(QPainter &p, const QRectF &r, const Frame &f)
{
    if (f.sides == 0)
        return;
    p.setPen(framePen(f));
    const auto side = [&](int bit, const QLineF &line, const QPointF &inward) {
        if (!(f.sides & bit))
            return;
        p.drawLine(line);
        if (f.isDouble)
            p.drawLine(line.translated(inward * f.width));
    };
    side(1, QLineF(r.topLeft(), r.bottomLeft()), QPointF(1, 0));
    side(2, QLineF(r.topRight(), r.bottomRight()), QPointF(-1, 0));
    side(4, QLineF(r.topLeft(), r.topRight()), QPointF(0, 1));
    side(8, QLineF(r.bottomLeft(), r.bottomRight()), QPointF(0, -1));
}

// Text with extra space after every character (digit boxes on receipts).
// Placed character by character: the font's own letter spacing is scaled
// differently by each paint device.
void drawSpacedText(QPainter &p, const QRectF &box, Qt::Alignment align, const QString &text, double spacing)
{
    // Every character adds its advance plus the spacing, then the last spacing is removed: "123"
    // with advance 10 and spacing 4 measures 38.
    const QFontMetricsF fm(p.font());
    double width = 0;
    for (QChar c : text)
        width += fm.horizontalAdvance(c) + spacing;
    width -= spacing;
    double x = box.left();
    if (align & Qt::AlignRight)
        x = box.right() - width;
    else if (align & Qt::AlignHCenter)
        x = box.left() + (box.width() - width) / 2;
    // The baseline is ascent below the top, descent above the bottom, or the font height centred
    // in the box.
    double y = box.top() + fm.ascent();
    if (align & Qt::AlignBottom)
        y = box.bottom() - fm.descent();
    else if (align & Qt::AlignVCenter)
        y = box.top() + (box.height() - fm.height()) / 2 + fm.ascent();
    for (QChar c : text) {
        p.drawText(QPointF(x, y), QString(c));
        x += fm.horizontalAdvance(c) + spacing;
    }
}

void drawText(QPainter &p, const Item &item)
{
    if (item.fill.isValid())
        p.fillRect(item.rect, item.fill);
    // Only unrotated plain text is placed character by character; rotated or HTML text ignores
    // charSpacing and goes through TextBox.
    if (!item.text.isEmpty() && item.charSpacing != 0 && item.rotation % 360 == 0 && !item.html) {
        p.setFont(item.font);
        p.setPen(item.color);
        drawSpacedText(p, item.rect.adjusted(item.gapX, item.gapY, -item.gapX, -item.gapY), item.align, item.text,
                       item.charSpacing);
    } else if (!item.text.isEmpty()) {
        // Rotated text is laid out in a box centred on the origin; at 90 or 270 degrees width and
        // height swap, so lines wrap along the turned width.
        if (item.rotation % 360 != 0) {
            p.save();
            p.translate(item.rect.center());
            p.rotate(-item.rotation);
            const bool turned = item.rotation % 180 != 0;
            const QSizeF size = turned ? item.rect.size().transposed() : item.rect.size();
            const QRectF box(QPointF(-size.width() / 2, -size.height() / 2), size);
            TextBox text(item.text, textStyle(item), box.width());
            text.place(box);
            text.draw(p);
            p.restore();
        } else {
            TextBox text(item.text, textStyle(item), item.rect.width());
            text.place(item.rect);
            text.draw(p);
        }
    }
    // Drawn last so the frame sits above the fill and the text.
    drawFrame(p, item.rect, item.frame);
}

void drawShape(QPainter &p, const Item &item)
{
    p.setPen(framePen(item.frame));
    p.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
    const QRectF r = item.rect;
    switch (item.shape) {
    case ShapeKind::Rectangle: p.drawRect(r); break;
    case ShapeKind::RoundRectangle: {
        // The corner radius is a quarter of the shorter side: 80 by 40 gives 10.
        const double radius = std::min(r.width(), r.height()) / 4;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    case ShapeKind::Ellipse: p.drawEllipse(r); break;
    case ShapeKind::Diamond:
        p.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                 QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())}));
        break;
    }
    // The painter is shared by every item on the page, so the brush is cleared to keep later items
    // from inheriting this fill.
    p.setBrush(Qt::NoBrush);
}

void drawImage(QPainter &p, const Item &item)
{
    if (!item.image.isNull()) {
        QSizeF size = item.image.size();
        // The image is scaled to the rectangle and centred: 200 by 100 in a 100 by 100 box with
        // keepAspect becomes 100 by 50, starting 25 below the top.
        size.scale(item.rect.size(), item.keepAspect ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio);
        const QRectF target(item.rect.center() - QPointF(size.width() / 2, size.height() / 2), size);
        p.drawImage(target, item.image);
    }
    drawFrame(p, item.rect, item.frame);
}

void drawBarcode(QPainter &p, const Item &item)
{
    if (item.fill.isValid())
        p.fillRect(item.rect, item.fill);
    const Barcode *code = item.barcode.get();
    if (!code || code->bars.empty()) {
        // Nothing a symbol can carry: print the value so the label is not blank.
        p.setFont(item.font);
        p.setPen(Qt::black);
        p.drawText(item.rect, Qt::AlignCenter | Qt::TextWordWrap, item.text);
        drawFrame(p, item.rect, item.frame);
        return;
    }
    p.save();
    // Bar rectangles and label baselines are relative to the item's top-left corner.
    p.translate(item.rect.topLeft());
    for (const QRectF &bar : code->bars)
        p.fillRect(bar, Qt::black);
    for (const Barcode::Label &label : code->labels) {
        QFont font = item.font;
        // setPixelSize takes an int, so the label size is rounded and kept between 1 and 1000.
        font.setPixelSize(int(std::lround(std::clamp(label.size, 1.0, 1000.0))));
        font.setBold(false);
        p.setFont(font);
        p.setPen(Qt::black);
        const double width = QFontMetricsF(font).horizontalAdvance(label.text);
        double x = label.baseline.x();
        // halign 0 centres the text on the baseline point, 2 ends it there; any other value starts
        // it there.
        if (label.halign == 0)
            x -= width / 2;
        else if (label.halign == 2)
            x -= width;
        p.drawText(QPointF(x, label.baseline.y()), label.text);
    }
    p.restore();
    drawFrame(p, item.rect, item.frame);
}

} // namespace

void beginPageTransform(QPainter &painter, double dotsPerInch)
{
    painter.resetTransform();
    // Layout coordinates are 96 dpi pixels; at 300 dpi the scale is 3.125. Resetting first keeps
    // scales from piling up across pages.
    const double s = dotsPerInch / 96.0;
    painter.scale(s, s);
}

void setDevicePage(QPagedPaintDevice &device, const LaidPage &page)
{
    const QSizeF mm = page.sizeMm;
    // Orientation comes from the paper's millimetres, not page.landscape; QPageSize gets the
    // portrait size, so 297 by 210 becomes 210 by 297 marked Landscape. Margins are zero so layout
    // coordinates start at the paper's corner.
    const bool landscape = mm.width() > mm.height();
    const QPageSize size(landscape ? mm.transposed() : mm, QPageSize::Millimeter, QString(),
                         QPageSize::ExactMatch);
    device.setPageLayout(QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

void paintPage(QPainter &p, const LaidPage &page)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    for (const Item &item : page.items) {
        switch (item.kind) {
        case Item::Kind::Text: drawText(p, item); break;
        case Item::Kind::Line: {
            QPen pen = framePen(item.frame);
            p.setPen(pen);
            p.drawLine(item.line);
            break;
        }
        case Item::Kind::Shape: drawShape(p, item); break;
        case Item::Kind::Image: drawImage(p, item); break;
        case Item::Kind::Barcode: drawBarcode(p, item); break;
        }
    }
}

void writePdf(const Layout &layout, const QString &path, const QString &title)
{
    const QString name = QFileInfo(path).fileName();
    // An empty layout is refused before any file is opened.
    if (layout.pages.empty())
        throw Error(QStringLiteral("报表没有内容，未生成“%1”。").arg(name));
    // Opened first so that the user reads why, not a painter warning; the
    // file appears whole or not at all.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString()));
    // Painted into memory because PdfText rewrites the whole byte stream before anything reaches
    // the file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(int(kPdfDpi));
    writer.setCreator(QStringLiteral("mozhou"));
    if (!title.isEmpty())
        writer.setTitle(title);
    // The first page's paper must be set before painter.begin; later pages are set before newPage,
    // which opens the next page with the current layout.
    setDevicePage(writer, layout.pages.front());
    QPainter painter;
    if (!painter.begin(&writer))
        throw Error(QStringLiteral("无法写入文件“%1”。").arg(path));
    for (size_t i = 0; i < layout.pages.size(); ++i) {
        if (i > 0) {
            setDevicePage(writer, layout.pages[i]);
            writer.newPage();
        }
        beginPageTransform(painter, kPdfDpi);
        paintPage(painter, layout.pages[i]);
    }
    if (!painter.end())
        throw Error(QStringLiteral("无法写入文件“%1”。").arg(path));
    PdfText text;
    text.add(layout);
    const QByteArray bytes = text.fix(buffer.data());
    // QSaveFile replaces the target only on a successful commit; a short write or failed commit
    // leaves any earlier file as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, file.errorString()));
}

void fixPdfText(const QString &path, const Layout &layout)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件“%1”：%2").arg(path, in.errorString()));
    const QByteArray written = in.readAll();
    in.close();
    PdfText text;
    text.add(layout);
    const QByteArray bytes = text.fix(written);
    // When PdfText changes nothing the file is left untouched.
    if (bytes == written)
        return;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, out.errorString()));
}

} // namespace mz::report
