// The program's start on its database, as main() runs it: a database that
// cannot be used is refused with one message and the program ends there;
// an empty file is set up only when the user says so; a file too large to
// check before the login is checked after it, beside the main window.
#include "app/filecheck.h"
#include "app/startup.h"
#include "data/database.h"
#include "data/migrations.h"
#include "shellfixture.h"
#include "support/sqlitefile.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace mz;

namespace {

const QString kId = QStringLiteral("001");
const QString kPassword = QStringLiteral("Ab-12");

QApplication &application() { return *static_cast<QApplication *>(QCoreApplication::instance()); }

// Watches the windows the start shows while it runs: each modal dialog is
// noted by name and handed to `act` (which answers it), or rejected when
// `act` leaves it open; `main` is called with the main window once it is
// up. Gives up, closing everything, after a minute.
class Watcher {
public:
    using Act = std::function<void(QWidget *)>;
    explicit Watcher(Act act = {}, Act main = {}) : m_act(std::move(act)), m_main(std::move(main))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(10);
    }

    const QStringList &dialogs() const { return m_dialogs; }
    bool mainShown() const { return m_mainShown; }

private:
    void poll()
    {
        if (++m_polls > 6000) {
            qWarning("the start did not end; closing its windows");
            QApplication::closeAllWindows();
            QCoreApplication::exit(2);
            return;
        }
        if (QWidget *w = QApplication::activeModalWidget(); w && w->isVisible()) {
            if (w != m_current) {
                m_current = w;
                m_dialogs << w->objectName();
                QApplication::setActiveWindow(w);
                if (m_act)
                    m_act(w);
                if (w->isVisible())
                    static_cast<QDialog *>(w)->reject();
            }
            return;
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("main") && w->isVisible()) {
                m_mainShown = true;
                if (m_main)
                    m_main(w);
            }
        }
    }

    Act m_act;
    Act m_main;
    QTimer m_timer;
    QStringList m_dialogs;
    QPointer<QWidget> m_current;
    bool m_mainShown = false;
    int m_polls = 0;
};

void logIn(QWidget *login)
{
    auto *id = login->findChild<QLineEdit *>(QStringLiteral("idedit"));
    auto *password = login->findChild<QLineEdit *>(QStringLiteral("mm"));
    QVERIFY(id && password);
    id->setFocus();
    QTest::keyClicks(id, kId);
    password->setFocus();
    QTest::keyClicks(password, kPassword);
    QTest::keyClick(password, Qt::Key_F1);
}

// The program's database with its first operator, then closed, as a shop
// leaves it at the end of a day; on SQLite with a stock log of many pages.
void shopDatabase(const QString &target)
{
    Db::open(target);
    migrate();
    test::ShellFixture::addOperator(kId, QStringLiteral("王店长"), kPassword);
    Db::close();
    if (!target.startsWith(QLatin1String("postgresql:")))
        test::fillStockLog(target, 3000);
}

} // namespace

class TestProgramStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void refusedStartEndsAfterOneMessage_data();
    void refusedStartEndsAfterOneMessage();
    void emptyFileSetUpOnlyWhenAsked_data();
    void emptyFileSetUpOnlyWhenAsked();
    void largeFileCheckedAfterLogin();
    void backgroundCheck_data();
    void backgroundCheck();
    void closingDuringBackgroundCheck();
};

void TestProgramStart::initTestCase()
{
    passwords::useMinimumCostForTests();
}

void TestProgramStart::cleanup()
{
    Db::close();
    SessionWriter::clear();
}

// Each refusal is one error box naming the database and saying why; no
// second box, no login screen, and the program's exit code says it failed.
void TestProgramStart::refusedStartEndsAfterOneMessage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("fileOnly");
    QTest::addColumn<QString>("says");
    QTest::newRow("stock log damaged") << "damagedLog" << true << "文件已损坏";
    QTest::newRow("not a database") << "letter" << true << "它不是数据库文件";
    QTest::newRow("materials table missing") << "noGoods" << false << "缺少本程序的数据表或列：goods";
}

void TestProgramStart::refusedStartEndsAfterOneMessage()
{
    QFETCH(QString, kind);
    QFETCH(bool, fileOnly);
    QFETCH(QString, says);
    if (fileOnly && test::onPostgres())
        QSKIP("a database file's own fault");
    test::EmptyDatabase database;
    const QString target = database.target();
    if (kind == QLatin1String("letter")) {
        QFile f(target);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is a letter, not a database\n");
    } else {
        shopDatabase(target);
        if (kind == QLatin1String("damagedLog")) {
            test::damageTable(target, QStringLiteral("stocklog"), 4);
        } else {
            Db::open(target);
            Db::run(QStringLiteral("drop table goods"));
            Db::close();
        }
    }

    MessageRecorder messages;
    const Watcher watcher;
    const int code = startProgram(application(), target);
    QCOMPARE(code, 1);
    QCOMPARE(watcher.dialogs(), QStringList());
    QVERIFY(!watcher.mainShown());
    QCOMPARE(messages.messages().size(), 1);
    const Message &m = messages.messages().first();
    QCOMPARE(m.kind, MessageKind::Error);
    QVERIFY2(m.text.contains(says), qPrintable(m.text));
    if (!test::onPostgres())
        QVERIFY2(m.text.contains(target), qPrintable(m.text));
    if (kind != QLatin1String("letter"))
        QVERIFY2(m.text.contains(QStringLiteral("备份")), qPrintable(m.text));
    QVERIFY(!Db::isOpen());
}

// A file of no bytes is what a failed copy of the shop's database leaves:
// the program asks before it makes a new database of it, 否 being the
// default, and 否 leaves the file as it was and ends.
void TestProgramStart::emptyFileSetUpOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void TestProgramStart::emptyFileSetUpOnlyWhenAsked()
{
    QFETCH(bool, yes);
    if (test::onPostgres())
        QSKIP("an empty file is SQLite's");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mzdb.mdb"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    MessageRecorder messages;
    messages.answer(yes);
    const Watcher watcher;
    const int code = startProgram(application(), path);

    QCOMPARE(messages.messages().size(), 1);
    const Message &asked = messages.messages().first();
    QCOMPARE(asked.kind, MessageKind::Question);
    QCOMPARE(asked.caption, QStringLiteral("提示信息"));
    QVERIFY(asked.noByDefault);
    QVERIFY2(asked.text.contains(path) && asked.text.contains(QStringLiteral("是空的")), qPrintable(asked.text));
    if (!yes) {
        QCOMPARE(code, 1);
        QCOMPARE(watcher.dialogs(), QStringList());
        QCOMPARE(QFileInfo(path).size(), 0);
        QVERIFY(!Db::isOpen());
        return;
    }
    // Set up: the very first start's screen comes next (and Esc on it ends).
    QCOMPARE(code, 0);
    QCOMPARE(watcher.dialogs(), QStringList{QStringLiteral("FirstOperatorForm")});
    QCOMPARE(schemaVersion(), schemaMigrations().last().version);
}

// A file larger than is checked before the login opens at once; after the
// login the check runs beside the main window, and a damaged file is then
// reported over it, naming the file and what to do.
void TestProgramStart::largeFileCheckedAfterLogin()
{
    if (test::onPostgres())
        QSKIP("the check of an SQLite file");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mzdb.mdb"));
    shopDatabase(path);
    test::damageTable(path, QStringLiteral("stocklog"), 4);

    MessageRecorder messages;
    int messagesBeforeMain = -1;
    const Watcher watcher(
        [](QWidget *w) {
            if (w->objectName() == QLatin1String("LoginForm"))
                logIn(w);
        },
        [&](QWidget *main) {
            if (messagesBeforeMain < 0)
                messagesBeforeMain = int(messages.messages().size());
            if (messages.messages().size() > messagesBeforeMain)
                main->close();
        });
    StartOptions options;
    options.checkBeforeLoginUpTo = 0;
    const int code = startProgram(application(), path, options);

    QCOMPARE(code, 0);
    QCOMPARE(watcher.dialogs(), QStringList{QStringLiteral("LoginForm")});
    QCOMPARE(messagesBeforeMain, 0);
    QCOMPARE(messages.messages().size(), 1);
    const Message &m = messages.messages().first();
    QCOMPARE(m.kind, MessageKind::Warning);
    for (const QString &part : {path, QStringLiteral("已损坏"), QStringLiteral("请不要再录入"), QStringLiteral("备份")})
        QVERIFY2(m.text.contains(part), qPrintable(m.text));
}

void TestProgramStart::backgroundCheck_data()
{
    QTest::addColumn<bool>("damaged");
    QTest::newRow("sound") << false;
    QTest::newRow("damaged") << true;
}

void TestProgramStart::backgroundCheck()
{
    QFETCH(bool, damaged);
    if (test::onPostgres())
        QSKIP("the check of an SQLite file");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mzdb.mdb"));
    shopDatabase(path);
    if (damaged)
        test::damageTable(path, QStringLiteral("stocklog"), 4);
    // The program keeps its own connection while the check reads.
    Db::open(path);
    migrate();

    MessageRecorder messages;
    QWidget window;
    BackgroundFileCheck check(path, &window);
    QSignalSpy finished(&check, &BackgroundFileCheck::finished);
    QVERIFY(finished.wait(60000));
    QCOMPARE(messages.messages().size(), damaged ? 1 : 0);
    QVERIFY(Db::isOpen());
}

// Closing the program while the check runs stops it; nothing is reported
// afterwards.
void TestProgramStart::closingDuringBackgroundCheck()
{
    if (test::onPostgres())
        QSKIP("the check of an SQLite file");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mzdb.mdb"));
    shopDatabase(path);
    test::damageTable(path, QStringLiteral("stocklog"), 4);
    MessageRecorder messages;
    {
        QWidget window;
        BackgroundFileCheck check(path, &window);
    }
    QTest::qWait(50);
    QCOMPARE(messages.messages().size(), 0);
}

QTEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
