#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <stdexcept>

// A report template as read from a .fr3 file: pages, bands and the objects
// on them. Geometry stays in the file's unit, pixels at 96 dpi; paper and
// margins in millimetres.
namespace mz::report {

inline constexpr double kPxPerMm = 3.779528;

// What one template may ask of the engine. A shop's real templates stay far
// below these; a broken or hostile file beyond them is refused with the
// reason instead of filling the memory, running for minutes or overflowing
// the stack.
inline constexpr qint64 kMaxTemplateBytes = 32 * 1024 * 1024;
inline constexpr int kMaxTemplatePages = 100;
inline constexpr int kMaxBands = 1000;
inline constexpr int kMaxObjects = 20000;
inline constexpr int kMaxRowCount = 10000;     // RowCount of a band without data
inline constexpr int kMaxColumns = 100;        // columns of a data band
inline constexpr double kMaxPaperMm = 10000;   // paper width, height, roll length
inline constexpr double kMaxCoordinate = 100000; // pixels (26 m): positions, sizes
inline constexpr int kMaxTextLength = 100000;  // characters of one printed text
inline constexpr int kMaxExpressionDepth = 256;
inline constexpr int kMaxPages = 10000;        // pages of one report
inline constexpr int kMaxItems = 2000000;      // objects placed in one report

// A template beyond one of the limits above, found while it is read or laid
// out. Not an mz::Error, so that code which prints a broken expression as
// text does not swallow it: the whole report is refused.
class LimitError : public std::runtime_error {
public:
    explicit LimitError(const QString &reason) : std::runtime_error(reason.toStdString()), m_reason(reason) {}
    const QString &reason() const noexcept { return m_reason; }

private:
    QString m_reason;
};

enum class ObjectKind { Memo, Line, Shape, Picture, Barcode, Subreport, Unknown };
enum class StretchMode { DontStretch, ActualHeight, MaxHeight };
enum class FormatKind { Text, Numeric, DateTime, Boolean };
enum class ShapeKind { Rectangle, RoundRectangle, Ellipse, Diamond };

struct DisplayFormat {
    FormatKind kind = FormatKind::Text;
    QString formatStr;
    QString decimalSeparator = QStringLiteral(".");
    QString thousandSeparator = QStringLiteral(",");
    QString localeName; // whose currency "%m" prints; empty: the yuan
};

struct Frame {
    int sides = 0;            // left 1, right 2, top 4, bottom 8
    double width = 1;
    QColor color = Qt::black;
    Qt::PenStyle style = Qt::SolidLine;
    bool isDouble = false;
};

struct ReportObject {
    ObjectKind kind = ObjectKind::Unknown;
    QString type;  // element name, e.g. TfrxMemoView
    QString name;
    QRectF box;    // relative to the band (or the page's printable area)
    bool visible = true;

    // Text objects.
    QString text;
    bool allowExpressions = true;
    QFont font;
    QColor fontColor = Qt::black;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    StretchMode stretch = StretchMode::DontStretch;
    bool hideZeros = false;
    DisplayFormat format;
    double gapX = 2;
    double gapY = 1;
    double charSpacing = 0;
    double lineSpacing = 2;  // pixels between lines
    double lineHeight = 0;   // of the designed font, pixels
    double ascent = 0;
    bool html = false;       // AllowHTMLTags
    bool clipped = true;     // Clipped: a line wider than the memo is cut at its sides
    int rotation = 0; // degrees, 0 to 359

    Frame frame;
    QColor fill; // invalid: no fill

    // Lines and shapes.
    bool diagonal = false;
    ShapeKind shape = ShapeKind::Rectangle;

    // Pictures (a field-bound picture names its dataset and field).
    QImage image;
    QString dataSet;
    QString dataField;

    // Barcodes.
    QString barType;
    QString expression;
    bool showText = true;

    // Memos whose width follows their text.
    bool autoWidth = false;
    // Subreports: the page printed inside the object.
    QString subPage;
};

enum class BandKind {
    ReportTitle, PageHeader, Header, MasterData, DetailData, SubdetailData, Footer,
    GroupHeader, GroupFooter, ReportSummary, PageFooter, Child,
    ColumnHeader, ColumnFooter, Overlay
};

struct Band {
    BandKind kind = BandKind::MasterData;
    QString type;
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool visible = true;
    QList<ReportObject> objects;

    QString dataSetName; // user name of the dataset of a data band
    int rowCount = 0;
    bool reprintOnNewPage = false;
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    bool startNewPage = false;
    bool stretched = false;
    QString child;       // name of the child band printed right after
    QString condition;   // group condition
    QString filter;      // data bands: rows for which this is false are skipped
    int columns = 0;
    double columnWidth = 0;
    double columnGap = 0;
};

struct Page {
    QString name;
    double paperWidth = 210;  // mm
    double paperHeight = 297;
    double leftMargin = 10;
    double rightMargin = 10;
    double topMargin = 10;
    double bottomMargin = 10;
    bool landscape = false;
    bool endlessHeight = false;
    int columns = 0;           // page columns the data flows through
    double columnWidth = 0;    // mm
    QImage backPicture;        // drawn under everything, over the whole paper
    QList<Band> bands;
    QList<ReportObject> objects; // placed directly on the page
};

struct Variable {
    QString name;
    QString value; // an expression
};

// A master-detail link a template declares on its data components:
// `fields` as written, "a=b;c=d" (which side is the master's field is read
// from the datasets' fields at print time).
struct DataLink {
    QString detail; // user names
    QString master;
    QString fields;
};

struct Template {
    QString fileName;
    QString version;
    QStringList datasetNames;                // declared user names
    QHash<QString, QString> datasetAliases;  // component name (lower case) -> user name
    QList<Variable> variables;
    QStringList scriptFunctions;             // functions and procedures its script defines
    QList<DataLink> links;
    QString localeName;                      // for currency formats, e.g. "pt_BR"; guessed from the texts
    QList<Page> pages;
    QStringList warnings;
};

// Reads a template; throws mz::Error with a message that names the file
// and the reason when the file cannot be used.
Template parseTemplate(const QByteArray &bytes, const QString &fileName);
Template loadTemplate(const QString &path);
// The text of a template file (see template.cpp for how the encoding is
// chosen); `warning` tells of stray bytes.
QString decodeTemplate(const QByteArray &bytes, const QString &fileName, QString *warning = nullptr);

// "打开报表模板“x.fr3”失败：reason"
QString templateError(const QString &fileName, const QString &reason);

// The font that prints a template's font name at a size in pixels (see
// fonts.h: names map to fonts of the same widths, Chinese always prints).
QFont reportFont(const QString &family, double pixelHeight, int style);
// An image from bytes that may carry a header before the picture itself.
QImage decodePicture(const QByteArray &bytes);

inline const QString kCjkFamily = QStringLiteral("Noto Sans CJK SC");

} // namespace mz::report
