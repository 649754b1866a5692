#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

// Barcode symbols drawn by libzint, kept as plain shapes so that the layout
// can hold them and any painter can draw them.
namespace mz::report {

struct Barcode {
    struct Label {
        QPointF baseline; // for halign 0 the centre, 1 the left end, 2 the right end
        double size = 0;  // font pixel size
        int halign = 0;
        QString text;
    };
    QString value;
    QString symbology;        // "EAN-13", "Code 128", ... or empty when nothing could be encoded
    QSizeF size;              // of the whole symbol, quiet zones and text included
    std::vector<QRectF> bars;
    std::vector<Label> labels;
};

// Encodes `value` as `barType` (a template's BarType such as bcCodeEAN13).
// A value the type cannot carry (letters in an EAN-13, a wrong check digit)
// is drawn as Code 128 instead. The symbol is sized to fill `box` (pixels)
// with uniform scaling, centred; without any encodable value, the symbol has
// no bars and the value is printed as text.
std::shared_ptr<const Barcode> makeBarcode(const QString &barType, const QString &value, bool showText,
                                           const QSizeF &box);

// The standard check digit of EAN and UPC numbers for the digits given.
int eanCheckDigit(const QString &digits);

} // namespace mz::report
