/*
 * Builds the main window and gates every command by permission names. Two tables drive it. The
 * menu table yields menu actions through command(), which records them in m_gates. The key table
 * yields shortcuts through buildKeys, with a picture button for some of them, recorded in
 * m_pictures or m_keys. applyPermissions copies the session's rights into m_permissions and calls
 * gate(), which greys menu entries and drop-downs and restyles the buttons. openScreen sends help,
 * locking, lock settings and production issue to their own handlers and any other name to
 * screens::open. A one-second timer shows idle seconds and locks the window when the trigger
 * fires. A menu-bar event filter and escape() decide whether Esc ends the program.
 */
#include "app/posmain.h"

#include "app/help.h"
#include "app/logincheck.h"
#include "app/rlog.h"
#include "kit/screens.h"
#include "session/session.h"
#include "app/startup.h"
#include "app/stmform.h"
#include "data/clock.h"
#include "data/error.h"
#include "data/format.h"
#include "kit/form.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "data/schema.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace mz {

namespace {

// These four names are caught by openScreen before screens::open is reached.
const QString kHelp = QStringLiteral("help");
const QString kLock = QStringLiteral("rlog_Form");
const QString kLockSettings = QStringLiteral("stm_form");
const QString kProductionIssue = QStringLiteral("spxsform");

struct Item {
    // The separator constant relies on this: a default Item has an empty caption and an empty
    // permission list.
    QString caption; // empty: a separator
    QString screen;
    QStringList permissions;
};

struct Top {
    QString caption;
    QString objectName;
    QList<Item> items; // the drop-down is greyed when none of them may be used
};

// Builds a one-name permission list. An Item or Key with an empty list is allowed to everyone,
// because allowed() finds nothing to refuse.
QStringList need(const char *permission) { return {QString::fromUtf8(permission)}; }

const Item separator{};

const QString kNotPermitted = QStringLiteral("没有此功能的权限!");

// The menu bar, caption for caption. Each screen needs one permission,
// whichever way it is reached: the statistics need 统计报表, the master
// data 基础信息, the system settings 系统设置. The permission grid hands
// out rights like the operator screen, so both need 系统设置 wherever
// their entries stand; changing one's own password needs nothing.
QList<Top> menuEntries()
{
    // Each item's action is named "mi_" plus its screen name, so 收款 under 业务管理 becomes
    // "mi_skForm". permitted() looks entries up by that name.
    return {
        {QStringLiteral("[业务管理 &A]"), QStringLiteral("N1"),
         {{QStringLiteral("客户业务制作单"), QStringLiteral("ywdForm"), need("业务管理")},
          {QStringLiteral("制作单收款"), QStringLiteral("skForm"), need("业务管理")},
          separator,
          {QStringLiteral("支出登记"), QStringLiteral("zcdjForm"), need("业务管理")}}},
        {QStringLiteral("[制作管理 &B ]"), QStringLiteral("N2"),
         {{QStringLiteral("制作下单 "), kProductionIssue, need("商品销售")},
          {QStringLiteral("制作下单查询 "), QStringLiteral("spxslocForm"), need("销售记录")},
          separator,
          {QStringLiteral("退货返工 "), QStringLiteral("xsthform"), need("销售退货")},
          {QStringLiteral("退货返工记录查询 "), QStringLiteral("XsthLocForm"), need("销售退货记录")}}},
        {QStringLiteral("采购管理 &C]"), QStringLiteral("N3"),
         {{QStringLiteral("材料采购"), QStringLiteral("sprkform"), need("商品采购")},
          {QStringLiteral("采购记录查询"), QStringLiteral("sprklocForm"), need("采购记录")},
          separator,
          {QStringLiteral("材料退货"), QStringLiteral("rkthform"), need("采购退货")},
          {QStringLiteral("退货记录查询"), QStringLiteral("rkthlocForm"), need("采购退货记录")}}},
        {QStringLiteral("[库存管理 &D]"), QStringLiteral("N4"),
         {{QStringLiteral("材料调拨"), QStringLiteral("SpdbForm"), need("商品调拨")},
          {QStringLiteral("材料调拨查询"), QStringLiteral("spdbLocForm"), need("调拨记录")},
          separator,
          {QStringLiteral("材料报废"), QStringLiteral("spbfForm"), need("商品报废")},
          {QStringLiteral("材料报废查询"), QStringLiteral("spbfLocForm"), need("报废记录")},
          separator,
          {QStringLiteral("材料库存及盘点"), QStringLiteral("ckpdForm"), need("库存盘点")},
          {QStringLiteral("采购计划"), QStringLiteral("jhjhForm"), need("进货计划")}}},
        {QStringLiteral("[统计报表 &E]"), QStringLiteral("N5"),
         {{QStringLiteral("业务收款及提成统计"), QStringLiteral("sklocForm"), need("统计报表")},
          {QStringLiteral("支出统计查询"), QStringLiteral("zclocForm"), need("统计报表")},
          {QStringLiteral("每日业务制作利润统计表"), QStringLiteral("xslrtjForm"), need("统计报表")},
          {QStringLiteral("经营情况及合计利润统计"), QStringLiteral("JytjForm"), need("统计报表")},
          {QStringLiteral("材料进销存统计明细表"), QStringLiteral("jxcmxbForm"), need("统计报表")},
          {QStringLiteral("材料销售排行榜"), QStringLiteral("xspxbform"), need("统计报表")},
          separator,
          {QStringLiteral("用户登录查询"), QStringLiteral("DlLocForm"), need("统计报表")}}},
        {QStringLiteral("[基础信息 &F]"), QStringLiteral("N6"),
         {{QStringLiteral("材料资料"), QStringLiteral("SpzlForm"), need("基础信息")},
          {QStringLiteral("材料类别"), QStringLiteral("SplbForm"), need("基础信息")},
          {QStringLiteral("材料单位"), QStringLiteral("SpdwForm"), need("基础信息")},
          {QStringLiteral("仓库资料"), QStringLiteral("CkzlForm"), need("基础信息")},
          separator,
          {QStringLiteral("客户资料"), QStringLiteral("KhzlForm"), need("基础信息")},
          {QStringLiteral("供应商资料"), QStringLiteral("GyszlForm"), need("基础信息")},
          {QStringLiteral("员工资料"), QStringLiteral("ygzlForm"), need("基础信息")},
          separator,
          {QStringLiteral("权限管理"), QStringLiteral("userqxForm"), need("系统设置")}}},
        {QStringLiteral("[系统设置 &G"), QStringLiteral("N7"),
         {{QStringLiteral("添加删除操作员"), QStringLiteral("AddczForm"), need("系统设置")},
          {QStringLiteral("用户密码修改"), QStringLiteral("ePassForm"), {}},
          separator,
          {QStringLiteral("系统参数设置"), QStringLiteral("SysForm"), need("系统设置")},
          separator,
          {QStringLiteral("数据备份"), QStringLiteral("sjbk_form"), need("系统设置")},
          {QStringLiteral("数据恢复"), QStringLiteral("sjhf_form"), need("系统设置")},
          separator,
          {QStringLiteral("自动锁定设置"), kLockSettings, need("系统设置")},
          {QStringLiteral("锁定系统"), kLock, need("系统设置")}}},
        {QStringLiteral("[关于系统 &H]"), QStringLiteral("N8"),
         {{QStringLiteral("帮助"), kHelp, {}},
          separator,
          {QStringLiteral("版本信息"), QStringLiteral("verForm"), {}}}},
    };
}

// The keys and picture buttons. A key needs what its menu entry needs, so
// a key is never a way round a permission; a key or picture button that
// the operator may not use says so instead of doing nothing.
struct Key {
    // Shortcut that triggers the command. F1, F10 and F11 have no picture button and exist only as
    // keys.
    QKeySequence key;
    QString objectName;
    // Screen name handed to openScreen.
    QString screen;
    QStringList permissions;
    // The picture button showing the key, if any.
    QString button;
    // Used as the action's text and tooltip caption. The trailing key name is part of the caption
    // text itself.
    QString caption;
    QString glyph;
    QColor colour;
};

QList<Key> keys()
{
    // The nine entries with a button fill the picture grid three to a row, in this order, so F8,
    // F9 and F2 form the top row.
    return {
        {QKeySequence(Qt::Key_F8), QStringLiteral("keyF8"), QStringLiteral("ywdForm"), need("业务管理"),
         QStringLiteral("f8btn"), QStringLiteral("业务接单F8"), QStringLiteral("接"), QColor(0x2f, 0x6f, 0xb5)},
        {QKeySequence(Qt::Key_F9), QStringLiteral("keyF9"), QStringLiteral("skForm"), need("业务管理"),
         QStringLiteral("f9btn"), QStringLiteral("制作单收款F9"), QStringLiteral("收"), QColor(0x2e, 0x8b, 0x57)},
        {QKeySequence(Qt::Key_F2), QStringLiteral("keyF2"), kProductionIssue, need("商品销售"),
         QStringLiteral("f2btn"), QStringLiteral("制作下单F2"), QStringLiteral("制"), QColor(0xc0, 0x6a, 0x1d)},
        {QKeySequence(Qt::Key_F3), QStringLiteral("keyF3"), QStringLiteral("xsthform"), need("销售退货"),
         QStringLiteral("f3btn"), QStringLiteral("退货返工F3"), QStringLiteral("返"), QColor(0xa6, 0x3d, 0x40)},
        {QKeySequence(Qt::Key_F4), QStringLiteral("keyF4"), QStringLiteral("sprkform"), need("商品采购"),
         QStringLiteral("f4btn"), QStringLiteral("材料采购F4"), QStringLiteral("购"), QColor(0x3b, 0x7d, 0x8c)},
        {QKeySequence(Qt::Key_F5), QStringLiteral("keyF5"), QStringLiteral("rkthform"), need("采购退货"),
         QStringLiteral("f5btn"), QStringLiteral("材料退货F5"), QStringLiteral("退"), QColor(0x7a, 0x5c, 0xa8)},
        {QKeySequence(Qt::Key_F6), QStringLiteral("keyF6"), QStringLiteral("SpdbForm"), need("商品调拨"),
         QStringLiteral("f6btn"), QStringLiteral("材料调拨F6"), QStringLiteral("调"), QColor(0x4a, 0x7a, 0x3a)},
        {QKeySequence(Qt::Key_F7), QStringLiteral("keyF7"), QStringLiteral("spbfForm"), need("商品报废"),
         QStringLiteral("f7btn"), QStringLiteral("材料报废F7"), QStringLiteral("废"), QColor(0x6b, 0x6f, 0x78)},
        {QKeySequence(Qt::Key_Home), QStringLiteral("keyHome"), QStringLiteral("ckpdForm"), need("库存盘点"),
         QStringLiteral("hbtn"), QStringLiteral("材料库存Home"), QStringLiteral("库"), QColor(0x8c, 0x6d, 0x2c)},
        {QKeySequence(Qt::Key_F1), QStringLiteral("keyF1"), kHelp, {}, {}, QStringLiteral("帮助"), {}, {}},
        // Member cards are master data; every operator may change their
        // own password.
        {QKeySequence(Qt::Key_F10), QStringLiteral("keyF10"), QStringLiteral("hykzlForm"), need("基础信息"), {},
         QStringLiteral("会员卡资料"), {}, {}},
        {QKeySequence(Qt::Key_F11), QStringLiteral("keyF11"), QStringLiteral("ePassForm"), {}, {},
         QStringLiteral("修改密码"), {}, {}},
    };
}

// The picture of a picture button: a coloured tile with the task's first
// character, drawn so the program needs no image files.
QIcon tileIcon(const QString &glyph, const QColor &colour, bool grey = false)
{
    // The icon carries two pixmaps. The Disabled one is always grey, and with grey set the Normal
    // one is grey too, which is how gate() shows a forbidden but still clickable button.
    QIcon icon;
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
        QPixmap pixmap(128, 128);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 0, 128);
        const QColor c = mode == QIcon::Normal && !grey ? colour : QColor(0xb8, 0xbd, 0xc4);
        g.setColorAt(0, c.lighter(125));
        g.setColorAt(1, c);
        p.setBrush(g);
        p.setPen(Qt::NoPen);
        // A 4-pixel margin on each side leaves a 120-pixel rounded tile on the 128-pixel canvas.
        p.drawRoundedRect(QRectF(4, 4, 120, 120), 22, 22);
        QFont f(QStringLiteral("Noto Sans CJK SC"));
        f.setPixelSize(68);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // The text box is 124 pixels tall, so the glyph centres at y=62 and sits 2 pixels above
        // the tile's centre.
        p.drawText(QRectF(0, 0, 128, 124), Qt::AlignCenter, glyph);
        p.end();
        icon.addPixmap(pixmap, mode);
    }
    return icon;
}

// The picture behind the picture buttons.
class Backdrop : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Positions and radii are fractions of the widget's size, so the picture scales with the
    // window. Both radii of each circle come from width, so the circles stay round.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(0xe8, 0xef, 0xf7));
        g.setColorAt(1, QColor(0xf7, 0xf3, 0xea));
        p.fillRect(rect(), g);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2f, 0x6f, 0xb5, 18));
        p.drawEllipse(QPointF(width() * 0.92, height() * 0.12), width() * 0.25, width() * 0.25);
        p.setBrush(QColor(0xc0, 0x6a, 0x1d, 14));
        p.drawEllipse(QPointF(width() * 0.05, height() * 0.95), width() * 0.2, width() * 0.2);
    }
};

} // namespace

Tmain::Tmain(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(kMainWindowTitle);
    // buildPictureButtons must run before buildKeys, because buildKeys finds each button by object
    // name and uses it at once.
    buildMenu();
    buildPictureButtons();
    buildKeys();
    // m_permissions is still empty here, so every entry with a non-empty permission list comes out
    // disabled. Only help, version, password change and exit stay usable.
    gate(); // nothing is permitted before an operator's permissions apply
    prepareScreen(this);

    // Hidden labels that carry the lock time and the idle seconds; tick() rewrites the idle label
    // every second.
    m_lockTime = new QLabel(this);
    m_lockTime->setObjectName(QStringLiteral("em"));
    m_lockTime->hide();
    m_idleTime = new QLabel(this);
    m_idleTime->setObjectName(QStringLiteral("tm"));
    m_idleTime->hide();

    form::hintBar({}, statusBar());
    // Created without a parent; addWidget gives it to the status bar.
    m_operator = new QLabel;
    m_operator->setObjectName(QStringLiteral("operatorLabel"));
    statusBar()->addWidget(m_operator, 1);
    statusBar()->addPermanentWidget(new QLabel(QStringLiteral("F1 帮助    Esc 退出系统")));

    m_idle = new IdleMonitor(this);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Tmain::tick);
    // The timer starts before anyone logs in. tick() still refreshes the idle label then, but
    // never locks.
    m_timer->start();
    resize(1100, 720);
}

Tmain::~Tmain() = default;

// Menu actions do no permission check when triggered; they depend on gate() having disabled them.
// Keys check inside their own lambda.
QAction *Tmain::command(const QString &objectName, const QString &caption, const QString &screen,
                        const QStringList &permissions)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(objectName);
    // The screen name is captured by value, so the lambda keeps its own copy after the table is
    // gone.
    connect(action, &QAction::triggered, this, [this, screen] { openScreen(screen); });
    m_gates.append({action, permissions});
    return action;
}

void Tmain::buildMenu()
{
    QMenuBar *bar = QMainWindow::menuBar();
    bar->setObjectName(QStringLiteral("MMenu"));
    // Watching the bar lets eventFilter note clicks that open nothing, which escape() then
    // honours.
    bar->installEventFilter(this);
    for (const Top &top : menuEntries()) {
        QMenu *menu = bar->addMenu(top.caption);
        menu->setObjectName(top.objectName);
        QList<QAction *> items;
        for (const Item &item : top.items) {
            if (item.caption.isEmpty()) {
                menu->addSeparator();
                continue;
            }
            QAction *entry = command(QStringLiteral("mi_") + item.screen, item.caption, item.screen, item.permissions);
            menu->addAction(entry);
            items << entry;
        }
        // Pairs the drop-down's own action with its item actions, so gate() can grey a whole
        // drop-down.
        m_menus.append({menu->menuAction(), items});
    }
    // The exit entry is not recorded in m_gates, so it is never greyed.
    QAction *exit = bar->addAction(QStringLiteral("[退出 &X]"));
    exit->setObjectName(QStringLiteral("exitItem"));
    connect(exit, &QAction::triggered, this, &Tmain::confirmExit);
}

void Tmain::buildPictureButtons()
{
    auto *backdrop = new Backdrop;
    auto *outer = new QVBoxLayout(backdrop);
    outer->setContentsMargins(48, 28, 48, 28);
    auto *title = new QLabel(kMainWindowTitle.trimmed());
    title->setObjectName(QStringLiteral("title"));
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() + 12);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: #24466e;"));
    title->setAlignment(Qt::AlignCenter);
    outer->addWidget(title);
    outer->addStretch(1);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(36);
    grid->setVerticalSpacing(28);
    int placed = 0;
    QFont bf = font();
    bf.setPointSize(bf.pointSize() + 4);
    bf.setBold(true);
    for (const Key &k : keys()) {
        // Key-only entries such as F1, F10 and F11 get no button here.
        if (k.button.isEmpty())
            continue;
        auto *button = new QToolButton;
        button->setObjectName(k.button);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(64, 64));
        button->setAutoRaise(true);
        button->setFont(bf);
        button->setMinimumWidth(230);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        // A task the operator may not use looks greyed, yet a click on it
        // says why nothing opens.
        button->setStyleSheet(QStringLiteral(
            "QToolButton { color: #1f2d3d; padding: 8px 14px; border-radius: 10px; }"
            "QToolButton:hover { background: rgba(255,255,255,200); }"
            "QToolButton[forbidden=\"true\"] { color: #9aa3ad; }"));
        button->setProperty("caption", k.caption);
        // Row is placed/3 and column placed%3; the fifth button (placed=4) lands at row 1, column
        // 1.
        grid->addWidget(button, placed / 3, placed % 3);
        ++placed;
    }
    auto *centre = new QHBoxLayout;
    centre->addStretch();
    centre->addLayout(grid);
    centre->addStretch();
    outer->addLayout(centre);
    outer->addStretch(2);
    setCentralWidget(backdrop);
}

void Tmain::buildKeys()
{
    for (const Key &k : keys()) {
        QAction *action = addCommand(this, k.caption, k.key,
                                     [this, screen = k.screen, permissions = k.permissions] {
                                         // Keys and picture buttons stay enabled and check at
                                         // trigger time, so a forbidden press shows a warning
                                         // instead of doing nothing.
                                         if (!allowed(permissions)) {
                                             msg::warning(kNotPermitted, this);
                                             return;
                                         }
                                         openScreen(screen);
                                     });
        action->setObjectName(k.objectName);
        if (!k.button.isEmpty()) {
            // Relies on buildPictureButtons having created a button with this name; without it the
            // pointer would be null.
            auto *button = findChild<QToolButton *>(k.button);
            action->setIcon(tileIcon(k.glyph, k.colour));
            // The button takes its text and icon from the action and triggers it when clicked.
            button->setDefaultAction(action);
            // Both icons are drawn once here, so gate() only swaps them on each permission change.
            m_pictures.append({button, action, k.permissions, tileIcon(k.glyph, k.colour),
                               tileIcon(k.glyph, k.colour, true)});
        } else {
            // Key-only actions are consulted only by permitted(); gate() never changes them.
            m_keys.append({action, k.permissions});
        }
    }
    // Esc goes through escape(), which may swallow it, rather than straight to close().
    QAction *esc = addCommand(this, QStringLiteral("退出"), QKeySequence(Qt::Key_Escape), [this] { escape(); });
    esc->setObjectName(QStringLiteral("keyEsc"));
}

// Every listed name must be true. A name absent from m_permissions reads as false, and an empty
// list is always allowed.
bool Tmain::allowed(const QStringList &permissions) const
{
    for (const QString &p : permissions) {
        if (!m_permissions.value(p))
            return false;
    }
    return true;
}

// Looks the name up in menu entries, then key-only actions, then picture buttons or their actions.
// A name found nowhere counts as permitted.
bool Tmain::permitted(const QString &objectName) const
{
    for (const Gate &g : m_gates) {
        if (g.action->objectName() == objectName)
            return allowed(g.permissions);
    }
    for (const Gate &g : m_keys) {
        if (g.action->objectName() == objectName)
            return allowed(g.permissions);
    }
    for (const Picture &p : m_pictures) {
        if (p.button->objectName() == objectName || p.action->objectName() == objectName)
            return allowed(p.permissions);
    }
    return true;
}

void Tmain::applyPermissions(const Session &session)
{
    // Cleared first, so none of the previous operator's rights survive a change of operator.
    m_permissions.clear();
    // Only schema permission columns are taken; any other name later asked of allowed() reads
    // false.
    for (const QString &p : schema::permissionColumns())
        m_permissions.insert(p, session.may(p));
    gate();
    m_lockTime->setText(session.lockTime());
    // The ID is trimmed for display because check() keeps it as typed.
    m_operator->setText(QStringLiteral("操作员：%1  %2").arg(session.operatorId().trimmed(), session.operatorName()));
}

// Menu entries the operator may not use are greyed, and so is a drop-down
// none of whose entries may be used. Keys and picture buttons stay live to
// say that the operator has no such permission; the buttons look greyed.
void Tmain::gate()
{
    // Items are enabled first, because the drop-down pass below reads their isEnabled state.
    for (const Gate &g : std::as_const(m_gates))
        g.action->setEnabled(allowed(g.permissions));
    for (const Menu &m : std::as_const(m_menus)) {
        bool any = false;
        // A drop-down is enabled if any of its items is; 关于系统 always stays enabled, since none of
        // its items need a permission.
        for (const QAction *item : m.items)
            any = any || item->isEnabled();
        m.top->setEnabled(any);
    }
    for (const Picture &p : std::as_const(m_pictures)) {
        const bool forbidden = !allowed(p.permissions);
        p.button->setProperty("forbidden", forbidden);
        p.button->setCursor(forbidden ? Qt::ArrowCursor : Qt::PointingHandCursor);
        p.action->setIcon(forbidden ? p.greyIcon : p.icon);
        // Unpolish and polish make the stylesheet read the changed forbidden property again;
        // setting the property alone does not restyle the button.
        p.button->style()->unpolish(p.button);
        p.button->style()->polish(p.button);
    }
}

void Tmain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The login row is written once per window, and only after an operator has logged in.
    if (m_logged || !Session::current().loggedIn())
        return;
    m_logged = true;
    // Idle time counts from the moment the window first shows with a session.
    m_idle->restart();
    try {
        login::writeLoginLog(Session::current());
    } catch (const DbError &e) {
        // A failed log write is reported, but the window stays open.
        msg::error(e.message(), this);
    }
}

void Tmain::openScreen(const QString &name)
{
    if (name == kHelp) {
        // Help and lock-settings dialogs are created on first use and reused after that.
        if (!m_help)
            m_help = new THelpForm(this);
        m_help->showDocument();
    } else if (name == kLock) {
        lockNow();
    } else if (name == kLockSettings) {
        if (!m_stm)
            m_stm = new Tstm_form(this);
        m_stm->exec();
    } else if (name == kProductionIssue) {
        openProductionIssue();
    } else {
        screens::open(name, this);
    }
}

// The production issue screen is shown as the work-order issue: its
// caption and heading, with the work-order panel, details and posting
// button visible.
void Tmain::openProductionIssue()
{
    // A null instance means the screen is unavailable, so the user is told and nothing opens.
    QDialog *screen = screens::instance(kProductionIssue, this);
    if (!screen) {
        msg::info(screens::kNotAvailable, this);
        return;
    }
    const QString caption = QStringLiteral("业务制作单下单");
    screen->setWindowTitle(caption);
    if (auto *heading = screen->findChild<QLabel *>(QStringLiteral("Label1")))
        heading->setText(caption);
    // Each of the three widgets is shown if the screen has one by that name; missing names are
    // skipped.
    for (const char *name : {"Panel2", "gzbtn", "ywdzl"})
        if (auto *w = screen->findChild<QWidget *>(QString::fromLatin1(name)))
            w->setVisible(true);
    screen->exec();
}

void Tmain::lockNow()
{
    if (!m_lock)
        m_lock = new Trlog_Form(this);
    // One lock screen at a time: if it is up already, it stays.
    if (m_lock->isVisible()) {
        m_lock->raise();
        m_lock->activateWindow();
        return;
    }
    // Over the whole screen, also where no window manager maximises it.
    m_lock->setGeometry(screen()->geometry());
    // exec blocks until the lock screen closes. Restarting the idle count afterwards means the
    // time spent locked does not trigger another lock at once.
    m_lock->exec();
    m_idle->restart();
}

// Esc ends the program at once, unless it is the Esc with which the
// operator leaves a menu: one that closes a drop-down, leaves the menu
// bar, or follows a click on a greyed menu that opened nothing.
void Tmain::escape()
{
    // An open drop-down or an active menu-bar action means this Esc belongs to the menu.
    if (QApplication::activePopupWidget() || menuBar()->activeAction())
        return;
    // A recent click on empty bar space or a greyed menu swallows exactly one Esc; invalidating it
    // lets the next Esc close the window.
    if (m_menuClick.isValid() && m_menuClick.elapsed() < kMenuClickGraceMs) {
        m_menuClick.invalidate();
        return;
    }
    close();
}

bool Tmain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == menuBar()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // actionAt returns null over bar space that holds no action.
            const QAction *hit = menuBar()->actionAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            if (!hit || !hit->isEnabled())
                m_menuClick.start();
            else
                m_menuClick.invalidate();
        }
    }
    // The filter only observes; the event always continues to the menu bar.
    return QMainWindow::eventFilter(watched, event);
}

void Tmain::confirmExit()
{
    // The window closes only if the user confirms.
    if (msg::ask(QStringLiteral("您是否确定要退出系统?"), this))
        close();
}

void Tmain::tick()
{
    const qint64 idle = m_idle->idleSeconds();
    m_idleTime->setText(QString::number(idle));
    if (!Session::current().loggedIn())
        return;
    // The lock delay comes from the session on every tick, so a changed setting applies without a
    // restart.
    if (m_trigger.tick(idle, Session::current().lockSeconds()))
        lockNow();
}

} // namespace mz
