// Feeds the report engine mutated copies of real templates: the shipped
// ones, one that uses every feature the engine prints, and the files that
// once broke it. Each case must be laid out and painted, or refused with a
// message that names the file, never crash, trip a sanitizer or run away.
// The mutations are drawn from a fixed seed, so a failing case number is a
// reproduction: MZ_FUZZ_CASE=n runs case n alone.
#include "data/clock.h"
#include "data/error.h"
#include "printing/paint.h"
#include "printing/report.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <random>

using namespace mz::report;

namespace {

constexpr int kCases = 3000;
constexpr std::uint32_t kSeed = 20260316;
// Far beyond what the engine's limits allow a case; a case this slow is a
// runaway the limits missed.
constexpr qint64 kRunawayMs = 10000;
constexpr int kPaintedPages = 3;

struct Seed {
    QString path;
    QByteArray bytes;
    std::shared_ptr<const ReportData> rows; // bound to every dataset the template names
    QStringList datasets;
};

// Numbers that have broken arithmetic before: type limits, past them,
// NaN and infinity as text, and sizes no paper has.
const QStringList kNumbers = {
    "0", "-0", "-1", "1e-300", "0.0001", "255", "256", "32767", "65536", "2147483647", "2147483648",
    "-2147483648", "-2147483649", "4294967296", "9223372036854775807", "9223372036854775808",
    "-9223372036854775808", "1e18", "1e308", "-1e308", "1.7976931348623157e308", "NaN", "INF", "-INF",
    "99999999999999999999", "1,5", "-99999"};

// Expressions that have broken evaluation before, spliced into texts.
const QStringList kExpressions = {
    "-9223372036854775808 div -1", "-9223372036854775808 mod -1", "99999999999999999999 div 3", "1 div 0",
    "1 mod 0", "FormatFloat('%99999999999.99999999999f', 1)", "FormatFloat('%d', 1e308)",
    "COPY('abc', -99999999999, 99999999999)", "ROUND(1.5, 2147483648)", "Date + 1e300", "Date - 99999999999",
    "STRTOINT('99999999999999999999999')", "SUM(1, Nothing)", "TotalPages# div Page#", "IIF(1,2)"};

class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : m_random(seed) {}

    int below(int n) { return n <= 1 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(m_random)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T> const T &pick(const QList<T> &list) { return list[below(int(list.size()))]; }

    // One change to the template text; `what` says which, for the failure message.
    QString mutate(const QString &text, QString *what)
    {
        static const QRegularExpression attribute(QStringLiteral(" ([\\w.]+)=\"([^\"]*)\""));
        static const QRegularExpression number(QStringLiteral("(?<=\")-?\\d+(\\.\\d+)?(?=\")"));
        // Objects and bands, not the report and its pages.
        static const QRegularExpression element(QStringLiteral("<(Tfrx(?!Report\\b|ReportPage\\b)\\w+)\\b[^>]*?(/>|>.*?</\\1>)"),
                                                QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression band(QStringLiteral("<(Tfrx(?:\\w*Data|\\w*Header|\\w*Footer|\\w*Title|\\w*Summary|Child))\\b[^>]*Name=\"([^\"]*)\""));
        static const QRegularExpression expression(QStringLiteral("\\[[^\\[\\]]*\\]"));
        QString t = text;
        // Most changes keep the XML well-formed, so that most cases get
        // past the XML reader into the engine.
        static const int weights[] = {20, 15, 10, 8, 12, 12, 3, 5, 15}; // by case below, 100 in all
        int roll = below(100), kind = 0;
        while (roll >= weights[kind])
            roll -= weights[kind++];
        switch (kind) {
        case 0: { // a number replaced by a limit
            const auto m = any(number, t);
            if (!m.hasMatch())
                break;
            const QString value = pick(kNumbers);
            *what = QStringLiteral("number %1 -> %2").arg(m.captured(), value);
            return t.replace(m.capturedStart(), m.capturedLength(), value);
        }
        case 1: { // an attribute dropped, doubled or given a limit
            const auto m = any(attribute, t);
            if (!m.hasMatch())
                break;
            const int how = chance(15) ? 1 : chance(50) ? 0 : 2;
            static const QStringList hows = {QStringLiteral("drop"), QStringLiteral("double"), QStringLiteral("limit")};
            *what = hows[how] + QLatin1Char(' ') + m.captured(1);
            if (how == 0)
                return t.remove(m.capturedStart(), m.capturedLength());
            if (how == 1)
                return t.insert(m.capturedEnd(), m.captured());
            return t.replace(m.capturedStart(2), m.capturedLength(2), pick(kNumbers));
        }
        case 2: { // an object or band copied many times
            const auto m = any(element, t);
            if (!m.hasMatch() || m.capturedLength() > 20000)
                break;
            // Up to thousands of copies, a megabyte at most: the template
            // limits themselves are tried in the layout tests.
            const int copies = std::min(1 + below(chance(10) ? 3000 : 30), 1 + 1000000 / int(m.capturedLength()));
            *what = QStringLiteral("copy %1 x%2").arg(m.captured(1)).arg(copies);
            return t.insert(m.capturedEnd(), m.captured().repeated(copies));
        }
        case 3: { // a band made the child of another, cycles included
            QList<QRegularExpressionMatch> bands = all(band, t);
            if (bands.size() < 1)
                break;
            const auto from = pick(bands);
            const auto to = pick(bands);
            *what = QStringLiteral("child %1 -> %2").arg(from.captured(2), to.captured(2));
            return t.insert(from.capturedEnd(), QStringLiteral(" Child=\"%1\"").arg(to.captured(2)));
        }
        case 4: { // an expression nested deep
            const auto m = any(expression, t);
            if (!m.hasMatch())
                break;
            const int depth = chance(50) ? 200 + below(100) : 1 + below(20000);
            static const QList<QPair<QString, QString>> shapes = {
                {"(", ")"}, {"IIF(1,", ",0)"}, {"not ", ""}, {"-", ""}, {"1+", ""}, {"", "+1"}, {"COPY(", ",1,1)"}};
            const auto &[open, close] = pick(shapes);
            *what = QStringLiteral("nest '%1' x%2").arg(open + close).arg(depth);
            const QString inner = m.captured().mid(1, m.capturedLength() - 2);
            return t.replace(m.capturedStart(), m.capturedLength(),
                             '[' + open.repeated(depth) + inner + close.repeated(depth) + ']');
        }
        case 5: { // an expression replaced by one that broke arithmetic
            const auto m = any(expression, t);
            if (!m.hasMatch())
                break;
            QString e = pick(kExpressions);
            e.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
            *what = QStringLiteral("expression %1").arg(e);
            return t.replace(m.capturedStart(), m.capturedLength(), '[' + e + ']');
        }
        case 6: { // cut short
            const int at = below(int(t.size()));
            *what = QStringLiteral("truncate at %1").arg(at);
            t.truncate(at);
            return t;
        }
        case 7: { // elements nested deep where one opens
            const auto m = any(element, t);
            if (!m.hasMatch())
                break;
            const int depth = 100 * (1 + below(200));
            *what = QStringLiteral("nest <%1> x%2").arg(m.captured(1)).arg(depth);
            const QString open = QStringLiteral("<%1 Name=\"n\">").arg(m.captured(1));
            const QString close = QStringLiteral("</%1>").arg(m.captured(1));
            return t.insert(m.capturedStart(), open.repeated(depth) + (chance(70) ? close.repeated(depth) : QString()));
        }
        default:
            break;
        }
        // Bytes flipped, a stretch repeated or removed.
        QByteArray bytes = t.toUtf8();
        if (bytes.isEmpty())
            return t;
        const int at = below(int(bytes.size()));
        switch (below(3)) {
        case 0: {
            const int n = 1 + below(8);
            for (int i = 0; i < n; ++i) {
                const int b = below(int(bytes.size()));
                bytes[b] = char(bytes[b] ^ (1 << below(8)));
            }
            *what = QStringLiteral("flip %1").arg(n);
            break;
        }
        case 1: {
            const int length = 1 + below(std::min(400, int(bytes.size()) - at));
            bytes.insert(at, bytes.mid(at, length).repeated(1 + below(50)));
            *what = QStringLiteral("repeat %1 at %2").arg(length).arg(at);
            break;
        }
        default:
            bytes.remove(at, 1 + below(std::min(400, int(bytes.size()) - at)));
            *what = QStringLiteral("remove at %1").arg(at);
            break;
        }
        // Flipped bytes may not be UTF-8 any more: the parser then tries GB18030.
        m_raw = bytes;
        return QString();
    }

    // Set when the last change left bytes rather than text.
    QByteArray takeRaw() { return std::exchange(m_raw, QByteArray()); }

private:
    static QList<QRegularExpressionMatch> all(const QRegularExpression &re, const QString &text)
    {
        QList<QRegularExpressionMatch> result;
        for (auto it = re.globalMatch(text); it.hasNext();)
            result << it.next();
        return result;
    }

    QRegularExpressionMatch any(const QRegularExpression &re, const QString &text)
    {
        const auto matches = all(re, text);
        return matches.isEmpty() ? QRegularExpressionMatch() : matches[below(int(matches.size()))];
    }

    std::mt19937 m_random;
    QByteArray m_raw;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The rows a template is tried with: its sample beside it, if any.
std::shared_ptr<const ReportData> sampleRows(const QString &templatePath)
{
    const QFileInfo info(templatePath);
    for (const QString &name : {info.completeBaseName() + QStringLiteral("-sample.csv"),
                                info.completeBaseName() + QStringLiteral(".csv")}) {
        const QString csv = info.dir().filePath(name);
        if (QFile::exists(csv))
            return ReportData::fromCsv(csv);
    }
    return nullptr;
}

} // namespace

class TestReportFuzz : public QObject {
    Q_OBJECT

private slots:
    void init() { mz::Clock::set(QDateTime(QDate(2026, 3, 15), QTime(10, 30, 0))); }
    void cleanup() { mz::Clock::reset(); }

    void mutatedTemplatesPrintOrAreRefused();

private:
    QTemporaryDir m_dir;
};

void TestReportFuzz::mutatedTemplatesPrintOrAreRefused()
{
    // Mutated templates warn about what they lack at every turn.
    QLoggingCategory::setFilterRules(QStringLiteral("mz.report.*.warning=false"));

    QList<Seed> seeds;
    qsizetype printable = 0; // the seeds before the files that once broke the engine
    for (const QString &folder : {QStringLiteral(MZ_TEMPLATES_DIR), QStringLiteral(MZ_FUZZ_DIR), QStringLiteral(MZ_TEST_DATA_DIR)}) {
        if (folder == QLatin1String(MZ_TEST_DATA_DIR))
            printable = seeds.size();
        const QDir dir(folder);
        for (const QString &file : dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name)) {
            Seed seed;
            seed.path = dir.filePath(file);
            seed.bytes = readAll(seed.path);
            QVERIFY2(!seed.bytes.isEmpty(), qPrintable(seed.path));
            seed.rows = sampleRows(seed.path);
            try {
                seed.datasets = parseTemplate(seed.bytes, seed.path).datasetNames;
            } catch (const mz::Error &) {
            }
            seeds << seed;
        }
    }
    // The shipped templates, the feature template and the old faults.
    QVERIFY(printable >= 3 && seeds.size() > printable);

    int printed = 0;
    int refused = 0;
    qint64 slowest = 0;
    QString slowestLabel;
    // MZ_FUZZ_CASE=n runs that case alone.
    bool single = false;
    const int only = qEnvironmentVariableIntValue("MZ_FUZZ_CASE", &single);
    for (int n = single ? only : 0; n < (single ? only + 1 : kCases); ++n) {
        Mutator mutate(kSeed + std::uint32_t(n) * 7919u);
        // The templates that print something real get most of the cases.
        const Seed &seed = mutate.chance(80) ? seeds[mutate.below(int(printable))] : mutate.pick(seeds);
        QString text = QString::fromUtf8(seed.bytes);
        QByteArray bytes;
        QStringList changes;
        for (int rounds = 1 + mutate.below(3); rounds > 0; --rounds) {
            QString what;
            const QString changed = mutate.mutate(bytes.isEmpty() ? text : QString::fromUtf8(bytes), &what);
            bytes = mutate.takeRaw();
            if (bytes.isEmpty())
                text = changed;
            changes << what;
        }
        if (bytes.isEmpty())
            bytes = text.toUtf8();

        const QString name = QStringLiteral("case%1.fr3").arg(n);
        const QString label = QStringLiteral("case %1 (%2: %3)").arg(n).arg(QFileInfo(seed.path).fileName(), changes.join(QStringLiteral("; ")));
        QElapsedTimer timer;
        timer.start();
        try {
            Report report(parseTemplate(bytes, name));
            if (seed.rows)
                for (const QString &dataset : seed.datasets)
                    report.setDataset(dataset, seed.rows);
            const Layout layout = report.layout();
            // Painted small: the painting code is what is tried, not the pixels.
            for (size_t i = 0; i < std::min(layout.pages.size(), size_t(kPaintedPages)); ++i) {
                const LaidPage &page = layout.pages[i];
                QImage image((page.size / 4).toSize().expandedTo(QSize(1, 1)).boundedTo(QSize(2000, 2000)),
                             QImage::Format_RGB32);
                image.fill(Qt::white);
                QPainter painter(&image);
                beginPageTransform(painter, 24);
                paintPage(painter, page);
            }
            // Every so often the whole way to a PDF file, character maps included.
            if (n % 50 == 0 && !layout.pages.empty() && layout.pages.size() <= 20)
                writePdf(layout, m_dir.filePath(QStringLiteral("case.pdf")));
            ++printed;
        } catch (const mz::Error &e) {
            const bool named = e.message().contains(QStringLiteral("“%1”").arg(name)) ||
                               e.message().contains(QStringLiteral("case.pdf"));
            QVERIFY2(named, qPrintable(label + QStringLiteral(": ") + e.message()));
            ++refused;
        }
        const qint64 elapsed = timer.elapsed();
        if (elapsed > slowest) {
            slowest = elapsed;
            slowestLabel = label;
        }
        QVERIFY2(elapsed < kRunawayMs, qPrintable(label + QStringLiteral(" took %1 ms").arg(elapsed)));
    }
    qInfo("%d cases: %d printed, %d refused; slowest %lld ms: %s", printed + refused, printed, refused, slowest,
          qPrintable(slowestLabel));
    if (single)
        return;
    // The mutations must leave many templates printable, or they test
    // nothing past the first check.
    QVERIFY(printed > kCases / 4);
    QVERIFY(refused > 0);
}

QTEST_MAIN(TestReportFuzz)
#include "tst_reportfuzz.moc"
