// Saves screenshots of the shell's screens, driving the real program flow
// on a fresh database: the first operator is created, the operator logs
// in, the main window shows, the screen is locked and unlocked, then the
// master-data, member-card, work-order, document, permission, password
// and help screens open as an operator opens them. Prints are saved as
// PDFs beside the pictures.
//
//     mozhou-shots OUTPUT_FOLDER
//
// Run it with a display (./mz screenshots runs it under xvfb-run).
#include "app/posmain.h"
#include "app/shell.h"
#include "app/startup.h"
#include "documents/md.h"
#include "kit/language.h"
#include "kit/look.h"
#include "kit/messages.h"
#include "data/sql.h"
#include "masterdata/records.h"
#include "session/session.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCursor>
#include <QDir>
#include <QPainter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// Output folder for every picture and PDF, taken from the first argument or "shots" by default.
QString g_out;
// Counts windows that never appeared, files that could not be written, a failed PDF and a lock
// screen that stayed up. Any count above zero makes main return 1, whatever the shell returned.
int g_failures = 0;

// Only visible windows match, so a dialog that was closed but not destroyed is not found again
// under its old name.
QWidget *shownWindow(const QString &name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible())
            return w;
    return nullptr;
}

// Runs `step` once the window is up, waiting for it up to ten seconds.
void whenShown(const QString &name, std::function<void(QWidget *)> step, int tries = 100)
{
    // Polls every 100 ms, and the default 100 tries give about ten seconds, counted from when the
    // watch is set up and not from when the window is expected. Each retry is a new single-shot
    // timer, so the waiting does not build up a call stack.
    QTimer::singleShot(100, qApp, [name, step = std::move(step), tries]() mutable {
        if (QWidget *w = shownWindow(name)) {
            // Give layouts and paints a moment before anything is grabbed.
            QTimer::singleShot(400, qApp, [w, step] { step(w); });
            return;
        }
        // Giving up records a failure and stops event processing, which ends the whole run.
        if (tries == 0) {
            std::fprintf(stderr, "mozhou-shots: %s never appeared\n", qPrintable(name));
            ++g_failures;
            QApplication::exit(1);
            return;
        }
        whenShown(name, std::move(step), tries - 1);
    });
}

// A failed write is counted, but the tour goes on. Each saved path is printed to stdout, one per
// line.
void save(QWidget *w, const QString &file)
{
    const QString path = QDir(g_out).filePath(file);
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "mozhou-shots: cannot write %s\n", qPrintable(path));
        ++g_failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

// setText changes the box without any key press, so screen logic tied to leaving the box or
// pressing Return does not run; enter() does that. A missing box is skipped silently.
void type(QWidget *window, const QString &box, const QString &text)
{
    if (auto *edit = window->findChild<QLineEdit *>(box))
        edit->setText(text);
}

// A real key press, through the window system's path, so shortcuts and the
// key rules of the screens apply as they do for a person.
void press(QWidget *window, Qt::Key key)
{
    // Without a window manager nobody gives the focus back to the window
    // under a dialog that closed.
    if (QApplication::activeWindow() != window)
        QApplication::setActiveWindow(window);
    // The key goes to the focused widget when it belongs to this window, so it reaches the box or
    // shortcut the screen expects; otherwise it goes to the window itself.
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target && target->window() == window ? target : window, key);
}

// The shots answer no message box; each is printed instead.
class Printed final : public mz::MessageService {
public:
    // Prints the caption and text in place of showing a dialog, so nothing waits for a click.
    void show(const mz::Message &m, QWidget *) override { std::printf("[%s] %s\n", qPrintable(m.caption), qPrintable(m.text)); }
    // Every question is answered yes, so flows that ask for confirmation always take the
    // confirming branch.
    bool ask(const mz::Message &m, QWidget *p) override
    {
        show(m, p);
        return true;
    }
};

// Triggering the action is the same as choosing the menu entry or pressing its key. If the name is
// missing nothing happens, and the window's watch later times out as a failure.
void trigger(QWidget *window, const QString &action)
{
    if (auto *a = window->findChild<QAction *>(action))
        a->trigger();
}

// A few materials, customers, staff and member cards, so their screens
// show what a shop sees.
void seedMasterData()
{
    // stock, pinyin and wubi below are read by the same index i as goods, so all four lists must
    // keep the same length.
    const QList<QStringList> goods = {
        {"6901234567892", "AL-001", "铝塑板", "3mm", "1220*2440", "板材", "张", "35", "48", "吉祥"},
        {"6901234567908", "AK-005", "亚克力板", "5mm", "1220*2440", "板材", "张", "120", "168", "华美"},
        {"6901234567915", "LED-12", "LED模组", "12V", "3灯", "灯具", "个", "1.8", "3.5", "明亮"},
        {"6901234567922", "PV-080", "PVC发泡板", "8mm", "1220*2440", "板材", "张", "42", "60", "吉祥"},
        {"6901234567939", "CT-002", "写真布", "户外", "3.2米宽", "耗材", "平方米", "8.5", "15", "彩虹"},
        {"6901234567946", "GS-010", "不锈钢字", "201", "10公分", "字类", "个", "6", "12", "恒通"}};
    const QList<double> stock = {86, 24, 1500, 40, 320, 210};
    const QStringList pinyin = {"LSB", "YKLB", "LEDMZ", "PVCFPB", "XZB", "BXGZ"};
    const QStringList wubi = {"QUS", "GDLS", "LEDSX", "PVCNIS", "PFD", "GQQP"};
    for (int i = 0; i < goods.size(); ++i) {
        const QStringList &g = goods[i];
        mz::records::insert(QStringLiteral("goods"),
                            {{"编号", g[0]}, {"商品编码", g[1]}, {"名称", g[2]}, {"型号", g[3]},
                             {"规格", g[4]}, {"分类", g[5]}, {"单位", g[6]}, {"进价", g[7].toDouble()},
                             {"售价", g[8].toDouble()}, {"厂家", g[9]}, {"仓库数量", stock[i]},
                             {"仓库名称", "总仓"}, {"库存上限", 500}, {"库存下限", 5},
                             {"拼音码", pinyin[i]}, {"五笔码", wubi[i]}});
    }
    mz::records::insert(QStringLiteral("cust"), {{"编号", "K001"}, {"名称", "东方大酒店有限公司"}, {"电话", "13812345678"},
                                                 {"地址", "人民路18号"}, {"联系人", "李经理"}, {"邮编", "310000"}});
    mz::records::insert(QStringLiteral("cust"), {{"编号", "K002"}, {"名称", "福满楼餐饮"}, {"电话", "0571-8888123"},
                                                 {"地址", "解放路6号"}, {"联系人", "陈老板"}, {"备注", "老客户"}});
    mz::records::insert(QStringLiteral("staff"), {{"编号", "Y01"}, {"姓名", "赵师傅"}, {"性别", "男"}, {"部门", "制作部"},
                                                  {"职务", "师傅"}, {"接单比例", 2.0}, {"制作比例", 5.0}});
    mz::records::insert(QStringLiteral("member"), {{"会员卡号", "VIP0001"}, {"姓名", "张三"}, {"累计金额", 1570.0},
                                                   {"已用积分", 50.0}, {"换算金额", 10.0}, {"性别", "男"}});
    mz::records::insert(QStringLiteral("member"), {{"会员卡号", "VIP0002"}, {"姓名", "李四"}, {"累计金额", 880.0},
                                                   {"已用积分", 0.0}, {"换算金额", 10.0}, {"性别", "女"}});
    // Has no where clause, so every row of mbcount gets the value.
    mz::Sql(QStringLiteral("update mbcount set 换算金额 = 10")).exec();
}

// Registered work orders: two still owe money, one is paid.
void seedWorkOrders()
{
    struct Order {
        const char *number, *date, *customer, *item1, *item2, *taker, *maker;
        double total, received, deposit, takerRate, makerRate;
    };
    // The owed amount is total minus received minus deposit: 1380-0-300 gives 1080, 960-960-0
    // gives 0 (the paid order), and 450-100-50 gives 300.
    const Order orders[] = {
        {"2026031000001", "2026-03-10", "东方大酒店有限公司", "门头灯箱", "写真海报", "赵师傅", "赵师傅", 1380, 0, 300, 2, 5},
        {"2026031100001", "2026-03-11", "福满楼餐饮", "不锈钢字", "", "赵师傅", "赵师傅", 960, 960, 0, 2, 5},
        {"2026031200001", "2026-03-12", "东方大酒店有限公司", "亚克力标牌", "", "赵师傅", "赵师傅", 450, 100, 50, 2, 5}};
    for (const Order &o : orders) {
        // :t fills the unit price, the amount and 制作金额 alike, which agrees with quantity 1. 中文日期
        // is made by parsing the ISO date and reformatting it in the yyyy年MM月dd日 pattern.
        mz::Sql(QStringLiteral("insert into ywdM (业务单号, 日期, 中文日期, 客户名称, 客户电话, 项目名称1, 数量1, 单位1, 单价1, 金额1, "
                               "项目名称2, 制作金额, 收款金额, 定金, 欠款, 接单员, 制作人, 经手人, 接单比例, 制作比例, 版本) "
                               "values (:n, :d, :cd, :c, '13812345678', :x1, 1, '个', :t, :t, :x2, :t, :r, :dep, :o, :jd, :zz, :zz, "
                               ":jb, :zb, 0)"))
            .bind("n", QString::fromUtf8(o.number)).bind("d", QString::fromUtf8(o.date))
            .bind("cd", QDate::fromString(QString::fromUtf8(o.date), Qt::ISODate).toString(QStringLiteral("yyyy年MM月dd日")))
            .bind("c", QString::fromUtf8(o.customer)).bind("x1", QString::fromUtf8(o.item1))
            .bind("x2", QString::fromUtf8(o.item2)).bind("t", o.total).bind("r", o.received)
            .bind("dep", o.deposit).bind("o", o.total - o.received - o.deposit)
            .bind("jd", QString::fromUtf8(o.taker)).bind("zz", QString::fromUtf8(o.maker))
            .bind("jb", o.takerRate).bind("zb", o.makerRate)
            .exec();
    }
    // The two units that the work-order lines use.
    mz::records::insert(QStringLiteral("goodsdw"), {{"单位", "个"}});
    mz::records::insert(QStringLiteral("goodsdw"), {{"单位", "平方米"}});
}

// Warehouses, a supplier, and the first work order's items and picture,
// for the document screens.
void seedDocuments()
{
    // Has no where clause, so every SysSet row gets these company details that the printed
    // documents read.
    mz::Sql(QStringLiteral("update SysSet set 公司名称 = :mc, 地址 = :dz, 电话 = :dh, 传真 = :cz, 备注 = :bz"))
        .bind("mc", QStringLiteral("墨舟广告招牌制作中心"))
        .bind("dz", QStringLiteral("杭州市西湖区文三路 88 号"))
        .bind("dh", QStringLiteral("0571-87654321"))
        .bind("cz", QStringLiteral("0571-87654322"))
        .bind("bz", QStringLiteral("材料请当面点清，签字后生效。"))
        .exec();
    mz::records::insert(QStringLiteral("whouse"), {{"仓库编号", "01"}, {"仓库名称", "总仓"}});
    mz::records::insert(QStringLiteral("whouse"), {{"仓库编号", "02"}, {"仓库名称", "二号仓"}});
    mz::records::insert(QStringLiteral("gys"), {{"编号", "G01"}, {"名称", "华美板材有限公司"}, {"电话", "0571-86001234"}});
    // A sketch of the sign, as the order taker attaches one.
    QImage sketch(400, 260, QImage::Format_RGB32);
    // The inner block ends the QPainter before the image is saved; saving while a painter is still
    // active on the image is not supported.
    sketch.fill(QColor(0x20, 0x3a, 0x60));
    {
        QPainter p(&sketch);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xf0, 0xc0, 0x40), 6));
        p.drawRect(18, 18, 364, 224);
        QFont f(QStringLiteral("Noto Sans CJK SC"));
        f.setPixelSize(64);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(0, 40, 400, 120), Qt::AlignCenter, QStringLiteral("东方大酒店"));
        f.setPixelSize(26);
        f.setBold(false);
        p.setFont(f);
        p.setPen(QColor(0xf0, 0xc0, 0x40));
        p.drawText(QRect(0, 160, 400, 50), Qt::AlignCenter, QStringLiteral("EASTERN GRAND HOTEL"));
    }
    // The PNG is encoded into memory through a QBuffer and stored as bytes in the first order's 附图
    // column.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    sketch.save(&buffer, "PNG");
    mz::Sql(QStringLiteral("update ywdM set 内容1 = :nr, 规格1 = :gg, 要求1 = :yq, 数量2 = 3, 单位2 = '张', "
                           "内容2 = '开业海报', 规格2 = '0.8米×1.2米', 附图 = :pic where 业务单号 = '2026031000001'"))
        .bind("nr", QStringLiteral("发光字 + 灯箱底板"))
        .bind("gg", QStringLiteral("6米×1.2米"))
        .bind("yq", QStringLiteral("LED 白光，含安装"))
        .bind("pic", png)
        .exec();
}

// Types into a box and leaves it with Enter, as the operator does.
void enter(QWidget *window, const QString &box, const QString &text)
{
    // Unlike type(), this gives the box focus and presses Return, so the screen's own handling of
    // leaving the box (such as a lookup or a recalculation) runs as it would for an operator.
    if (auto *edit = window->findChild<QLineEdit *>(box)) {
        edit->setFocus();
        edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
}

// Enters document lines through the line strip: the material by its
// barcode (looked up when the box is left), the quantity, the price.
void enterLines(QWidget *window, const QList<QStringList> &lines)
{
    // Each line is code, quantity and price, in that order. The code must be entered first because
    // its lookup fills the line before the quantity and price are typed.
    for (const QStringList &line : lines) {
        enter(window, QStringLiteral("sp"), line[0]);
        enter(window, QStringLiteral("sl"), line[1]);
        enter(window, QStringLiteral("jg"), line[2]);
    }
}

// One screen of the tour: how it is opened from the main window, what is
// done and saved once it is up (then `next` is called), and how it closes.
struct Stop {
    // Object name of the top-level window to wait for.
    QString window;
    std::function<void(QWidget *main)> open;
    std::function<void(QWidget *w, std::function<void()> next)> visit;
};

// The remaining stops are copied into the continuation, so each visit hands control to the next
// stop only when it calls next(). An empty list runs `then` after 300 ms.
void tour(QWidget *main, QList<Stop> stops, std::function<void()> then)
{
    if (stops.isEmpty()) {
        QTimer::singleShot(300, qApp, then);
        return;
    }
    const Stop stop = stops.takeFirst();
    // The watch is set up before the screen is opened, which happens 300 ms later, so the window
    // is found on the first poll after it appears.
    whenShown(stop.window, [main, stop, stops, then](QWidget *w) {
        stop.visit(w, [main, stops, then] { tour(main, stops, then); });
    });
    QTimer::singleShot(300, qApp, [main, stop] { stop.open(main); });
}

// Saves the window under `file` once it has laid itself out, then closes it
// with Esc.
std::function<void(QWidget *, std::function<void()>)> grabAndClose(const QString &file, bool fullScreen = false,
                                                                    std::function<void(QWidget *)> prepare = {})
{
    // The 400 ms wait lets layouts and paints settle after the resize and the prepare step.
    // Closing relies on each screen closing on Esc.
    return [=](QWidget *w, std::function<void()> next) {
        if (fullScreen)
            w->setGeometry(w->screen()->availableGeometry());
        if (prepare)
            prepare(w);
        QTimer::singleShot(400, qApp, [=] {
            save(w, file);
            press(w, Qt::Key_Escape);
            QTimer::singleShot(200, qApp, next);
        });
    };
}

// A missing tab widget is skipped, and the detail shot then shows the same tab as the list shot.
void showTab(QWidget *w, const QString &tabs, int index)
{
    if (auto *t = w->findChild<QTabWidget *>(tabs))
        t->setCurrentIndex(index);
}

// A master-data screen over the whole screen: its list (NAME.png, and
// NAME-browse.png for the materials), then its detail tab.
std::function<void(QWidget *, std::function<void()>)> listAndDetail(const QString &name, const QString &tabs)
{
    // Only "materials" gets the -browse suffix: "materials" gives materials-browse.png, and
    // "customers" gives customers.png. Index 1 is the second tab, saved as NAME-detail.png.
    const QString browse = name == QLatin1String("materials") ? name + QStringLiteral("-browse.png")
                                                              : name + QStringLiteral(".png");
    return [=](QWidget *w, std::function<void()> next) {
        w->setGeometry(w->screen()->availableGeometry());
        QTimer::singleShot(400, qApp, [=] {
            save(w, browse);
            showTab(w, tabs, 1);
            QTimer::singleShot(200, qApp, [=] {
                save(w, name + QStringLiteral("-detail.png"));
                press(w, Qt::Key_Escape);
                QTimer::singleShot(200, qApp, next);
            });
        });
    };
}

std::function<void(QWidget *)> byAction(const QString &name)
{
    return [name](QWidget *main) { trigger(main, name); };
}


// The master-data screens (lists and detail tabs), the member cards with
// their two dialogs, the permission grid, the password screen and the help.
void screenShots(QWidget *main, std::function<void()> then)
{
    // All three seeds (here and further below) run now, in order, before the tour starts, because
    // they are called while the stop list is built and not when their stop is reached.
    seedMasterData();
    QList<Stop> stops;
    stops << Stop{QStringLiteral("SpzlForm"), byAction(QStringLiteral("mi_SpzlForm")),
                  listAndDetail(QStringLiteral("materials"), QStringLiteral("sppct"))};
    stops << Stop{QStringLiteral("KhzlForm"), byAction(QStringLiteral("mi_KhzlForm")),
                  listAndDetail(QStringLiteral("customers"), QStringLiteral("jcpc"))};
    // A staff member being added, with a box typed full: its note shows.
    stops << Stop{QStringLiteral("ygzlForm"), byAction(QStringLiteral("mi_ygzlForm")),
                  grabAndClose(QStringLiteral("staff-detail.png"), true, [](QWidget *w) {
                      // F2 is pressed first, and the boxes are filled only after that, when the 性别
                      // box exists.
                      press(w, Qt::Key_F2);
                      if (auto *sex = w->findChild<QLineEdit *>(QStringLiteral("性别"))) {
                          type(w, QStringLiteral("编号"), QStringLiteral("Y02"));
                          type(w, QStringLiteral("姓名"), QStringLiteral("钱小红"));
                          sex->setFocus();
                          sex->setText(QStringLiteral("女士"));
                      }
                  })};
    stops << Stop{QStringLiteral("SpdwForm"), byAction(QStringLiteral("mi_SpdwForm")),
                  grabAndClose(QStringLiteral("units.png"), true, [](QWidget *w) {
                      press(w, Qt::Key_F2);
                      if (auto *unit = w->findChild<QLineEdit *>(QStringLiteral("单位"))) {
                          unit->setFocus();
                          unit->setText(QStringLiteral("平方米"));
                      }
                  })};
    // The watch for the first dialog is set up before F7 opens it. Inside that watch, the watch
    // for the second dialog is set up before F8 is pressed, 300 ms after Esc closes the first one.
    // The members screen itself is closed only after both dialogs are closed.
    stops << Stop{QStringLiteral("hykzlForm"), byAction(QStringLiteral("keyF10")),
                  [](QWidget *w, std::function<void()> next) {
                      w->setGeometry(w->screen()->availableGeometry());
                      QTimer::singleShot(400, qApp, [w, next] {
                          save(w, QStringLiteral("members.png"));
                          whenShown(QStringLiteral("DhlpForm"), [w, next](QWidget *gift) {
                              type(gift, QStringLiteral("jfedit"), QStringLiteral("100"));
                              save(gift, QStringLiteral("gift.png"));
                              press(gift, Qt::Key_Escape);
                              whenShown(QStringLiteral("JfhsForm"), [w, next](QWidget *rate) {
                                  save(rate, QStringLiteral("rate.png"));
                                  press(rate, Qt::Key_Escape);
                                  QTimer::singleShot(300, qApp, [w, next] {
                                      press(w, Qt::Key_Escape);
                                      QTimer::singleShot(200, qApp, next);
                                  });
                              });
                              QTimer::singleShot(300, qApp, [w] { press(w, Qt::Key_F8); });
                          });
                          press(w, Qt::Key_F7);
                      });
                  }};
    // A work order filled in, a receipt with its order, the commission
    // query with the owing orders in red, and the expenses.
    seedWorkOrders();
    // Boxes that feed calculations are filled with enter() so the screen reacts to them. The rest
    // use type().
    stops << Stop{QStringLiteral("ywdForm"), byAction(QStringLiteral("keyF8")),
                  grabAndClose(QStringLiteral("work-order.png"), false, [](QWidget *w) {
                      type(w, QStringLiteral("khedit"), QStringLiteral("东方大酒店有限公司"));
                      type(w, QStringLiteral("dhedit"), QStringLiteral("13812345678"));
                      type(w, QStringLiteral("jdedit"), QStringLiteral("赵师傅"));
                      type(w, QStringLiteral("zzedit"), QStringLiteral("赵师傅"));
                      type(w, QStringLiteral("jsedit"), QStringLiteral("李明"));
                      type(w, QStringLiteral("项目名称1"), QStringLiteral("门头灯箱"));
                      type(w, QStringLiteral("内容1"), QStringLiteral("东方大酒店 发光字"));
                      type(w, QStringLiteral("规格1"), QStringLiteral("6米×1.2米"));
                      type(w, QStringLiteral("要求1"), QStringLiteral("LED 白光，含安装"));
                      enter(w, QStringLiteral("sl1"), QStringLiteral("1"));
                      enter(w, QStringLiteral("dj1"), QStringLiteral("1200"));
                      type(w, QStringLiteral("xm2"), QStringLiteral("写真海报"));
                      enter(w, QStringLiteral("sl2"), QStringLiteral("3"));
                      enter(w, QStringLiteral("dj2"), QStringLiteral("2.25"));
                      type(w, QStringLiteral("bz"), QStringLiteral("周五前完成"));
                      enter(w, QStringLiteral("djje"), QStringLiteral("300"));
                  })};
    stops << Stop{QStringLiteral("skForm"), byAction(QStringLiteral("keyF9")),
                  grabAndClose(QStringLiteral("receipt.png"), false, [](QWidget *w) {
                      // The number of the first seeded order, which still owes money.
                      type(w, QStringLiteral("YWDH"), QStringLiteral("2026031000001"));
                      enter(w, QStringLiteral("skje"), QStringLiteral("500"));
                  })};
    stops << Stop{QStringLiteral("sklocForm"), byAction(QStringLiteral("mi_sklocForm")),
                  grabAndClose(QStringLiteral("commissions.png"), true)};
    // Clicks the BitBtn2 button before the grab if the screen has one.
    stops << Stop{QStringLiteral("zcdjForm"), byAction(QStringLiteral("mi_zcdjForm")),
                  grabAndClose(QStringLiteral("expenses.png"), false, [](QWidget *w) {
                      if (auto *add = w->findChild<QPushButton *>(QStringLiteral("BitBtn2")))
                          add->click();
                  })};
    // A purchase with its lines, its print (as a PDF, which ./mz
    // screenshots turns into a picture) and the picker over all materials;
    // then a production issue for a work order, with its panel.
    seedDocuments();
    // Saves the screen, writes the print of the same document as a PDF when the window is a
    // Tmdform, then opens the picker with F10. The PDF result is counted either way: its path is
    // printed, or it is counted as a failure.
    stops << Stop{QStringLiteral("sprkform"), byAction(QStringLiteral("keyF4")),
                  [](QWidget *w, std::function<void()> next) {
                      type(w, QStringLiteral("gys"), QStringLiteral("华美板材有限公司"));
                      enterLines(w, {{"AL-001", "20", "35"}, {"AK-005", "6", "118.5"}, {"LED-12", "500", "1.8"},
                                     {"CT-002", "120", "8.5"}});
                      QTimer::singleShot(400, qApp, [w, next] {
                          save(w, QStringLiteral("purchase.png"));
                          if (auto *screen = qobject_cast<mz::documents::Tmdform *>(w)) {
                              const QString pdf = QDir(g_out).filePath(QStringLiteral("purchase-print.pdf"));
                              if (screen->documentPrint().pdf(pdf, w))
                                  std::printf("%s\n", qPrintable(pdf));
                              else
                                  ++g_failures;
                          }
                          // The picker watch is set up before F10 is pressed. After the picker is
                          // closed, the purchase screen is closed with a second Esc.
                          whenShown(QStringLiteral("SeleSpForm"), [w, next](QWidget *picker) {
                              save(picker, QStringLiteral("picker.png"));
                              press(picker, Qt::Key_Escape);
                              QTimer::singleShot(300, qApp, [w, next] {
                                  press(w, Qt::Key_Escape);
                                  QTimer::singleShot(200, qApp, next);
                              });
                          });
                          press(w, Qt::Key_F10);
                      });
                  }};
    stops << Stop{QStringLiteral("spxsform"), byAction(QStringLiteral("keyF2")),
                  grabAndClose(QStringLiteral("production-issue.png"), false, [](QWidget *w) {
                      // This screen takes the work order number in its "gys" box. AK-005 appears
                      // twice, so the same material takes two lines.
                      type(w, QStringLiteral("gys"), QStringLiteral("2026031000001"));
                      enterLines(w, {{"AK-005", "2", "168"}, {"LED-12", "180", "3.5"}, {"GS-010", "5", "12"},
                                     {"AK-005", "1", "168"}});
                  })};
    // These last three are grabbed at their own size, not full screen.
    stops << Stop{QStringLiteral("userqxForm"), byAction(QStringLiteral("mi_userqxForm")),
                  grabAndClose(QStringLiteral("permissions.png"))};
    stops << Stop{QStringLiteral("ePassForm"), byAction(QStringLiteral("keyF11")),
                  grabAndClose(QStringLiteral("password.png"))};
    stops << Stop{QStringLiteral("helpForm"), byAction(QStringLiteral("keyF1")),
                  grabAndClose(QStringLiteral("help.png"))};
    tour(main, stops, then);
}

// The main window as a clerk with few rights sees it: the tasks they may
// not use look greyed.
void clerkShot(QWidget *main, std::function<void()> then)
{
    // A second session with only three permissions. Once it is started and applied to the main
    // window, the tasks that need other permissions look greyed.
    mz::SessionData clerk;
    clerk.operatorId = QStringLiteral("002");
    clerk.operatorName = QStringLiteral("小李");
    for (const char *p : {"业务管理", "商品采购", "采购记录"})
        clerk.permissions.insert(QString::fromUtf8(p), true);
    mz::SessionWriter::begin(clerk);
    // The cast guards against a main window of another type; in that case the picture shows the
    // old permissions.
    if (auto *window = qobject_cast<mz::Tmain *>(main))
        window->applyPermissions(mz::Session::current());
    QTimer::singleShot(300, qApp, [main, then] {
        save(main, QStringLiteral("main-window-clerk.png"));
        then();
    });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    mz::applyLook(app);
    mz::installChineseTranslations(app);
    // mkpath creates the folder and any missing parents, and does nothing if it already exists.
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("shots");
    QDir().mkpath(g_out);
    // Printed lives until main returns, so the installed message service outlives every message
    // shown during runShell.
    Printed printed;
    mz::msg::install(&printed);

    // The database lives in a temporary folder that is removed when main ends, so each run starts
    // with an empty database and goes through the first-operator screen.
    QTemporaryDir dir;
    if (!mz::openProgramDatabase(dir.filePath(QStringLiteral("mzdb.mdb"))).opened)
        return 1;

    const QString password = QStringLiteral("Shop-2026");
    // All three watches are set up before runShell, which does not return until the end. Each one
    // polls from now, so the main window must appear within about ten seconds of the start.
    whenShown(QStringLiteral("FirstOperatorForm"), [password](QWidget *w) {
        type(w, QStringLiteral("gh"), QStringLiteral("001"));
        type(w, QStringLiteral("xm"), QStringLiteral("王店长"));
        type(w, QStringLiteral("mm1"), password);
        type(w, QStringLiteral("mm2"), password);
        save(w, QStringLiteral("first-operator.png"));
        // F2 confirms the first operator, and F1 then submits the login.
        press(w, Qt::Key_F2);
    });
    whenShown(QStringLiteral("LoginForm"), [password](QWidget *w) {
        type(w, QStringLiteral("idedit"), QStringLiteral("001"));
        type(w, QStringLiteral("mm"), password);
        save(w, QStringLiteral("login.png"));
        press(w, Qt::Key_F1);
    });
    whenShown(QStringLiteral("main"), [password](QWidget *main) {
        main->setGeometry(main->screen()->availableGeometry());
        // Putting the cursor in the bottom-right corner keeps any button from being drawn in its
        // hover state.
        QCursor::setPos(main->screen(), main->screen()->geometry().bottomRight()); // no hover highlight
        QTimer::singleShot(400, qApp, [main, password] {
            save(main, QStringLiteral("main-window.png"));
            // The lock-time settings are closed with Esc. The lock screen's watch below is set up
            // only after the trigger call for the settings returns.
            whenShown(QStringLiteral("stm_form"), [](QWidget *w) {
                save(w, QStringLiteral("lock-time-settings.png"));
                press(w, Qt::Key_Escape);
            });
            trigger(main, QStringLiteral("mi_stm_form"));
            whenShown(QStringLiteral("rlog_Form"), [main, password](QWidget *w) {
                save(w, QStringLiteral("lock.png"));
                type(w, QStringLiteral("redit"), password);
                // The same password as the one given to the first operator, so the lock should
                // accept it.
                press(w, Qt::Key_F2);
                QTimer::singleShot(300, qApp, [main] {
                    // A lock screen still up after 300 ms is counted as a failure, but the tour
                    // still runs.
                    if (shownWindow(QStringLiteral("rlog_Form"))) {
                        std::fprintf(stderr, "mozhou-shots: the lock screen did not unlock\n");
                        ++g_failures;
                    }
                    // The chain runs the screen tour, then the clerk's view, and finally closes
                    // the main window to end the run.
                    screenShots(main, [main] { clerkShot(main, [main] { main->close(); }); });
                });
            });
            trigger(main, QStringLiteral("mi_rlog_Form"));
        });
    });

    // No database file is passed, so no background file check runs beside the main window.
    const int code = mz::runShell(app);
    return g_failures ? 1 : code;
}
