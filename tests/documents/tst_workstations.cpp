#include "data/database.h"
#include "data/error.h"
#include "data/sql.h"
#include "documents/lines.h"
#include "documents/lookup.h"
#include "documents/numbering.h"
#include "documents/posting.h"
#include "docfixture.h"
#include "session/workstation.h"
#include "support/testdb.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <cstdio>

using namespace mz;
using namespace mz::documents;

namespace {

constexpr int kCopies = 8;
constexpr int kDocuments = 100;
const Kind kKinds[] = {Kind::Purchase, Kind::Scrap, Kind::PurchaseReturn, Kind::Transfer};

// One copy of the program: posts its documents, each with two lines on
// materials every copy uses, marked with the copy's tag.
int runCopy(const QString &path, const QString &tag)
{
    try {
        Db::open(path);
        const QString owner = workstation::id();
        std::printf("%s\n", qPrintable(owner));
        std::fflush(stdout);
        for (int i = 0; i < kDocuments; ++i) {
            const Kind kind = kKinds[i % 4];
            const QString shown = numbering::assign(*info(kind).series);
            for (const char *code : {"A", "B"}) {
                Material m = *materialForLine(QString::fromLatin1(code), true);
                m.remark = tag;
                LineInput in;
                in.number = shown;
                in.warehouse = QStringLiteral("一号库");
                in.partner = kind == Kind::Transfer ? QStringLiteral("二号库") : QStringLiteral("甲");
                in.quantity = 1 + i % 3;
                in.price = 2;
                addLine(kind, m, in, owner);
            }
            HeaderInput h;
            h.number = shown;
            h.date = QStringLiteral("2026-03-15");
            h.partner = kind == Kind::Transfer ? QStringLiteral("二号库") : QStringLiteral("甲");
            h.warehouse = QStringLiteral("一号库");
            post(kind, h, owner);
        }
        Db::close();
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

} // namespace

class TestWorkstations : public QObject {
    Q_OBJECT
private slots:
    void eightCopiesPostAtOnce();
};

void TestWorkstations::eightCopiesPostAtOnce()
{
    test::TestDatabase db;
    test::addMaterial("A", "铝板", 1000, 2, 5);
    test::addMaterial("B", "灯管", 500, 3, 8);
    QList<QProcess *> copies;
    for (int c = 0; c < kCopies; ++c) {
        auto *p = new QProcess(this);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--copy"), db.path(), QStringLiteral("copy%1").arg(c)});
        copies << p;
    }
    QSet<QString> owners;
    for (QProcess *p : copies) {
        QVERIFY(p->waitForFinished(600000));
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        owners.insert(QString::fromUtf8(p->readAllStandardOutput()).trimmed());
    }
    QCOMPARE(owners.size(), kCopies); // every copy its own name

    int headers = 0;
    for (Kind kind : kKinds) {
        const KindInfo &k = info(kind);
        headers += test::countOf("select count(*) from " + k.header);
        QCOMPARE(test::countOf("select count(distinct 单据编号) from " + k.header),
                 test::countOf("select count(*) from " + k.header));
        // Every document has its two lines, both from the copy that posted it.
        QCOMPARE(test::countOf("select count(*) from (select 单据编号 from " + k.detail
                               + " group by 单据编号 having count(*) <> 2 or count(distinct 备注) <> 1) x"),
                 0);
        QCOMPARE(test::countOf("select count(*) from " + k.detail + " d where not exists (select 1 from "
                               + k.header + " h where h.单据编号 = d.单据编号)"),
                 0);
        QCOMPARE(test::countOf("select count(*) from " + k.lines), 0);
    }
    QCOMPARE(headers, kCopies * kDocuments);
    for (const char *code : {"A", "B"}) {
        const double start = QString::fromLatin1(code) == QLatin1String("A") ? 1000 : 500;
        const double logged = Sql("select sum(变动数量) from stocklog where 编号 = :c")
                                  .bind("c", QString::fromLatin1(code))
                                  .scalar()
                                  .toDouble();
        QCOMPARE(test::stockOf(QString::fromLatin1(code)), start + logged);
        const double posted =
            Sql("select coalesce((select sum(数量) from purD where 编号 = :c), 0)"
                " - coalesce((select sum(数量) from purthD where 编号 = :c), 0)"
                " - coalesce((select sum(数量) from badD where 编号 = :c), 0)")
                .bind("c", QString::fromLatin1(code))
                .scalar()
                .toDouble();
        QCOMPARE(logged, posted);
    }
}

int main(int argc, char **argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--copy") {
        QCoreApplication app(argc, argv);
        return runCopy(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestWorkstations t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_workstations.moc"
