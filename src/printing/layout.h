#pragma once

#include "printing/barcode.h"
#include "printing/template.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The laid-out report: pages of positioned items, in pixels at 96 dpi from
// the paper's top-left corner. Everything is decided here; painting only
// draws.
namespace mz::report {

struct Item {
    enum class Kind { Text, Line, Shape, Image, Barcode };
    Kind kind = Kind::Text;
    QString name;   // the template object's name
    QRectF rect;

    // Text: text, font, colour, alignment, padding; a frame and a fill
    // belong to texts and shapes alike.
    QString text;
    QFont font;
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    double gapX = 2;
    double gapY = 1;
    double charSpacing = 0;
    double lineSpacing = 2;
    double lineHeight = 0;
    double ascent = 0;
    bool html = false;
    bool clipped = true;
    int rotation = 0;
    Frame frame;
    QColor fill;

    QLineF line;            // Line, with frame.width / frame.color / frame.style
    ShapeKind shape = ShapeKind::Rectangle;
    QImage image;
    bool keepAspect = true; // false: the image fills the rectangle
    std::shared_ptr<const Barcode> barcode;
};

struct TextStyle;
// How a text item's lines are set (see textbox.h).
TextStyle textStyle(const Item &item);

struct LaidPage {
    QSizeF size;        // pixels
    QSizeF sizeMm;      // the paper in millimetres
    bool landscape = false;
    std::vector<Item> items;

    // The first item with this object name (case-insensitive), or nullptr.
    const Item *find(const QString &name) const;
    std::vector<const Item *> findAll(const QString &name) const;
};

struct Layout {
    std::vector<LaidPage> pages;
    QStringList warnings;
};

} // namespace mz::report
