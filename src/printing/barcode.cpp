/*
 * Turns a template's barcode type and value into drawable shapes through libzint's vector output.
 * choose maps the type to a zint symbology, checking digits and check digit for EAN and UPC;
 * encode runs zint into one reused symbol; makeBarcode falls back to Code 128 when the chosen type
 * is refused. It then measures the symbol at two bar heights to pick the height whose proportions
 * match the box, and scales and centres every bar rectangle and text string into box coordinates.
 */
#include "printing/barcode.h"

#include <zint.h>

#include <QByteArray>

#include <algorithm>
#include <cmath>

namespace mz::report {

int eanCheckDigit(const QString &digits)
{
    // Weights alternate 3 and 1 starting from the rightmost digit: for 012345678901 the weighted
    // sum is 98, so the check digit is (10 - 8) % 10 = 2.
    int sum = 0;
    int weight = 3;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        sum += digits[i].digitValue() * weight;
        weight = weight == 3 ? 1 : 3;
    }
    return (10 - sum % 10) % 10;
}

namespace {

bool allDigits(const QString &s)
{
    // Only ASCII 0 to 9 count, and empty text is not digits, so an empty value never passes for a
    // number.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The data part of an EAN/UPC value: `dataLength` digits, or one more with
// a correct check digit. Empty when the value does not fit.
QString eanData(const QString &value, int dataLength)
{
    if (!allDigits(value))
        return {};
    if (value.size() == dataLength)
        return value;
    // A 13-digit EAN-13 such as 0123456789012 ends in the check digit 2 of its first twelve, so
    // those twelve are returned and zint adds the check digit itself.
    if (value.size() == dataLength + 1 && eanCheckDigit(value.left(dataLength)) == value.back().digitValue())
        return value.left(dataLength);
    return {};
}

struct Choice {
    int symbology;
    QString name;
    QString data;
};

Choice choose(const QString &barType, const QString &value)
{
    // Type names compare case-insensitively. A value an EAN, UPC or Interleaved type cannot carry,
    // and every type not listed, becomes Code 128; Code 39 values are passed on unchecked and left
    // for encode to accept or refuse.
    const QString t = barType.toLower();
    if (t == QLatin1String("bccodeean13")) {
        const QString d = eanData(value, 12);
        if (!d.isEmpty())
            return {BARCODE_EANX, QStringLiteral("EAN-13"), d};
    } else if (t == QLatin1String("bccodeean8")) {
        const QString d = eanData(value, 7);
        if (!d.isEmpty())
            return {BARCODE_EANX, QStringLiteral("EAN-8"), d};
    } else if (t == QLatin1String("bccodeupc_a")) {
        const QString d = eanData(value, 11);
        if (!d.isEmpty())
            return {BARCODE_UPCA, QStringLiteral("UPC-A"), d};
    } else if (t == QLatin1String("bccode_2_5_interleaved")) {
        if (allDigits(value))
            return {BARCODE_C25INTER, QStringLiteral("Interleaved 2 of 5"), value};
    } else if (t == QLatin1String("bccode39")) {
        return {BARCODE_CODE39, QStringLiteral("Code 39"), value};
    }
    return {BARCODE_CODE128, QStringLiteral("Code 128"), value};
}

struct Symbol {
    // Owns one zint symbol for the whole call and frees it on every return path; copying is
    // deleted so it is never freed twice.
    zint_symbol *s = ZBarcode_Create();
    ~Symbol() { ZBarcode_Delete(s); }
    Symbol() = default;
    Symbol(const Symbol &) = delete;
    Symbol &operator=(const Symbol &) = delete;
};

// Bar heights zint accepts, in modules.
constexpr double kMinHeight = 5;
// The first measured height is capped at half this value so that its double stays within range.
constexpr double kMaxHeight = 2000;
// Longer than any linear symbol carries; zint would refuse it anyway.
constexpr qsizetype kMaxValueLength = 256;

// Encodes at the given bar height (in modules); false when zint refuses or
// hands back a symbol without a usable size.
bool encode(Symbol &sym, const Choice &c, bool showText, float height)
{
    // Clearing drops the previous output so the same symbol can be encoded again at another bar
    // height.
    ZBarcode_Clear(sym.s);
    sym.s->symbology = c.symbology;
    sym.s->show_hrt = showText ? 1 : 0;
    sym.s->output_options |= BARCODE_QUIET_ZONES;
    sym.s->input_mode = DATA_MODE;
    // Height 0 leaves zint's default bar height, used for the first measurement.
    if (height > 0)
        sym.s->height = height;
    // A value holding any character beyond Latin-1 does not survive the round trip and is refused
    // before zint sees it.
    const QByteArray bytes = c.data.toLatin1();
    if (QString::fromLatin1(bytes) != c.data)
        return false; // outside what linear symbols carry
    const int rc = ZBarcode_Encode_and_Buffer_Vector(sym.s, reinterpret_cast<const unsigned char *>(bytes.constData()),
                                                     int(bytes.size()), 0);
    const zint_vector *v = sym.s->vector;
    // Codes below ZINT_ERROR include warnings, which still yield a symbol; the size checks reject
    // outputs that cannot be scaled.
    return rc < ZINT_ERROR && v && std::isfinite(v->width) && std::isfinite(v->height) && v->width > 0 &&
           v->height > 0;
}

} // namespace

std::shared_ptr<const Barcode> makeBarcode(const QString &barType, const QString &rawValue, bool showText,
                                           const QSizeF &box)
{
    auto out = std::make_shared<Barcode>();
    const QString value = rawValue.trimmed();
    out->value = value;
    out->size = box;
    // Blank or overlong values and empty, negative or NaN boxes return the result with no
    // symbology and no bars.
    if (value.isEmpty() || value.size() > kMaxValueLength || !(box.width() > 0) || !(box.height() > 0))
        return out;

    Choice choice = choose(barType, value);
    Symbol sym;
    if (!encode(sym, choice, showText, 0)) {
        choice = {BARCODE_CODE128, QStringLiteral("Code 128"), value};
        if (!encode(sym, choice, showText, 0))
            return out;
    }
    // Bar height grows the symbol linearly: measure two heights, then pick
    // the one that gives the box's proportions at the box's width, within
    // what zint draws (a hair-thin or very tall box gets the nearest).
    const double h1 = std::clamp(double(sym.s->height > 0 ? sym.s->height : 50), kMinHeight, kMaxHeight / 2);
    const double vw = sym.s->vector->width;
    const double vh1 = sym.s->vector->height;
    double height = h1;
    if (encode(sym, choice, showText, float(h1 * 2))) {
        const double vh2 = sym.s->vector->height;
        // Two measurements give the per-module growth: if height 50 measures 110 and height 100
        // measures 210, each module adds 2 and text and quiet zones add 10; for a 300 by 100 box
        // with symbol width 300, wanted is 100, so height becomes (100 - 10) / 2 = 45.
        const double perModule = (vh2 - vh1) / h1;
        const double wanted = box.height() * vw / box.width();
        if (perModule > 0 && std::isfinite(wanted))
            height = std::clamp((wanted - (vh1 - perModule * h1)) / perModule, kMinHeight, kMaxHeight);
    }
    // If the fitted height is refused, the first measured height is encoded again.
    if (!encode(sym, choice, showText, float(height)) && !encode(sym, choice, showText, float(h1)))
        return out;
    const zint_vector *v = sym.s->vector;
    // Uniform scale from the smaller ratio so the symbol fits both ways; the leftover space is
    // split evenly on both sides to centre it.
    const double scale = std::min(box.width() / double(v->width), box.height() / double(v->height));
    if (!std::isfinite(scale) || scale <= 0)
        return out;
    const double dx = (box.width() - double(v->width) * scale) / 2;
    const double dy = (box.height() - double(v->height) * scale) / 2;
    out->symbology = choice.name;
    for (const zint_vector_rect *r = v->rectangles; r; r = r->next)
        out->bars.emplace_back(dx + double(r->x) * scale, dy + double(r->y) * scale, double(r->width) * scale,
                               double(r->height) * scale);
    for (const zint_vector_string *s = v->strings; s; s = s->next) {
        Barcode::Label label;
        // Text baselines and font sizes are scaled and offset exactly like the bars; zint's
        // strings are UTF-8 with an explicit length.
        label.baseline = QPointF(dx + double(s->x) * scale, dy + double(s->y) * scale);
        label.size = double(s->fsize) * scale;
        label.halign = s->halign;
        label.text = QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length);
        out->labels.push_back(label);
    }
    return out;
}

} // namespace mz::report
