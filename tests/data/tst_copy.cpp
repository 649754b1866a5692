#include "support/sqlitefile.h"
#include "data/clock.h"
#include "data/server.h"
#include "data/copy.h"
#include "data/database.h"
#include "data/error.h"
#include "data/migrations.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "documents/docfixture.h"
#include "documents/lines.h"
#include "documents/lookup.h"
#include "documents/numbering.h"
#include "documents/posting.h"
#include "session/session.h"
#include "session/workstation.h"
#include "support/testdb.h"
#include "workorders/expenses.h"
#include "workorders/workorder.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace mz;
using namespace mz::documents;

namespace {

const QString kHere = QStringLiteral("pc#1");

struct Run {
    int exitCode;
    QString out;
    QString err;
};

Run runProgram(const QStringList &arguments)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("MZ_DATABASE"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MOZHOU_BIN), arguments);
    if (!p.waitForFinished(300000))
        return {-1, {}, QStringLiteral("timed out")};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QByteArray picture()
{
    QImage image(64, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(8, 8, 48, 24, QColor(200, 30, 30));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

Material material(const QString &code)
{
    return *materialForLine(code, true);
}

void addLines(Kind kind, const QString &number, const QList<QPair<QString, double>> &lines, double price)
{
    for (const auto &[code, quantity] : lines) {
        LineInput in;
        in.number = number;
        in.warehouse = QStringLiteral("一号库");
        in.partner = kind == Kind::Transfer ? QStringLiteral("二号库") : QStringLiteral("甲供应商");
        in.quantity = quantity;
        in.price = price;
        addLine(kind, material(code), in, kHere);
    }
}

QString postDocument(Kind kind, const QList<QPair<QString, double>> &lines, double price,
                     const QString &workOrder)
{
    const QString shown = numbering::assign(*info(kind).series);
    addLines(kind, shown, lines, price);
    HeaderInput h;
    h.number = shown;
    h.operatorId = QStringLiteral("01");
    h.date = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    h.warehouse = QStringLiteral("一号库");
    h.partner = kind == Kind::Transfer ? QStringLiteral("二号库")
                : kind == Kind::Issue  ? workOrder
                                       : QStringLiteral("甲供应商");
    h.customer = QStringLiteral("深圳市墨舟广告有限公司");
    h.orderTaker = QStringLiteral("张三");
    return post(kind, h, kHere).number;
}

QString workOrder(const QString &customer, double amount, double deposit, const QByteArray &image)
{
    const qint64 id = workorder::startOrder(Clock::today());
    workorder::Values v = {{QStringLiteral("客户名称"), customer},
                           {QStringLiteral("客户电话"), QStringLiteral("0755-1234567")},
                           {QStringLiteral("项目名称1"), QStringLiteral("门头招牌 AB-001")},
                           {QStringLiteral("数量1"), 2},
                           {QStringLiteral("单价1"), amount / 2},
                           {QStringLiteral("金额1"), amount},
                           {QStringLiteral("制作金额"), amount},
                           {QStringLiteral("定金"), deposit},
                           {QStringLiteral("欠款"), amount - deposit},
                           {QStringLiteral("接单比例"), 5.5},
                           {QStringLiteral("备注"), QStringLiteral("加急，周五前安装")}};
    if (!image.isEmpty())
        v << qMakePair(QStringLiteral("附图"), QVariant(image));
    workorder::saveOrder(id, v);
    return workorder::confirm(id);
}

void receipt(const QString &number, double received)
{
    const auto order = workorder::findOrder(number);
    QVERIFY(order);
    QCOMPARE(workorder::saveReceipt(number, order->version, received, QString()),
             workorder::ReceiptResult::Saved);
}

void expense(const QString &item, double amount, const QString &note)
{
    const qint64 id = expenses::addLine();
    expenses::setValue(id, QStringLiteral("日期"), QStringLiteral("2026-03-15"));
    expenses::setValue(id, QStringLiteral("支出项目"), item);
    expenses::setValue(id, QStringLiteral("支出金额"), amount);
    expenses::setValue(id, QStringLiteral("备注"), note);
}

// A small shop, written by the program's own logic: materials, parties,
// an operator, three work orders (one with a picture) with receipts, a
// posted document of every kind, expenses.
void buildShop(const QString &file, const QByteArray &image)
{
    Db::open(file);
    migrate();
    test::addMaterial("A", "铝塑板（3mm）", 100, 2.35, 5.8, "6901234567892", "LSB");
    test::addMaterial("B", "LED灯管", 50, 3.1, 8.25);
    test::addMaterial("C", "亚克力板", 20, 12.4, 30);
    {
        // Enough materials that the largest table goes over in several
        // batches of rows.
        Transaction t;
        for (int i = 1; i <= 1234; ++i)
            test::addMaterial(QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0')),
                              QStringLiteral("材料%1号").arg(i), i % 17, 0.01 * i, 0.013 * i);
        t.commit();
    }
    for (const auto &[code, name] : QList<QPair<QString, QString>>{
             {"K001", "深圳市墨舟广告有限公司"}, {"K002", "李记茶餐厅"}, {"K003", "Mary's Café"}}) {
        Sql("insert into cust (编号, 名称, 电话, 地址) values (:bh, :mc, '13800000000', '深圳市南山区')")
            .bind("bh", code)
            .bind("mc", name)
            .exec();
    }
    Sql("insert into gys (编号, 名称) values ('G01', '甲供应商')").exec();
    Sql("insert into whouse (仓库编号, 仓库名称) values ('1', '一号库'), ('2', '二号库')").exec();
    Sql("insert into staff (编号, 姓名, 接单比例, 制作比例) values ('01', '张三', 5.5, 3)").exec();
    Sql("insert into usertable (工号, 姓名, 密码, 业务管理, 系统设置) values ('01', '王小明', 'x', :t, :f)")
        .bind("t", true)
        .bind("f", false)
        .exec();
    Sql("update SysSet set 公司名称 = '墨舟广告招牌制作'").exec();

    const QString first = workOrder(QStringLiteral("深圳市墨舟广告有限公司"), 1280.5, 300, image);
    const QString second = workOrder(QStringLiteral("李记茶餐厅"), 666.6, 0, {});
    workOrder(QStringLiteral("Mary's Café"), 99.9, 50, {});
    receipt(first, 500);
    receipt(second, 666.6);

    postDocument(Kind::Purchase, {{"A", 10}, {"B", 4.5}, {"C", 2}}, 2.35, {});
    postDocument(Kind::PurchaseReturn, {{"B", 1}}, 3.1, {});
    const QString issue = postDocument(Kind::Issue, {{"A", 3}, {"C", 1}}, 5.8, first);
    loadIssueLines(issue, kHere);
    HeaderInput rework;
    rework.number = issue;
    rework.maker = QStringLiteral("李四");
    rework.date = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    rework.partner = first;
    rework.warehouse = QStringLiteral("一号库");
    post(Kind::ReworkReturn, rework, kHere);
    postDocument(Kind::Transfer, {{"A", 2}}, 2.35, {});
    postDocument(Kind::Scrap, {{"B", 0.5}}, 3.1, {});

    expense(QStringLiteral("电费"), 356.78, QStringLiteral("三月份"));
    expense(QStringLiteral("材料运费"), 120, QStringLiteral("AB-001 灯箱"));
    expense(QStringLiteral("房租"), 4500, QString());
    expenses::post();
    // A line being entered stays this workstation's own on the server too.
    addLines(Kind::Purchase, QStringLiteral("JH-working"), {{"A", 1}}, 2.35);
    Db::close();
}

// What is compared between the file and the server: each table's rows
// and, per column, the sum of a number column, the total length of a text
// or picture column, the count of "yes" in a yes/no column. Built from the
// server's columns, the same statement runs on both.
using Figures = QMap<QString, QVariant>;

QString figureExpression(const QString &column, int type)
{
    switch (type) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QStringLiteral("sum(%1)").arg(column);
    case QMetaType::Bool:
        return QStringLiteral("sum(case when %1 then 1 else 0 end)").arg(column);
    default: // text and pictures
        return QStringLiteral("sum(length(%1))").arg(column);
    }
}

struct Measure {
    QString table;
    QStringList columns;
    QStringList expressions;
};

QList<Measure> measuresOfServer()
{
    QList<Measure> m;
    for (const QString &table : Db::tableNames()) {
        Measure t{table, {QStringLiteral("行数")}, {QStringLiteral("count(*)")}};
        const QSqlRecord r = Db::connection().record(table);
        for (int i = 0; i < r.count(); ++i) {
            if (r.fieldName(i) == QLatin1String("id"))
                continue;
            t.columns << r.fieldName(i);
            t.expressions << figureExpression(r.fieldName(i), r.field(i).metaType().id());
        }
        m << t;
    }
    return m;
}

Figures figures(const QList<Measure> &measures)
{
    Figures f;
    for (const Measure &m : measures) {
        Sql q(QStringLiteral("select %1 from %2").arg(m.expressions.join(QStringLiteral(", ")), m.table));
        q.exec();
        if (!q.next())
            continue;
        for (int i = 0; i < m.columns.size(); ++i)
            f.insert(m.table.toLower() + QLatin1Char('.') + m.columns[i], q.value(i));
    }
    return f;
}

bool sameFigure(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    const double x = a.toDouble(), y = b.toDouble();
    return std::fabs(x - y) <= 1e-9 * std::max(1.0, std::fabs(x));
}

} // namespace

class TestCopy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void copiesTheShopThroughTheProgram();
    void refusedCopyLeavesBothAsTheyWere_data();
    void refusedCopyLeavesBothAsTheyWere();
    void lostConnectionSaidInChinese();

private:
    QTemporaryDir m_dir;
    QString m_shop;
    QByteArray m_picture;
};

void TestCopy::initTestCase()
{
    if (!test::onPostgres())
        QSKIP("a copy goes onto a PostgreSQL server; runs when MZ_TEST_POSTGRESQL names one");
    QVERIFY(QFile::exists(QStringLiteral(MOZHOU_BIN)));
    Clock::set(test::TestDatabase::defaultMoment());
    workstation::setIdForTest(kHere);
    SessionData who;
    who.operatorId = QStringLiteral("01");
    SessionWriter::begin(who);
    m_shop = m_dir.filePath(QStringLiteral("mzdb.mdb"));
    m_picture = picture();
    buildShop(m_shop, m_picture);
}

void TestCopy::cleanupTestCase()
{
    Db::close();
    SessionWriter::clear();
    workstation::setIdForTest({});
    Clock::reset();
}

// The generated shop goes onto an empty server database through the
// program: every table arrives with the same rows, sums, texts and picture,
// the counters go on above the copied ids, and the file is untouched.
void TestCopy::copiesTheShopThroughTheProgram()
{
    test::ServerDatabase server;
    const QByteArray before = fileHash(m_shop);
    const Run r = runProgram({QStringLiteral("--copy-to"), server.url(), QStringLiteral("--database"), m_shop});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
    // Untouched; a reader of a file in WAL mode may leave SQLite's journal
    // beside it, but an empty one: the file alone still holds everything.
    QCOMPARE(fileHash(m_shop), before);
    QCOMPARE(QFileInfo(m_shop + QStringLiteral("-wal")).size(), 0);

    Db::open(server.url());
    const QList<Measure> measures = measuresOfServer();
    const Figures there = figures(measures);
    const qint64 maxGoodsId = Sql("select max(id) from goods").scalar().toLongLong();
    Sql fresh("insert into goods (编号, 名称) values ('NEW', '新材料')");
    fresh.exec();
    const qint64 newId = fresh.lastInsertId().toLongLong();
    const QString customer = Sql("select 名称 from cust where 编号 = 'K001'").scalar().toString();
    const QString cafe = Sql("select 名称 from cust where 编号 = 'k003'").scalar().toString();
    const QByteArray image = Sql("select 附图 from ywdM where 附图 is not null").scalar().toByteArray();
    const QString note = Sql("select 备注 from zcdjM where 支出项目 = '材料运费'").scalar().toString();
    const QVariant admin = Sql("select 业务管理 from usertable where 工号 = '01'").scalar();
    const int version = schemaVersion();
    Db::close();

    Db::open(m_shop);
    const Figures here = figures(measures);
    Db::close();

    int tables = 0;
    qint64 rows = 0;
    for (const Measure &m : measures) {
        ++tables;
        rows += here.value(m.table.toLower() + QStringLiteral(".行数")).toLongLong();
    }
    QCOMPARE(there.keys(), here.keys());
    for (auto it = here.cbegin(); it != here.cend(); ++it) {
        QVERIFY2(sameFigure(it.value(), there.value(it.key())),
                 qPrintable(QStringLiteral("%1: file %2, server %3")
                                .arg(it.key(), it.value().toString(), there.value(it.key()).toString())));
    }
    qInfo("compared %d tables, %lld rows, %lld figures", tables, rows, qlonglong(here.size()));
    // Every kind of thing the shop keeps arrived with rows.
    for (const char *table : {"goods", "cust", "gys", "whouse", "staff", "usertable", "sysset", "djno",
                              "purm", "purd", "purthm", "salem", "saled", "salethm", "movem", "badm",
                              "stocklog", "ywdm", "ywsk", "zcdjm", "pur", "schema_version"}) {
        QVERIFY2(here.value(QString::fromLatin1(table) + QStringLiteral(".行数")).toInt() > 0, table);
    }
    QVERIFY(r.out.contains(QStringLiteral("共 %1 个表，%2 行").arg(tables).arg(rows)));
    QVERIFY(r.out.contains(server.name()));
    QCOMPARE(newId, maxGoodsId + 1);
    QCOMPARE(customer, QStringLiteral("深圳市墨舟广告有限公司"));
    QCOMPARE(cafe, QStringLiteral("Mary's Café"));
    QCOMPARE(note, QStringLiteral("AB-001 灯箱"));
    QCOMPARE(image, m_picture);
    QCOMPARE(admin.toBool(), true);
    QCOMPARE(version, schemaMigrations().last().version);
}

// A copy that is refused, or fails half-way, says why and where, exits
// with a failure, and leaves the file and the server's database as they
// were: an empty target stays without a single table.
void TestCopy::refusedCopyLeavesBothAsTheyWere_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("says");
    const QString server = QStringLiteral("数据库服务器");
    const QString file = QStringLiteral("数据库文件");
    QTest::newRow("target holds our tables")
        << "ours" << QStringList{server, "不是空的数据库", "没有复制任何数据"};
    QTest::newRow("target holds another program's tables")
        << "foreign" << QStringList{server, "不是空的数据库"};
    QTest::newRow("server does not answer") << "noserver" << QStringList{server, "没有响应", "没有复制任何数据"};
    QTest::newRow("password in the address") << "password" << QStringList{"密码不能写在地址里"};
    QTest::newRow("password as a setting") << "passwordset" << QStringList{"密码不能写在地址里"};
    QTest::newRow("source missing") << "nofile" << QStringList{file, "不存在"};
    QTest::newRow("source not ours") << "notours" << QStringList{file, "不是本程序的数据库"};
    QTest::newRow("source of an older version")
        << "older" << QStringList{file, "版本是 3", "--init", "复制不会改动这个文件"};
    QTest::newRow("a number too large half-way")
        << "toolarge"
        << QStringList{server, "没有完成", "表 ywdM 中 id 为 1 的行", "数量1", "3000000000",
                       "超出了服务器上这一列的范围", "仍是空的"};
    QTest::newRow("a text in GBK, not UTF-8")
        << "gbk"
        << QStringList{server, "没有完成", "表 cust 中 id 为 2 的行", "名称", "不是 UTF-8", "深圳市", "仍是空的"};
    QTest::newRow("source not a database") << "letter" << QStringList{file, "它不是数据库文件"};
    QTest::newRow("source damaged") << "damaged" << QStringList{file, "已损坏", "不能复制", "备份"};
    QTest::newRow("target holds a sequence of a table's name")
        << "sequence" << QStringList{server, "不是空的数据库", "goods", "没有复制任何数据"};
    QTest::newRow("a port that is none") << "badport" << QStringList{"端口", "65535"};
    QTest::newRow("a text in an amount column")
        << "text" << QStringList{server, "没有完成", "表 zcdjM", "支出金额", "十元", "不是数字", "仍是空的"};
}

void TestCopy::refusedCopyLeavesBothAsTheyWere()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, says);
    test::ServerDatabase server;
    QString target = server.url();
    QTemporaryDir dir;
    QString source = dir.filePath(QStringLiteral("mzdb.mdb"));
    QVERIFY(QFile::copy(m_shop, source));
    QFile::setPermissions(source, QFile::permissions(source) | QFileDevice::WriteOwner);

    if (kind == QLatin1String("ours")) {
        Db::open(target);
        migrate();
        test::addMaterial("OLD", "服务器上的材料", 1, 1, 1);
        Db::close();
    } else if (kind == QLatin1String("foreign")) {
        Db::open(target);
        Db::run(QStringLiteral("create table 客户 (名称 text)"));
        Db::run(QStringLiteral("insert into 客户 values ('张三')"));
        Db::close();
    } else if (kind == QLatin1String("noserver")) {
        target = QStringLiteral("postgresql://nobody@127.0.0.1:1/shop");
    } else if (kind == QLatin1String("password")) {
        target = QStringLiteral("postgresql://mozhou:secret@127.0.0.1:1/shop");
    } else if (kind == QLatin1String("passwordset")) {
        target = QStringLiteral("postgresql://mozhou@127.0.0.1:1/shop?password=secret");
    } else if (kind == QLatin1String("gbk")) {
        test::onSqliteFile(source, {QStringLiteral("update cust set 名称 = cast(x'c9eedbdacad0' as text) "
                                                   "where 编号 = 'K002'")});
    } else if (kind == QLatin1String("letter")) {
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("this is a letter, not a database\n");
    } else if (kind == QLatin1String("damaged")) {
        test::fillStockLog(source, 3000);
        test::damageTable(source, QStringLiteral("stocklog"), 4);
    } else if (kind == QLatin1String("sequence")) {
        Db::open(target);
        Db::run(QStringLiteral("create sequence goods"));
        Db::close();
    } else if (kind == QLatin1String("badport")) {
        target = QStringLiteral("postgresql://nobody@127.0.0.1:99999/shop");
    } else if (kind == QLatin1String("nofile")) {
        QFile::remove(source);
    } else if (kind == QLatin1String("notours")) {
        QFile::remove(source);
        test::onSqliteFile(source, {QStringLiteral("create table 客户 (名称 text)")});
    } else if (kind == QLatin1String("older")) {
        QFile::remove(source);
        Db::open(source);
        migrate(schemaMigrations().mid(0, 3));
        Db::close();
    } else if (kind == QLatin1String("toolarge")) {
        test::onSqliteFile(source, {QStringLiteral("update ywdM set 数量1 = 3000000000 where 附图 is not null")});
    } else if (kind == QLatin1String("text")) {
        test::onSqliteFile(source, {QStringLiteral("update zcdjM set 支出金额 = '十元' where 支出项目 = '房租'")});
    }

    const auto serverState = [&] {
        Db::open(server.url());
        QStringList state = Db::tableNames();
        for (const QString &t : Db::tableNames())
            state << t + QLatin1Char('=') + Sql(QStringLiteral("select count(*) from ") + t).scalar().toString();
        Db::close();
        return state;
    };
    const QStringList stateBefore = serverState();
    const QByteArray fileBefore = fileHash(source);

    const Run r = runProgram({QStringLiteral("--copy-to"), target, QStringLiteral("--database"), source});
    QVERIFY2(r.exitCode == 1, qPrintable(r.out + r.err));
    for (const QString &s : says)
        QVERIFY2(r.err.contains(s), qPrintable(s + QStringLiteral(" in: ") + r.err));
    QVERIFY2(!r.err.contains(QStringLiteral("secret")), qPrintable(r.err));
    // The program's words: the driver's and the server's own are in the log.
    static const QRegularExpression english(
        QStringLiteral("ERROR|relation|Unable|out of range|not a database|malformed|Invalid|server closed"));
    QVERIFY2(!r.err.contains(english), qPrintable(r.err));
    // One message of the program's own, no driver chatter around it.
    QVERIFY2(!r.err.trimmed().contains(QLatin1Char('\n')), qPrintable(r.err));
    // The message names the server's database, or the file when the file
    // is at fault.
    if (says.contains(QStringLiteral("数据库服务器")) && kind != QLatin1String("noserver"))
        QVERIFY2(r.err.contains(server.name()), qPrintable(r.err));
    if (says.contains(QStringLiteral("数据库文件")))
        QVERIFY2(r.err.contains(source), qPrintable(r.err));
    QCOMPARE(serverState(), stateBefore);
    QCOMPARE(fileHash(source), fileBefore);
}

// The server goes away in the middle of a copy (restarted, the network
// down, the connection ended): the copy says so in Chinese, the driver's
// complaints about statements it can no longer free go to the log, and
// the server's database holds nothing of the copy.
void TestCopy::lostConnectionSaidInChinese()
{
    test::ServerDatabase server;
    ServerAddress address;
    QVERIFY(ServerAddress::parse(server.url(), &address, nullptr));
    ServerAddress admin;
    QVERIFY(ServerAddress::parse(test::testServer(), &admin, nullptr));
    {
        // Another session has the text extension half made, so the copy
        // waits for it while it builds the schema: the moment to end the
        // copy's connection, as a server restart does.
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("holder"));
        address.applyTo(holder);
        QVERIFY(holder.open());
        QSqlDatabase watcher = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("watcher"));
        admin.applyTo(watcher);
        QVERIFY(watcher.open());
        QSqlQuery hold(holder);
        QVERIFY(hold.exec(QStringLiteral("begin")));
        QVERIFY(hold.exec(QStringLiteral("create extension if not exists citext")));

        QProcess copy;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("MZ_DATABASE"));
        copy.setProcessEnvironment(env);
        copy.start(QStringLiteral(MOZHOU_BIN),
                   {QStringLiteral("--copy-to"), server.url(), QStringLiteral("--database"), m_shop});
        bool ended = false;
        for (int i = 0; i < 6000 && !ended && copy.state() != QProcess::NotRunning; ++i) {
            QSqlQuery end(watcher);
            QVERIFY(end.prepare(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                               "where datname = :d and wait_event_type = 'Lock'")));
            end.bindValue(QStringLiteral(":d"), server.name());
            QVERIFY(end.exec());
            ended = end.next() && end.value(0).toBool();
            if (!ended)
                QTest::qWait(20);
        }
        QVERIFY(hold.exec(QStringLiteral("rollback")));
        QVERIFY(copy.waitForFinished(120000));
        const QString err = QString::fromUtf8(copy.readAllStandardError());
        QVERIFY2(ended, qPrintable(err));
        QCOMPARE(copy.exitCode(), 1);
        QVERIFY2(err.contains(QStringLiteral("连接断开了")), qPrintable(err));
        QVERIFY2(err.contains(server.name()), qPrintable(err));
        QVERIFY2(!err.trimmed().contains(QLatin1Char('\n')), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("Unable")) && !err.contains(QStringLiteral("terminating")),
                 qPrintable(err));
        hold.finish();
        holder.close();
        watcher.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    QSqlDatabase::removeDatabase(QStringLiteral("watcher"));
    Db::open(server.url());
    QCOMPARE(Db::tableNames(), QStringList());
    Db::close();
}

QTEST_GUILESS_MAIN(TestCopy)
#include "tst_copy.moc"
