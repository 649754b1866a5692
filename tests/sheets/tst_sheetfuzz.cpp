// Feeds the spreadsheet readers mutated copies of real workbooks: each
// case must end in rows or a refusal the user can read, never a crash, a
// sanitizer report or a run of more than a few seconds. The mutations are
// drawn from a fixed seed, so a failing case number is a reproduction.

#include "data/database.h"
#include "data/sql.h"
#include "sheets/export.h"
#include "sheets/import.h"
#include "sheets/reader.h"
#include "sheets/writer.h"
#include "support/testdb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <zip.h>

#include <memory>
#include <random>

using namespace mz;
using namespace mz::sheets;

namespace {

constexpr int kXlsxCases = 2000;
constexpr int kXlsCases = 400;
constexpr qint64 kCaseLimitMs = 5000;
constexpr std::uint32_t kSeed = 20260315;

struct Part {
    QString name;
    QByteArray data;
};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QList<Part> unzip(const QString &path)
{
    QList<Part> parts;
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return parts;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_file_t *file = nullptr;
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &stat) != 0 || !(file = zip_fopen_index(zip, zip_uint64_t(i), 0)))
            continue;
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        const zip_int64_t n = zip_fread(file, data.data(), stat.size);
        zip_fclose(file);
        if (n == zip_int64_t(stat.size))
            parts << Part{QString::fromUtf8(stat.name), data};
    }
    zip_discard(zip);
    return parts;
}

bool zipParts(const QString &path, const QList<Part> &parts)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const Part &part : parts) {
        zip_source_t *source = zip_source_buffer(zip, part.data.constData(), zip_uint64_t(part.data.size()), 0);
        if (!source || zip_file_add(zip, part.name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

// Values that have broken readers before: limits of the integer types,
// Excel's own limits and one past them, numbers no column can hold.
const QList<QByteArray> kNumbers = {
    "0", "-1", "-0", "1048576", "1048577", "16384", "16385", "65535", "65536", "2147483647",
    "2147483648", "-2147483648", "-2147483649", "4294967296", "9223372036854775808",
    "99999999999999999999999", "1e308", "1e309", "-1e309", "nan", "inf", "-inf", "1.5", "XFD1048576",
    "AAAA1", "A0", "ZZZZZZZ99999999"};

class Mutator {
public:
    explicit Mutator(std::uint32_t seed) : m_random(seed) {}

    int below(int n) { return n <= 1 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(m_random)); }
    bool chance(int percent) { return below(100) < percent; }

    // One change to a file's bytes; `what` says which, for the failure message.
    QByteArray bytes(QByteArray data, QString *what)
    {
        if (data.isEmpty())
            return data;
        switch (below(6)) {
        case 0: { // a few bytes flipped
            const int n = 1 + below(8);
            for (int i = 0; i < n; ++i) {
                const int at = below(int(data.size()));
                data[at] = char(data[at] ^ (1 << below(8)));
            }
            *what = QStringLiteral("flip %1").arg(n);
            break;
        }
        case 1: // cut short
            data.truncate(below(int(data.size())));
            *what = QStringLiteral("truncate");
            break;
        case 2: { // a little-endian number overwritten with a limit
            static const quint32 limits[] = {0, 1, 0x7f, 0x80, 0xff, 0x7fff, 0x8000, 0xffff, 0x10000,
                                             0x7fffffff, 0x80000000, 0xffffffff, 0xfffffffe};
            const quint32 value = limits[below(int(std::size(limits)))];
            const int width = chance(50) ? 2 : 4;
            const int at = below(int(data.size()));
            for (int i = 0; i < width && at + i < data.size(); ++i)
                data[at + i] = char((value >> (8 * i)) & 0xff);
            *what = QStringLiteral("number %1 at %2").arg(value).arg(at);
            break;
        }
        case 3: { // a stretch repeated
            const int at = below(int(data.size()));
            const int length = 1 + below(std::min(512, int(data.size()) - at));
            data.insert(at, data.mid(at, length).repeated(1 + below(4)));
            *what = QStringLiteral("repeat %1 at %2").arg(length).arg(at);
            break;
        }
        case 4: { // a stretch removed
            const int at = below(int(data.size()));
            data.remove(at, 1 + below(std::min(512, int(data.size()) - at)));
            *what = QStringLiteral("remove at %1").arg(at);
            break;
        }
        default: { // a stretch zeroed or filled with 0xff
            const int at = below(int(data.size()));
            const int length = 1 + below(std::min(64, int(data.size()) - at));
            data.replace(at, length, QByteArray(length, chance(50) ? '\0' : '\xff'));
            *what = QStringLiteral("fill %1 at %2").arg(length).arg(at);
            break;
        }
        }
        return data;
    }

    // One change to an XML part, made where its structure is.
    QByteArray xml(QByteArray data, QString *what)
    {
        static const QRegularExpression attribute(QStringLiteral(" [\\w:]+=\"[^\"]*\""));
        static const QRegularExpression number(QStringLiteral("[A-Z]*\\d+(\\.\\d+)?"));
        static const QRegularExpression element(QStringLiteral("<(\\w+)[^>]*>"));
        const QString text = QString::fromUtf8(data);
        switch (below(6)) {
        case 0: { // an attribute dropped or doubled
            const auto matches = allOf(attribute, text);
            if (matches.isEmpty())
                break;
            const QRegularExpressionMatch m = matches[below(int(matches.size()))];
            QString changed = text;
            if (chance(50)) {
                changed.remove(m.capturedStart(), m.capturedLength());
                *what = QStringLiteral("drop%1").arg(m.captured());
            } else {
                changed.insert(m.capturedEnd(), m.captured());
                *what = QStringLiteral("double%1").arg(m.captured());
            }
            return changed.toUtf8();
        }
        case 1: { // a number or cell reference replaced by a limit
            const auto matches = allOf(number, text);
            if (matches.isEmpty())
                break;
            const QRegularExpressionMatch m = matches[below(int(matches.size()))];
            const QByteArray value = kNumbers[below(int(kNumbers.size()))];
            QString changed = text;
            changed.replace(m.capturedStart(), m.capturedLength(), QString::fromLatin1(value));
            *what = QStringLiteral("%1 -> %2").arg(m.captured(), QString::fromLatin1(value));
            return changed.toUtf8();
        }
        case 2: { // deep nesting where an element opens
            const auto matches = allOf(element, text);
            if (matches.isEmpty())
                break;
            const QRegularExpressionMatch m = matches[below(int(matches.size()))];
            const int depth = 1000 * (1 + below(20));
            const QString open = QStringLiteral("<%1>").arg(m.captured(1));
            QString changed = text;
            changed.insert(m.capturedEnd(), open.repeated(depth) + (chance(50) ? QStringLiteral("</%1>").arg(m.captured(1)).repeated(depth) : QString()));
            *what = QStringLiteral("nest %1 x%2").arg(m.captured(1)).arg(depth);
            return changed.toUtf8();
        }
        case 3: { // an element and what follows it repeated many times
            const auto matches = allOf(element, text);
            if (matches.isEmpty())
                break;
            const QRegularExpressionMatch m = matches[below(int(matches.size()))];
            const int length = std::min(400, int(text.size() - m.capturedStart()));
            QString changed = text;
            changed.insert(m.capturedStart(), text.mid(m.capturedStart(), length).repeated(50 + below(2000)));
            *what = QStringLiteral("repeat <%1>").arg(m.captured(1));
            return changed.toUtf8();
        }
        default:
            break;
        }
        return bytes(data, what);
    }

private:
    static QList<QRegularExpressionMatch> allOf(const QRegularExpression &re, const QString &text)
    {
        QList<QRegularExpressionMatch> result;
        auto it = re.globalMatch(text);
        while (it.hasNext())
            result << it.next();
        return result;
    }

    std::mt19937 m_random;
};

struct Seed {
    QString source; // a file, read once
    QString sheet;  // the sheet the import reads; the case's file is named after it
    QString suffix;
};

} // namespace

class TestSheetFuzz : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        // Thousands of small imports: what is under test is the reading,
        // not the disk's flush after each one.
        Db::run(test::onPostgres() ? QStringLiteral("set synchronous_commit = off")
                                   : QStringLiteral("pragma synchronous = off"));
    }
    void cleanup() { m_db.reset(); }

    void mutatedWorkbooksAreReadOrRefused_data();
    void mutatedWorkbooksAreReadOrRefused();

private:
    QList<Seed> xlsxSeeds();
    std::unique_ptr<test::TestDatabase> m_db;
};

QList<Seed> TestSheetFuzz::xlsxSeeds()
{
    // A material list as the program exports it (shared strings), the same
    // rows stored inline as other writers do, the shipped import workbook
    // and a file with NaN and infinity in its cells.
    const QString folder = m_db->folder();
    const CellRows template_ = materialTemplateCells();
    CellRows list{QVariantList{QVariant(), QVariant(), QStringLiteral("材料资料")}};
    list << template_;
    for (int i = 0; i < 20; ++i) {
        QVariantList row = template_.last();
        row[0] = QStringLiteral("M%1").arg(i);
        row[3] = i * 1.5;
        list << row;
    }
    const QString exported = QDir(folder).filePath(QStringLiteral("seed-export.xlsx"));
    writeWorkbook(exported, QStringLiteral("材料"), list);
    const QString inlined = QDir(folder).filePath(QStringLiteral("seed-inline.xlsx"));
    WriteOptions options;
    options.inlineStrings = true;
    writeWorkbook(inlined, QStringLiteral("材料"), list, options);
    return {
        {exported, QStringLiteral("材料"), QStringLiteral(".xlsx")},
        {inlined, QStringLiteral("材料"), QStringLiteral(".xlsx")},
        {QStringLiteral(MZ_TEMPLATES_DIR "/材料格式模板.xlsx"), QStringLiteral("材料格式模板"), QStringLiteral(".xlsx")},
        {QStringLiteral(MZ_TEST_DATA_DIR "/nan_cells.xlsx"), QStringLiteral("nan"), QStringLiteral(".xlsx")},
    };
}

void TestSheetFuzz::mutatedWorkbooksAreReadOrRefused_data()
{
    QTest::addColumn<bool>("xls");
    QTest::addColumn<int>("cases");
    QTest::newRow(".xlsx") << false << kXlsxCases;
    // Each .xls case starts the reading process, so fewer of them.
    QTest::newRow(".xls") << true << kXlsCases;
}

void TestSheetFuzz::mutatedWorkbooksAreReadOrRefused()
{
    QFETCH(bool, xls);
    QFETCH(int, cases);

    const QList<Seed> seeds =
        xls ? QList<Seed>{{QStringLiteral(MZ_TEST_DATA_DIR "/材料.xls"), QStringLiteral("材料"), QStringLiteral(".xls")},
                          {QStringLiteral(MZ_TEST_DATA_DIR "/freexl_iconv.xls"), QStringLiteral("材料"), QStringLiteral(".xls")}}
            : xlsxSeeds();
    QList<QByteArray> seedBytes;
    QList<QList<Part>> seedParts;
    for (const Seed &seed : seeds) {
        seedBytes << readAll(seed.source);
        QVERIFY2(!seedBytes.last().isEmpty(), qPrintable(seed.source));
        seedParts << (xls ? QList<Part>() : unzip(seed.source));
    }

    int read = 0;
    int refused = 0;
    qint64 slowest = 0;
    for (int n = 0; n < cases; ++n) {
        Mutator mutate(kSeed + std::uint32_t(n) * 7919u + (xls ? 1u : 0u));
        // The last seed is a file that once broke a reader: a quarter of the cases.
        const int which = mutate.chance(25) ? int(seeds.size()) - 1 : mutate.below(int(seeds.size()) - 1);
        const Seed &seed = seeds[which];
        const QString path = QDir(m_db->folder()).filePath(seed.sheet + seed.suffix);
        QString what;
        if (xls || seedParts[which].isEmpty() || mutate.chance(10)) {
            QByteArray bytes = seedBytes[which];
            for (int rounds = 1 + mutate.below(3); rounds > 0; --rounds)
                bytes = mutate.bytes(bytes, &what);
            QVERIFY(writeAll(path, bytes));
        } else {
            // Mostly the worksheet, where the cells are.
            QList<Part> parts = seedParts[which];
            qsizetype target = mutate.below(int(parts.size()));
            for (qsizetype i = 0; i < parts.size() && mutate.chance(60); ++i) {
                if (parts[i].name.contains(QLatin1String("worksheets/")))
                    target = i;
            }
            parts[target].data = mutate.xml(parts[target].data, &what);
            what = parts[target].name + QLatin1Char(' ') + what;
            QVERIFY(zipParts(path, parts));
        }

        const QString label = QStringLiteral("case %1 (%2 %3)").arg(n).arg(QFileInfo(seed.source).fileName(), what);
        QElapsedTimer timer;
        timer.start();
        try {
            if (importFile(ImportKind::Materials, path).added > 0)
                Sql("delete from goods").exec();
            ++read;
        } catch (const ImportError &e) {
            QVERIFY2(e.message().startsWith(kImportFailed), qPrintable(label + QLatin1Char(' ') + e.message()));
            ++refused;
        }
        if (!xls) {
            try {
                sheetNames(path);
            } catch (const SheetError &) {
            }
        }
        const qint64 elapsed = timer.elapsed();
        slowest = std::max(slowest, elapsed);
        QVERIFY2(elapsed < kCaseLimitMs, qPrintable(label + QStringLiteral(" took %1 ms").arg(elapsed)));
    }
    qInfo("%d cases: %d imported, %d refused; slowest %lld ms", cases, read, refused, slowest);
    // The mutations must leave some files readable, or they test nothing
    // past the first check.
    QVERIFY(read > 0);
    QVERIFY(refused > 0);
}

QTEST_MAIN(TestSheetFuzz)
#include "tst_sheetfuzz.moc"
