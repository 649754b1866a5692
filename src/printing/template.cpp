/*
 * Turns the bytes of a report template into a Template. decodeTemplate picks the text encoding,
 * parseTemplate checks the size and that the text is not empty, and the private Parser walks the
 * XML with a stream reader, collecting pages, bands, objects, dataset names, variables and
 * master-detail links. Attribute values pass through small helpers that fall back to a default on
 * missing or malformed text and clamp numbers into fixed ranges. The parser refuses templates that
 * exceed the page, band or object counts, have an unsupported root or page kind, nest a band in a
 * band, or chain child bands in a cycle. Lesser problems become warnings, deduplicated, on the
 * Template and on the mz.report.template log category.
 */
#include "printing/template.h"

#include "data/error.h"
#include "printing/fonts.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <mutex>

// The command-line tool turns this category off with its filter rule and prints Template::warnings
// itself.
Q_LOGGING_CATEGORY(lcTemplate, "mz.report.template")

namespace mz::report {

QString templateError(const QString &fileName, const QString &reason)
{
    // Only the last path component of the file is named, followed by the reason.
    return QStringLiteral("打开报表模板“%1”失败：%2").arg(QFileInfo(fileName).fileName(), reason);
}

QFont reportFont(const QString &family, double pixelHeight, int style)
{
    // Negates the height before passing it to printFont. A pixel height of 13 here therefore
    // reaches printFont as -13, the same value readCommon passes for a file's default Font.Height.
    return printFont(family, -pixelHeight, style).font;
}

namespace {

using Attrs = QHash<QString, QString>;

double number(const Attrs &a, const QString &key, double fallback = 0)
{
    auto it = a.constFind(key);
    if (it == a.constEnd() || it->trimmed().isEmpty())
        return fallback;
    QString text = it->trimmed();
    // Accepts a comma as the decimal mark, so "12,5" reads as 12.5. Empty, unparsable, infinite or
    // NaN text gives the fallback, so a bad attribute never yields NaN.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

// Positions and sizes from the file, kept where arithmetic on them and the
// paint devices stay exact and quick.
double coordinate(const Attrs &a, const QString &key, double fallback = 0)
{
    // The range is symmetric: a value past either limit is pulled back to ±kMaxCoordinate.
    return std::clamp(number(a, key, fallback), -kMaxCoordinate, kMaxCoordinate);
}

double bounded(const Attrs &a, const QString &key, double fallback, double low, double high)
{
    return std::clamp(number(a, key, fallback), low, high);
}

// A whole number from the file, clamped before it becomes an int.
int integer(const Attrs &a, const QString &key, int fallback, int low, int high)
{
    // Truncates toward zero and clamps while still a double, so a huge value cannot overflow the
    // int conversion. 3.9 gives 3; -2.5 gives -2, which then clamps to low.
    return int(std::clamp(std::trunc(number(a, key, fallback)), double(low), double(high)));
}

// Any angle, as 0 to 359 degrees.
int angle(const Attrs &a, const QString &key)
{
    // fmod keeps the sign of its input, hence the correction below. -90 gives 270, and 725 gives
    // 5.
    double degrees = std::fmod(std::trunc(number(a, key, 0)), 360.0);
    if (degrees < 0)
        degrees += 360;
    return int(degrees);
}

bool flag(const Attrs &a, const QString &key, bool fallback)
{
    auto it = a.constFind(key);
    if (it == a.constEnd())
        return fallback;
    // Only "True", in any case, is true. Any other present value, including "1" or an empty
    // string, is false; only a missing key gives the fallback.
    return it->compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

QString text(const Attrs &a, const QString &key) { return a.value(key); }

// Colours are B-G-R integers; 0x1FFFFFFF is "none"; negative values are
// system colours.
QColor colour(const Attrs &a, const QString &key, bool forText, QColor fallback)
{
    auto it = a.constFind(key);
    if (it == a.constEnd())
        return fallback;
    bool ok = false;
    const qlonglong v = it->trimmed().toLongLong(&ok);
    // Text that is not an integer gives the fallback.
    if (!ok)
        return fallback;
    if (v == 536870911)
        return QColor();
    if (v < 0) {
        // Only three negative values map to fixed colours. Any other negative value is black for
        // text and no colour otherwise.
        switch (v) {
        case -16777208: return QColor(Qt::black);
        case -16777201: return QColor(240, 240, 240);
        case -16777211: return QColor(Qt::white);
        default: return forText ? QColor(Qt::black) : QColor();
        }
    }
    // The low byte is red, the next green, the third blue, and higher bits are dropped. 255 gives
    // pure red; 16711680 gives pure blue.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QString multiline(QString s)
{
    // CRLF is replaced first, so a Windows line break becomes one newline rather than two.
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

QByteArray fromHex(const QString &hex)
{
    QByteArray clean;
    clean.reserve(hex.size());
    // Keeps only letters and digits, so line breaks and spaces inside long hex attributes are
    // dropped before decoding.
    for (QChar c : hex)
        if (c.isLetterOrNumber())
            clean.append(char(c.unicode()));
    return QByteArray::fromHex(clean);
}

QImage pictureFromBytes(const QByteArray &bytes)
{
    // Stored image data may have bytes in front of the image. The earliest known signature is
    // found and decoding starts there, letting loadFromData detect the format. With no signature,
    // or a failed load, the result is a null QImage.
    static const QList<QByteArray> signatures = {
        QByteArray("\x89PNG", 4), QByteArray("\xFF\xD8\xFF", 3), QByteArray("GIF8"), QByteArray("BM")};
    qsizetype best = -1;
    for (const QByteArray &sig : signatures) {
        const qsizetype at = bytes.indexOf(sig);
        if (at >= 0 && (best < 0 || at < best)) {
            // "BM" is short enough to appear inside other headers: only
            // take it when nothing else matched.
            if (sig == "BM" && best >= 0)
                continue;
            best = at;
        }
    }
    QImage image;
    if (best >= 0)
        image.loadFromData(bytes.mid(best));
    return image;
}

Frame readFrame(const Attrs &a)
{
    Frame f;
    // Keeps the low four bits of Frame.Typ, so 31 gives 15.
    f.sides = integer(a, QStringLiteral("Frame.Typ"), 0, 0, 255) & 15;
    f.width = bounded(a, QStringLiteral("Frame.Width"), 1, 0, 100);
    f.color = colour(a, QStringLiteral("Frame.Color"), true, Qt::black);
    const QString style = text(a, QStringLiteral("Frame.Style"));
    // An unknown or missing style keeps the Frame defaults. fsDouble sets isDouble and leaves the
    // style unchanged.
    if (style == QLatin1String("fsDash"))
        f.style = Qt::DashLine;
    else if (style == QLatin1String("fsDot"))
        f.style = Qt::DotLine;
    else if (style == QLatin1String("fsDashDot"))
        f.style = Qt::DashDotLine;
    else if (style == QLatin1String("fsDashDotDot"))
        f.style = Qt::DashDotDotLine;
    else if (style == QLatin1String("fsDouble"))
        f.isDouble = true;
    return f;
}

void readCommon(ReportObject &o, const Attrs &a)
{
    o.name = text(a, QStringLiteral("Name"));
    o.box = QRectF(coordinate(a, QStringLiteral("Left")), coordinate(a, QStringLiteral("Top")),
                   coordinate(a, QStringLiteral("Width")), coordinate(a, QStringLiteral("Height")));
    o.visible = flag(a, QStringLiteral("Visible"), true);
    o.frame = readFrame(a);
    // Fill.BackColor wins over Color when present. Both default to no colour.
    o.fill = a.contains(QStringLiteral("Fill.BackColor"))
                 ? colour(a, QStringLiteral("Fill.BackColor"), false, QColor())
                 : colour(a, QStringLiteral("Color"), false, QColor());
    o.rotation = angle(a, QStringLiteral("Rotation"));
    // Font.Height defaults to -13, and the style keeps its low four bits.
    const PrintFont font = printFont(text(a, QStringLiteral("Font.Name")), number(a, QStringLiteral("Font.Height"), -13),
                                     integer(a, QStringLiteral("Font.Style"), 0, 0, 255) & 15);
    o.font = font.font;
    o.lineHeight = font.lineHeight;
    o.ascent = font.ascent;
    o.fontColor = colour(a, QStringLiteral("Font.Color"), true, Qt::black);
    // A font colour given as "none" becomes black, so text never ends up without a colour.
    if (!o.fontColor.isValid())
        o.fontColor = Qt::black;
}

void readMemo(ReportObject &o, const Attrs &a)
{
    // The first key present wins, in this order. Text overrides the Memo forms even when its value
    // is empty.
    for (const char *key : {"Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text"}) {
        const QString k = QLatin1String(key);
        if (a.contains(k)) {
            o.text = multiline(a.value(k));
            break;
        }
    }
    o.allowExpressions = flag(a, QStringLiteral("AllowExpressions"), true);
    const QString h = text(a, QStringLiteral("HAlign"));
    const QString v = text(a, QStringLiteral("VAlign"));
    // An unknown HAlign stays left, and an unknown or missing VAlign becomes top, so each memo
    // gets exactly one horizontal and one vertical flag.
    Qt::Alignment align = Qt::AlignLeft;
    if (h == QLatin1String("haCenter"))
        align = Qt::AlignHCenter;
    else if (h == QLatin1String("haRight"))
        align = Qt::AlignRight;
    else if (h == QLatin1String("haBlock"))
        align = Qt::AlignJustify;
    if (v == QLatin1String("vaCenter"))
        align |= Qt::AlignVCenter;
    else if (v == QLatin1String("vaBottom"))
        align |= Qt::AlignBottom;
    else
        align |= Qt::AlignTop;
    o.align = align;
    o.wordWrap = flag(a, QStringLiteral("WordWrap"), true);
    const QString sm = text(a, QStringLiteral("StretchMode"));
    o.stretch = sm == QLatin1String("smActualHeight") ? StretchMode::ActualHeight
                : sm == QLatin1String("smMaxHeight")  ? StretchMode::MaxHeight
                                                      : StretchMode::DontStretch;
    o.hideZeros = flag(a, QStringLiteral("HideZeros"), false);
    const QString kind = text(a, QStringLiteral("DisplayFormat.Kind"));
    o.format.kind = kind == QLatin1String("fkNumeric")    ? FormatKind::Numeric
                    : kind == QLatin1String("fkDateTime") ? FormatKind::DateTime
                    : kind == QLatin1String("fkBoolean")  ? FormatKind::Boolean
                                                          : FormatKind::Text;
    o.format.formatStr = text(a, QStringLiteral("DisplayFormat.FormatStr"));
    // Set only when the attribute exists. An empty attribute sets an empty separator, while a
    // missing one leaves the struct's default.
    if (a.contains(QStringLiteral("DisplayFormat.DecimalSeparator")))
        o.format.decimalSeparator = text(a, QStringLiteral("DisplayFormat.DecimalSeparator"));
    if (a.contains(QStringLiteral("DisplayFormat.ThousandSeparator")))
        o.format.thousandSeparator = text(a, QStringLiteral("DisplayFormat.ThousandSeparator"));
    o.gapX = bounded(a, QStringLiteral("GapX"), 2, -1000, 1000);
    o.gapY = bounded(a, QStringLiteral("GapY"), 1, -1000, 1000);
    o.charSpacing = bounded(a, QStringLiteral("CharSpacing"), 0, -1000, 1000);
    o.lineSpacing = bounded(a, QStringLiteral("LineSpacing"), 2, -100, 1000);
    o.html = flag(a, QStringLiteral("AllowHTMLTags"), false);
    o.clipped = flag(a, QStringLiteral("Clipped"), true);
    o.dataSet = text(a, QStringLiteral("DataSet"));
    // DataSet is preferred over DataSetName. readObject then maps a memo's component name to its
    // user name.
    if (o.dataSet.isEmpty())
        o.dataSet = text(a, QStringLiteral("DataSetName"));
    o.dataField = text(a, QStringLiteral("DataField"));
    o.autoWidth = flag(a, QStringLiteral("AutoWidth"), false);
}

const QHash<QString, BandKind> &bandKinds()
{
    // Element names read as bands. Other page children are objects, refused band-like names, or
    // skipped with a warning.
    static const QHash<QString, BandKind> kinds = {
        {QStringLiteral("TfrxReportTitle"), BandKind::ReportTitle},
        {QStringLiteral("TfrxPageHeader"), BandKind::PageHeader},
        {QStringLiteral("TfrxHeader"), BandKind::Header},
        {QStringLiteral("TfrxMasterData"), BandKind::MasterData},
        {QStringLiteral("TfrxDetailData"), BandKind::DetailData},
        {QStringLiteral("TfrxSubdetailData"), BandKind::SubdetailData},
        {QStringLiteral("TfrxColumnHeader"), BandKind::ColumnHeader},
        {QStringLiteral("TfrxColumnFooter"), BandKind::ColumnFooter},
        {QStringLiteral("TfrxOverlay"), BandKind::Overlay},
        {QStringLiteral("TfrxFooter"), BandKind::Footer},
        {QStringLiteral("TfrxGroupHeader"), BandKind::GroupHeader},
        {QStringLiteral("TfrxGroupFooter"), BandKind::GroupFooter},
        {QStringLiteral("TfrxReportSummary"), BandKind::ReportSummary},
        {QStringLiteral("TfrxPageFooter"), BandKind::PageFooter},
        {QStringLiteral("TfrxChild"), BandKind::Child},
    };
    return kinds;
}

const QHash<QString, ObjectKind> &objectKinds()
{
    // Two element names both read as memos.
    static const QHash<QString, ObjectKind> kinds = {
        {QStringLiteral("TfrxMemoView"), ObjectKind::Memo},
        {QStringLiteral("TfrxSysMemoView"), ObjectKind::Memo},
        {QStringLiteral("TfrxLineView"), ObjectKind::Line},
        {QStringLiteral("TfrxShapeView"), ObjectKind::Shape},
        {QStringLiteral("TfrxPictureView"), ObjectKind::Picture},
        {QStringLiteral("TfrxBarCodeView"), ObjectKind::Barcode},
        {QStringLiteral("TfrxSubreport"), ObjectKind::Subreport},
    };
    return kinds;
}

// Elements of the authoring tool that are bands we do not print; a
// template built on them would print wrongly, so it is refused.
bool looksLikeBand(const QString &type)
{
    // Anchored on both ends: "TfrxVerticalBand" and "TfrxFooData2" match, while "TfrxMemoView"
    // does not.
    static const QRegularExpression re(
        QStringLiteral("^Tfrx\\w*(Band|Data\\d*|Header|Footer|Title|Summary|Overlay|Child)$"));
    return re.match(type).hasMatch();
}

// Used once per file: run consumes the reader. The page, band and object counters span the whole
// file, so the limits apply to the template as a whole, not per page.
class Parser {
public:
    Parser(const QString &xml, const QString &fileName) : m_xml(xml), m_fileName(fileName) {}

    Template run()
    {
        Template t;
        t.fileName = m_fileName;
        // The first call reaches the root element.
        if (!next())
            fail(QStringLiteral("文件是空的。"));
        const QString root = m_xml.name().toString();
        if (root == QLatin1String("inherited"))
            fail(QStringLiteral("不支持继承自其他模板的报表。"));
        if (root != QLatin1String("TfrxReport"))
            fail(QStringLiteral("不是报表模板（根元素是 %1）。").arg(root));
        const Attrs rootAttrs = attrs();
        t.version = rootAttrs.value(QStringLiteral("Version"));
        const QString script = rootAttrs.value(QStringLiteral("ScriptText.Text"));
        // A script is only reported, never run. Function and procedure names are collected so that
        // expressions calling them can be recognised later.
        if (hasScript(script)) {
            warn(t, QStringLiteral("模板含有脚本，脚本不会执行；由脚本计算的合计或显示控制将与设计时不同。"));
            static const QRegularExpression fn(QStringLiteral("\\b(?:function|procedure)\\s+([\\w]+)"),
                                               QRegularExpression::CaseInsensitiveOption);
            for (auto it = fn.globalMatch(script); it.hasNext();)
                t.scriptFunctions.append(it.next().captured(1));
        }
        // Dataset names may also be stored in the root's PropData, without component aliases.
        if (rootAttrs.contains(QStringLiteral("PropData")))
            readPropData(t, rootAttrs.value(QStringLiteral("PropData")));

        // Each root child is dispatched by name, and unknown ones are skipped whole.
        while (next()) {
            const QString name = m_xml.name().toString();
            if (name == QLatin1String("Datasets"))
                readDatasets(t);
            else if (name == QLatin1String("Variables"))
                readVariables(t);
            else if (name == QLatin1String("TfrxReportPage"))
                t.pages.append(readPage(t));
            else if (name == QLatin1String("TfrxDataPage"))
                readDataPage(t);
            else if (name == QLatin1String("TfrxDialogPage")) {
                // Dialogs ask the user for parameters before printing; the
                // program supplies its data itself.
                warn(t, QStringLiteral("模板中的对话框页（TfrxDialogPage）不会显示，已略过。"));
                m_xml.skipCurrentElement();
            } else if (name == QLatin1String("TfrxDMPPage"))
                fail(QStringLiteral("不支持针式打印机页（TfrxDMPPage）：请在设计器中把它改为普通报表页。"));
            else
                m_xml.skipCurrentElement();
        }
        // next returns false both at the end and on an error, so the error is checked after the
        // loop.
        if (m_xml.hasError())
            xmlFail();
        if (t.pages.isEmpty())
            fail(QStringLiteral("模板中没有报表页。"));
        checkChildren(t);
        // Runs after every data page is read, so a link can name a master component declared later
        // in the file. A name without an alias stays as written.
        for (DataLink &link : t.links)
            link.master = t.datasetAliases.value(link.master.toLower(), link.master);
        t.localeName = guessLocale(t);
        // readObject leaves the locale unset; every object on every page and band gets the one
        // guessed for the whole template.
        for (Page &p : t.pages) {
            for (ReportObject &o : p.objects)
                o.format.localeName = t.localeName;
            for (Band &b : p.bands)
                for (ReportObject &o : b.objects)
                    o.format.localeName = t.localeName;
        }
        return t;
    }

private:
    // Moves to the next child start element of the current element;
    // false at the end of the current element.
    bool next()
    {
        // Text, comments and other tokens are skipped. Because a nested start element is returned,
        // each caller must read or skip every child element to keep the depth right.
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement)
                return true;
            if (token == QXmlStreamReader::EndElement)
                return false;
        }
        if (m_xml.hasError())
            xmlFail();
        return false;
    }

    Attrs attrs() const
    {
        Attrs a;
        const auto list = m_xml.attributes();
        a.reserve(list.size());
        for (const auto &attr : list)
            a.insert(attr.qualifiedName().toString(), attr.value().toString());
        return a;
    }

    [[noreturn]] void fail(const QString &reason) const
    {
        throw Error(templateError(m_fileName, reason));
    }

    [[noreturn]] void xmlFail() const
    {
        // Reports the reader's own line number and message.
        fail(QStringLiteral("XML 格式错误（第 %1 行）：%2")
                 .arg(m_xml.lineNumber())
                 .arg(m_xml.errorString()));
    }

    // A band's child is printed right after it, and the child's child
    // after that: names that lead back to a band would never end.
    void checkChildren(const Template &t) const
    {
        QHash<QString, QString> childOf; // band name -> child name, lower case; the first band of a name counts
        for (const Page &p : t.pages)
            for (const Band &b : p.bands)
                if (!childOf.contains(b.name.toLower()))
                    childOf.insert(b.name.toLower(), b.child.toLower());
        QHash<QString, QString> spelled; // lower case -> as written
        for (const Page &p : t.pages)
            for (const Band &b : p.bands)
                spelled.insert(b.name.toLower(), b.name);
        // Bands whose chains were already walked without finding a cycle. Each chain is followed
        // only once, so the check stays linear in the number of bands.
        QSet<QString> done;
        for (const Page &p : t.pages) {
            for (const Band &b : p.bands) {
                QStringList path;
                QString name = b.name.toLower();
                // Stops at an empty name, at a child that is not a band, or at a band already
                // checked. With A→B and B→A, path becomes [a, b], then "a" is found at 0 and the
                // error names "A → B → A".
                while (!name.isEmpty() && childOf.contains(name) && !done.contains(name)) {
                    const qsizetype at = path.indexOf(name);
                    if (at >= 0) {
                        QStringList cycle;
                        for (qsizetype i = at; i < path.size(); ++i)
                            cycle << spelled.value(path[i]);
                        cycle << spelled.value(name);
                        fail(QStringLiteral("区域的子区域（Child）循环引用：%1。").arg(cycle.join(QStringLiteral(" → "))));
                    }
                    path << name;
                    name = childOf.value(name);
                }
                for (const QString &n : path)
                    done.insert(n);
            }
        }
    }

    void warn(Template &t, const QString &message)
    {
        // The same message is recorded and logged only once per template.
        if (t.warnings.contains(message))
            return;
        t.warnings.append(message);
        qCWarning(lcTemplate).noquote() << QFileInfo(m_fileName).fileName() << message;
    }

    static bool hasScript(QString script)
    {
        // Case and whitespace are ignored, so "Begin\n  End." counts as no script.
        script = script.simplified().toLower();
        script.remove(QLatin1Char(' '));
        return !script.isEmpty() && script != QLatin1String("begin end.") &&
               script != QLatin1String("beginend.");
    }

    void readPropData(Template &t, const QString &hex)
    {
        const QByteArray bytes = fromHex(hex);
        // Either written out as text ...
        static const QRegularExpression re(QStringLiteral("DataSetName=\"([^\"]*)\""));
        const QString asText = QString::fromUtf8(bytes);
        for (auto it = re.globalMatch(asText); it.hasNext();)
            addDataset(t, QString(), it.next().captured(1));
        // ... or as a streamed property: the name, then a typed string.
        qsizetype at = 0;
        const QByteArray key("DataSetName");
        // After each occurrence of the key, the code reads a type byte and handles three layouts.
        // 0x06: a one-byte length and local 8-bit text. 0x14: a four-byte little-endian length and
        // UTF-8. 0x12: the same length counted in 16-bit little-endian units. Other type bytes are
        // passed over.
        while ((at = bytes.indexOf(key, at)) >= 0) {
            at += key.size();
            if (at >= bytes.size())
                break;
            const char type = bytes.at(at);
            if (type == 0x06 && at + 1 < bytes.size()) {
                const int len = quint8(bytes.at(at + 1));
                addDataset(t, QString(), QString::fromLocal8Bit(bytes.mid(at + 2, len)));
            } else if ((type == 0x12 || type == 0x14) && at + 5 <= bytes.size()) {
                // Little-endian: bytes 05 00 00 00 give 5. The top byte is widened to quint32
                // before the 24-bit shift, so it cannot overflow an int.
                const quint32 len = quint8(bytes.at(at + 1)) | quint8(bytes.at(at + 2)) << 8 |
                                    quint8(bytes.at(at + 3)) << 16 | quint32(quint8(bytes.at(at + 4))) << 24;
                if (type == 0x14) {
                    addDataset(t, QString(), QString::fromUtf8(bytes.mid(at + 5, qsizetype(len))));
                } else {
                    // mid stops at the end of the data when the length runs past it, and the loop
                    // drops an odd trailing byte.
                    const QByteArray raw = bytes.mid(at + 5, qsizetype(len) * 2);
                    QString s;
                    for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
                        s.append(QChar(quint16(quint8(raw[i]) | quint8(raw[i + 1]) << 8)));
                    addDataset(t, QString(), s);
                }
            }
        }
    }

    static void addDataset(Template &t, const QString &component, const QString &userName)
    {
        if (userName.isEmpty())
            return;
        // Names are deduplicated case-insensitively, keeping the first spelling. Aliases are keyed
        // by the lower-case component name, and a later alias for the same component replaces the
        // earlier one.
        if (!t.datasetNames.contains(userName, Qt::CaseInsensitive))
            t.datasetNames.append(userName);
        if (!component.isEmpty())
            t.datasetAliases.insert(component.toLower(), userName);
    }

    void readDatasets(Template &t)
    {
        while (next()) {
            const Attrs a = attrs();
            addDataset(t, a.value(QStringLiteral("DataSet")), a.value(QStringLiteral("DataSetName")));
            m_xml.skipCurrentElement();
        }
    }

    // Data components the designer kept in the template: their user names,
    // and the master-detail links between them.
    void readDataPage(Template &t)
    {
        while (next()) {
            const Attrs a = attrs();
            const QString component = a.value(QStringLiteral("Name"));
            QString user = a.value(QStringLiteral("UserName"));
            // A component without a UserName is known by its component name.
            if (user.isEmpty())
                user = component;
            addDataset(t, component, user);
            QString master = a.value(QStringLiteral("Master"));
            if (master.isEmpty())
                master = a.value(QStringLiteral("MasterSource"));
            QString fields = a.value(QStringLiteral("MasterFields"));
            if (fields.isEmpty())
                fields = a.value(QStringLiteral("MasterFields.Text"));
            if (!master.isEmpty() && !fields.trimmed().isEmpty() && !user.isEmpty())
                t.links.append({user, master, multiline(fields).replace(QLatin1Char('\n'), QLatin1Char(';'))});
            m_xml.skipCurrentElement();
        }
    }

    // The locale whose currency a "%m" format prints: the template's own
    // writing tells (Chinese, Cyrillic, Portuguese or Spanish letters).
    static QString guessLocale(const Template &t)
    {
        int han = 0, cyrillic = 0, portuguese = 0, spanish = 0, latin = 0;
        const auto look = [&](const QString &s) {
            for (QChar c : s) {
                const ushort u = c.unicode();
                if (u >= 0x4E00 && u <= 0x9FFF)
                    ++han;
                else if (u >= 0x0400 && u <= 0x04FF)
                    ++cyrillic;
                else if (QStringLiteral("ãõçÃÕÇ").contains(c))
                    ++portuguese;
                else if (QStringLiteral("ñÑ¿¡").contains(c))
                    ++spanish;
                else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
                    ++latin;
            }
        };
        for (const Page &p : t.pages) {
            for (const ReportObject &o : p.objects)
                look(o.text);
            for (const Band &b : p.bands)
                for (const ReportObject &o : b.objects)
                    look(o.text);
        }
        // Any Han character decides zh_CN. Otherwise Cyrillic wins ties against Portuguese and
        // Spanish, and Portuguese wins ties against Spanish. Text with no letters at all falls
        // back to zh_CN, and plain Latin letters give en_US.
        if (han > 0)
            return QStringLiteral("zh_CN");
        if (cyrillic == 0 && portuguese == 0 && spanish == 0)
            return latin > 0 ? QStringLiteral("en_US") : QStringLiteral("zh_CN");
        if (cyrillic >= portuguese && cyrillic >= spanish)
            return QStringLiteral("ru_RU");
        return portuguese >= spanish ? QStringLiteral("pt_BR") : QStringLiteral("es_ES");
    }

    void readVariables(Template &t)
    {
        while (next()) {
            const Attrs a = attrs();
            const QString name = a.value(QStringLiteral("Name"));
            // Names that are empty or start with a space are not kept as variables.
            if (!name.isEmpty() && !name.startsWith(QLatin1Char(' ')))
                t.variables.append({name, a.value(QStringLiteral("Value"))});
            m_xml.skipCurrentElement();
        }
    }

    QString userDataset(const Template &t, const Attrs &a) const
    {
        // An explicit DataSetName wins. Otherwise the component name is mapped through the aliases
        // read so far, and kept as written when there is none.
        QString name = a.value(QStringLiteral("DataSetName"));
        if (name.isEmpty()) {
            const QString component = a.value(QStringLiteral("DataSet"));
            name = t.datasetAliases.value(component.toLower(), component);
        }
        return name;
    }

    Page readPage(Template &t)
    {
        const Attrs a = attrs();
        Page p;
        p.name = a.value(QStringLiteral("Name"));
        // Counted across the whole file, before any of the page's children are read.
        if (++m_pages > kMaxTemplatePages)
            fail(QStringLiteral("报表页超过 %1 个。").arg(kMaxTemplatePages));
        p.paperWidth = number(a, QStringLiteral("PaperWidth"), 210);
        p.paperHeight = number(a, QStringLiteral("PaperHeight"), 297);
        p.leftMargin = bounded(a, QStringLiteral("LeftMargin"), 10, 0, kMaxPaperMm);
        p.rightMargin = bounded(a, QStringLiteral("RightMargin"), 10, 0, kMaxPaperMm);
        p.topMargin = bounded(a, QStringLiteral("TopMargin"), 10, 0, kMaxPaperMm);
        p.bottomMargin = bounded(a, QStringLiteral("BottomMargin"), 10, 0, kMaxPaperMm);
        p.landscape = a.value(QStringLiteral("Orientation")) == QLatin1String("poLandscape");
        p.endlessHeight = flag(a, QStringLiteral("EndlessHeight"), false);
        p.columns = integer(a, QStringLiteral("Columns"), 0, 0, kMaxColumns);
        p.columnWidth = bounded(a, QStringLiteral("ColumnWidth"), 0, 0, kMaxPaperMm);
        if (a.contains(QStringLiteral("BackPicture.PropData")))
            p.backPicture = pictureFromBytes(fromHex(a.value(QStringLiteral("BackPicture.PropData"))));
        // Paper size is checked after the margins are clamped. With 210 mm paper, margins of 10
        // and 10 pass, while 105 and 105 fail because the width must exceed their sum.
        if (p.paperWidth > kMaxPaperMm || p.paperHeight > kMaxPaperMm ||
            p.paperWidth <= p.leftMargin + p.rightMargin || p.paperHeight <= p.topMargin + p.bottomMargin)
            fail(QStringLiteral("报表页 %1 的纸张尺寸或页边距不正确。").arg(p.name));

        while (next()) {
            const QString type = m_xml.name().toString();
            if (bandKinds().contains(type)) {
                p.bands.append(readBand(t, type));
            } else if (objectKinds().contains(type)) {
                p.objects.append(readObject(t, type));
            } else if (looksLikeBand(type)) {
                fail(QStringLiteral("不支持的区域类型 %1。").arg(type));
            } else {
                warn(t, QStringLiteral("不支持的对象类型 %1，已留空。").arg(type));
                m_xml.skipCurrentElement();
            }
        }
        return p;
    }

    Band readBand(Template &t, const QString &type)
    {
        if (++m_bands > kMaxBands)
            fail(QStringLiteral("区域超过 %1 个。").arg(kMaxBands));
        const Attrs a = attrs();
        Band b;
        b.kind = bandKinds().value(type);
        b.type = type;
        b.name = a.value(QStringLiteral("Name"));
        b.left = coordinate(a, QStringLiteral("Left"));
        b.top = coordinate(a, QStringLiteral("Top"));
        b.width = coordinate(a, QStringLiteral("Width"));
        b.height = coordinate(a, QStringLiteral("Height"));
        b.visible = flag(a, QStringLiteral("Visible"), true);
        b.dataSetName = userDataset(t, a);
        // Clamped to one above the limit, so an overlarge value reaches the check below and is
        // refused rather than quietly capped. The same is done for Columns.
        b.rowCount = integer(a, QStringLiteral("RowCount"), 0, 0, kMaxRowCount + 1);
        if (b.rowCount > kMaxRowCount)
            fail(QStringLiteral("区域 %1 的行数（RowCount=%2）超过 %3。")
                     .arg(b.name, a.value(QStringLiteral("RowCount")).trimmed())
                     .arg(kMaxRowCount));
        b.reprintOnNewPage = flag(a, QStringLiteral("ReprintOnNewPage"), false);
        b.printOnFirstPage = flag(a, QStringLiteral("PrintOnFirstPage"), true);
        b.printOnLastPage = flag(a, QStringLiteral("PrintOnLastPage"), true);
        b.startNewPage = flag(a, QStringLiteral("StartNewPage"), false);
        b.stretched = flag(a, QStringLiteral("Stretched"), false);
        b.child = a.value(QStringLiteral("Child"));
        b.condition = a.value(QStringLiteral("Condition"));
        b.filter = a.value(QStringLiteral("Filter"));
        b.columns = integer(a, QStringLiteral("Columns"), 0, 0, kMaxColumns + 1);
        if (b.columns > kMaxColumns)
            fail(QStringLiteral("区域 %1 的栏数（Columns=%2）超过 %3。")
                     .arg(b.name, a.value(QStringLiteral("Columns")).trimmed())
                     .arg(kMaxColumns));
        b.columnWidth = coordinate(a, QStringLiteral("ColumnWidth"), 0);
        b.columnGap = coordinate(a, QStringLiteral("ColumnGap"), 0);
        // A negative height is refused; zero is allowed.
        if (b.height < 0)
            fail(QStringLiteral("区域 %1 的高度不正确。").arg(b.name));

        while (next()) {
            const QString objType = m_xml.name().toString();
            // Any child that is not a band is read as an object; an unknown type becomes an empty
            // object with a warning.
            if (bandKinds().contains(objType) || looksLikeBand(objType))
                fail(QStringLiteral("区域 %1 中不能再包含区域 %2。").arg(b.name, objType));
            b.objects.append(readObject(t, objType));
        }
        return b;
    }

    ReportObject readObject(Template &t, const QString &type)
    {
        if (++m_objects > kMaxObjects)
            fail(QStringLiteral("对象超过 %1 个。").arg(kMaxObjects));
        const Attrs a = attrs();
        ReportObject o;
        o.type = type;
        o.kind = objectKinds().value(type, ObjectKind::Unknown);
        // Common attributes are read for every kind first, then the fields specific to the kind.
        readCommon(o, a);
        switch (o.kind) {
        case ObjectKind::Memo:
            readMemo(o, a);
            break;
        case ObjectKind::Line:
            o.diagonal = flag(a, QStringLiteral("Diagonal"), false);
            // A line's colour comes from Frame.Color, else Color, else black.
            o.frame.color = a.contains(QStringLiteral("Frame.Color"))
                                ? colour(a, QStringLiteral("Frame.Color"), true, Qt::black)
                                : colour(a, QStringLiteral("Color"), true, Qt::black);
            if (!o.frame.color.isValid())
                o.frame.color = Qt::black;
            break;
        case ObjectKind::Shape: {
            const QString shape = a.value(QStringLiteral("Shape"));
            o.shape = shape == QLatin1String("skRoundRectangle") ? ShapeKind::RoundRectangle
                      : shape == QLatin1String("skEllipse")      ? ShapeKind::Ellipse
                      : shape == QLatin1String("skDiamond")      ? ShapeKind::Diamond
                                                                 : ShapeKind::Rectangle;
            break;
        }
        case ObjectKind::Picture:
            if (a.contains(QStringLiteral("Picture.PropData")))
                o.image = pictureFromBytes(fromHex(a.value(QStringLiteral("Picture.PropData"))));
            o.dataField = a.value(QStringLiteral("DataField"));
            o.dataSet = userDataset(t, a);
            break;
        case ObjectKind::Barcode:
            // Barcodes reuse the memo reader for text, alignment and data binding. The bar type
            // defaults to bcCodeEAN13.
            readMemo(o, a);
            o.barType = a.value(QStringLiteral("BarType"), QStringLiteral("bcCodeEAN13"));
            o.expression = a.value(QStringLiteral("Expression"));
            o.showText = flag(a, QStringLiteral("ShowText"), true);
            break;
        case ObjectKind::Subreport:
            o.subPage = a.value(QStringLiteral("Page"));
            break;
        case ObjectKind::Unknown:
            warn(t, QStringLiteral("不支持的对象类型 %1，已留空。").arg(type));
            break;
        }
        // Memos map a component name to its user name here, while pictures already went through
        // userDataset.
        if (o.kind == ObjectKind::Memo && o.dataSet.size())
            o.dataSet = t.datasetAliases.value(o.dataSet.toLower(), o.dataSet);
        // Checked after the text is read and made multiline, so the limit counts characters after
        // line breaks are normalised.
        if (o.text.size() > kMaxTextLength)
            fail(QStringLiteral("对象 %1 的文字超过 %2 个字符。").arg(o.name).arg(kMaxTextLength));
        // Skips any children of the object element, keeping next() at the right depth.
        m_xml.skipCurrentElement();
        return o;
    }

    QXmlStreamReader m_xml;
    QString m_fileName;
    int m_pages = 0;
    int m_bands = 0;
    int m_objects = 0;
};

} // namespace

namespace {

// Counts the well-formed multi-byte UTF-8 sequences and the bytes that
// belong to none.
void utf8Census(const QByteArray &bytes, qsizetype *multiByte, qsizetype *invalid)
{
    *multiByte = 0;
    *invalid = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        quint32 cp = 0;
        // Bytes C0, C1 and F5 to FF never start a sequence. len stays 0 and the byte counts as
        // invalid.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        }
        // A sequence cut short by the end of the data is invalid.
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            ok = (p[i + k] & 0xC0) == 0x80;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (ok)
            ok = !(len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) && !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF));
        if (ok) {
            ++*multiByte;
            i += len;
        } else {
            ++*invalid;
            ++i;
        }
    }
}

QString declaredEncoding(const QByteArray &bytes)
{
    static const QRegularExpression re(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    // Reads the first 256 bytes as Latin-1 and removes the three UTF-8 byte-order-mark characters,
    // so a declaration after a BOM still matches at the start.
    const QString head = QString::fromLatin1(bytes.left(256)).remove(QChar(0xEF)).remove(QChar(0xBB)).remove(QChar(0xBF));
    const auto m = re.match(head);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

} // namespace

// UTF-8 unless the bytes say otherwise: a file that is valid UTF-8 is read
// as such whatever its declaration; otherwise the declared encoding; a file
// declared UTF-8 (or not at all) is still UTF-8 when its well-formed
// sequences outnumber the stray bytes (an odd byte from another code page
// in some attribute), and GB18030 when they do not (an old Chinese file).
QString decodeTemplate(const QByteArray &bytes, const QString &fileName, QString *warning)
{
    qsizetype multiByte = 0, invalid = 0;
    utf8Census(bytes, &multiByte, &invalid);
    // Data with no invalid bytes, including plain ASCII, is UTF-8 whatever it declares.
    if (invalid == 0)
        return QString::fromUtf8(bytes);
    QString encoding = declaredEncoding(bytes);
    if (encoding == QLatin1String("utf8"))
        encoding = QStringLiteral("utf-8");
    // These names are read as GB18030, which covers them.
    if (encoding == QLatin1String("gb2312") || encoding == QLatin1String("gbk") || encoding == QLatin1String("cp936"))
        encoding = QStringLiteral("gb18030");
    if (encoding.isEmpty() || encoding == QLatin1String("utf-8")) {
        // With no declaration or a UTF-8 one: 500 good sequences against 2 stray bytes read as
        // UTF-8 with a warning, while 3 against 40 read as GB18030.
        if (multiByte > invalid) {
            if (warning)
                *warning = QStringLiteral("文件中有 %1 个字节不是 UTF-8 编码，已按 UTF-8 读取。").arg(invalid);
            return QString::fromUtf8(bytes);
        }
        encoding = QStringLiteral("gb18030");
    }
    // A name that QStringDecoder does not know gives an invalid decoder and an error naming that
    // encoding.
    QStringDecoder decoder(encoding.toLatin1().constData());
    if (!decoder.isValid()) {
        if (encoding == QLatin1String("gb18030"))
            throw Error(templateError(fileName, QStringLiteral("文件不是 UTF-8 编码，且无法按 GB18030 读取。")));
        throw Error(templateError(fileName, QStringLiteral("不支持文件声明的编码 %1。").arg(encoding)));
    }
    return decoder.decode(bytes);
}

Template parseTemplate(const QByteArray &bytes, const QString &fileName)
{
    // loadTemplate reads one byte past the limit, so a file that is too big is caught here.
    if (bytes.size() > kMaxTemplateBytes)
        throw Error(templateError(fileName, QStringLiteral("文件超过 %1 MB。").arg(kMaxTemplateBytes / (1024 * 1024))));
    QString warning;
    QString xml = decodeTemplate(bytes, fileName, &warning);
    // A leading U+FEFF, if decoding kept one, is dropped before the XML reader sees the text.
    if (xml.startsWith(QChar(0xFEFF)))
        xml.remove(0, 1);
    // Text made only of whitespace counts as an empty file.
    if (xml.trimmed().isEmpty())
        throw Error(templateError(fileName, QStringLiteral("文件是空的。")));
    Parser parser(xml, fileName);
    Template t = parser.run();
    if (!warning.isEmpty())
        t.warnings.prepend(warning);
    return t;
}

Template loadTemplate(const QString &path)
{
    QFile file(path);
    // Checked before open, so a missing file gets its own message rather than the open error.
    if (!file.exists())
        throw Error(templateError(path, QStringLiteral("文件不存在。")));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(templateError(path, QStringLiteral("无法读取文件（%1）。").arg(file.errorString())));
    // Read one byte past the limit: enough to refuse a file that is too big.
    return parseTemplate(file.read(kMaxTemplateBytes + 1), path);
}

// Exposes the signature search used for template pictures, so image bytes from elsewhere are
// decoded the same way.
QImage decodePicture(const QByteArray &bytes) { return pictureFromBytes(bytes); }

} // namespace mz::report
