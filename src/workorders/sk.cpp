/*
 * Builds the dialog for taking a payment on a registered work order and drives its cycle. A number
 * typed or picked from the list of owing orders triggers load, which fills the read-only boxes,
 * the receipts list and the picture from workorder::findOrder. It also remembers the order's
 * number and version in m_loaded and m_version. Leaving the amount box recomputes the owed box
 * through workorder::owed. saveAndPrint saves through workorder::saveReceipt with the remembered
 * version and reloads if another computer changed the order; otherwise it offers the receipt built
 * by receipt(). Every box is kept in m_boxes under its object name and reached through box().
 */
#include "workorders/sk.h"

#include "data/capitals.h"
#include "data/error.h"
#include "data/format.h"
#include "data/sql.h"
#include "kit/dropdown.h"
#include "kit/form.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "kit/numberbox.h"
#include "kit/querymodel.h"
#include "workorders/workorder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace mz::workorders {

namespace {

// Box name -> column, for the boxes that only show the order.
const QList<QPair<QString, QString>> &shownBoxes()
{
    // Built once, on the first call. Most item boxes are named after their column, except
    // DBEdit1..3, which show 单位1..3, and the short-named header and total boxes.
    static const QList<QPair<QString, QString>> boxes = [] {
        QList<QPair<QString, QString>> b = {{"khedit", "客户名称"}, {"dhedit", "客户电话"}, {"jddate", "中文日期"},
                                            {"jdedit", "接单员"},   {"zzedit", "制作人"},   {"jsedit", "经手人"}};
        // Three item rows of eight boxes each, using the same names the constructor gives the item
        // boxes.
        for (int i = 1; i <= 3; ++i) {
            const QString n = QString::number(i);
            b << qMakePair(QStringLiteral("项目名称") + n, QStringLiteral("项目名称") + n)
              << qMakePair(QStringLiteral("内容") + n, QStringLiteral("内容") + n)
              << qMakePair(QStringLiteral("规格") + n, QStringLiteral("规格") + n)
              << qMakePair(QStringLiteral("要求") + n, QStringLiteral("要求") + n)
              << qMakePair(QStringLiteral("数量") + n, QStringLiteral("数量") + n)
              << qMakePair(QStringLiteral("DBEdit") + n, QStringLiteral("单位") + n)
              << qMakePair(QStringLiteral("单价") + n, QStringLiteral("单价") + n)
              << qMakePair(QStringLiteral("金额") + n, QStringLiteral("金额") + n);
        }
        b << qMakePair(QStringLiteral("bz"), QStringLiteral("备注"))
          << qMakePair(QStringLiteral("zzje"), QStringLiteral("制作金额"))
          << qMakePair(QStringLiteral("djje"), QStringLiteral("定金"))
          << qMakePair(QStringLiteral("qkje"), QStringLiteral("欠款"));
        return b;
    }();
    return boxes;
}

// 金额1..3 are caught by the prefix. 制作金额 does not start with 金额, so it is listed on its own along
// with the deposit and debt.
bool isMoney(const QString &column)
{
    return column.startsWith(QStringLiteral("金额")) || column == QStringLiteral("制作金额")
        || column == QStringLiteral("定金") || column == QStringLiteral("欠款");
}

// Null or invalid values show as blank. Money columns get one decimal. Other numbers, such as a
// quantity stored as an Int, go through fmt::plain. Everything else shows as stored text.
QString shownValue(const QString &column, const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (isMoney(column))
        return fmt::oneDecimal(v.toDouble());
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return fmt::plain(v.toDouble());
    return v.toString();
}

} // namespace

// The receipts model is parented to the dialog, which deletes it with the dialog.
TskForm::TskForm(QWidget *parent) : QDialog(parent), m_receipts(new QueryModel(this))
{
    setObjectName(QStringLiteral("skForm"));
    setWindowTitle(QStringLiteral("业务制作单收款"));
    auto *outer = new QVBoxLayout(this);

    auto *choose = new QHBoxLayout;
    m_number = form::labelled(choose, QStringLiteral("YWDH"), QStringLiteral("选择业务单号："), new QLineEdit);
    m_number->setMaxLength(50);
    m_number->setMinimumWidth(180);
    // A narrow list button beside the number. With click focus only, Tab passes it by.
    m_owing = form::add(choose, QStringLiteral("sywd"), new DropDown);
    m_owing->setFixedWidth(28);
    m_owing->setFocusPolicy(Qt::ClickFocus);
    choose->addStretch();
    outer->addLayout(choose);

    auto *order = new QGridLayout;
    // Labels a box, makes it read-only and registers it in m_boxes under its object name. load
    // relies on every name in shownBoxes being registered either here or in the item loop below.
    auto shown = [this](QGridLayout *g, int row, int col, const QString &name, const QString &label, int span = 1) {
        QLineEdit *b = form::showOnly(form::labelled(g, row, col, name, label, new QLineEdit, span));
        m_boxes.insert(name, b);
        return b;
    };
    shown(order, 0, 0, QStringLiteral("khedit"), QStringLiteral("客户名称："));
    shown(order, 0, 2, QStringLiteral("dhedit"), QStringLiteral("客户电话："));
    shown(order, 0, 4, QStringLiteral("jddate"), QStringLiteral("接单日期："));
    shown(order, 1, 0, QStringLiteral("jdedit"), QStringLiteral("接单员："));
    shown(order, 1, 2, QStringLiteral("zzedit"), QStringLiteral("制作人："));
    shown(order, 1, 4, QStringLiteral("jsedit"), QStringLiteral("经手人："));
    outer->addLayout(order);

    auto *items = new QGroupBox(QStringLiteral("制作项目"));
    auto *ig = new QGridLayout(items);
    const QStringList titles = {"项目名称", "内容", "规格", "要求", "数量", "单位", "单价", "金额"};
    for (int c = 0; c < titles.size(); ++c)
        ig->addWidget(new QLabel(titles[c]), 0, c);
    for (int i = 1; i <= 3; ++i) {
        const QString n = QString::number(i);
        const QStringList names = {QStringLiteral("项目名称") + n, QStringLiteral("内容") + n, QStringLiteral("规格") + n,
                                   QStringLiteral("要求") + n,     QStringLiteral("数量") + n, QStringLiteral("DBEdit") + n,
                                   QStringLiteral("单价") + n,     QStringLiteral("金额") + n};
        for (int c = 0; c < names.size(); ++c) {
            auto *b = form::showOnly(new QLineEdit);
            b->setObjectName(names[c]);
            // Right-aligns columns 4, 6 and 7 (quantity, unit price, amount) and leaves the unit
            // in column 5 left-aligned.
            if (c >= 4 && c != 5)
                b->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            ig->addWidget(b, i, c);
            m_boxes.insert(names[c], b);
        }
    }
    outer->addWidget(items);

    auto *money = new QGridLayout;
    shown(money, 0, 0, QStringLiteral("zzje"), QStringLiteral("制作金额："));
    shown(money, 1, 0, QStringLiteral("djje"), QStringLiteral("定金："));
    shown(money, 2, 0, QStringLiteral("qkje"), QStringLiteral("欠款金额："));
    // The received amount is the only editable number box. Its rule refuses negative amounts.
    m_boxes.insert(QStringLiteral("skje"),
                   numberbox::make(form::labelled(money, 3, 0, QStringLiteral("skje"), QStringLiteral("收款金额："), new QLineEdit),
                                   QStringLiteral("收款金额："), fmt::NumberRule::notNegative()));
    // The invoice state is editable: blank, 已开发票, or any text up to 50 characters.
    m_invoiced = form::labelled(money, 4, 0, QStringLiteral("sfkp"), QStringLiteral("是否开发票："), new QComboBox);
    m_invoiced->setEditable(true);
    m_invoiced->addItems({QString(), QStringLiteral("已开发票")});
    m_invoiced->lineEdit()->setMaxLength(50);
    shown(money, 0, 2, QStringLiteral("bz"), QStringLiteral("备注："));
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("ywdimg"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setMinimumSize(200, 100);
    money->addWidget(m_picture, 1, 3, 4, 1);
    money->setColumnStretch(3, 1);
    // Right-aligns the money, quantity and unit-price boxes among all shown boxes. This also
    // covers the totals, which the shown lambda left with the default alignment.
    for (const auto &[name, column] : shownBoxes())
        if (isMoney(column) || column.startsWith(QStringLiteral("数量")) || column.startsWith(QStringLiteral("单价")))
            box(name)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    outer->addLayout(money);

    m_history = new Grid;
    m_history->setObjectName(QStringLiteral("skjlgrid"));
    m_history->setModel(m_receipts);
    m_history->setColumns({{QStringLiteral("日期"), QStringLiteral("收款日期")},
                           {QStringLiteral("时间")},
                           {QStringLiteral("原收款金额"), {}, true, true, DisplayFormat::OneDecimal},
                           {QStringLiteral("收款金额"), QStringLiteral("收款后金额"), true, true, DisplayFormat::OneDecimal},
                           {QStringLiteral("欠款"), {}, true, true, DisplayFormat::OneDecimal},
                           {QStringLiteral("是否开发票")},
                           {QStringLiteral("工号"), QStringLiteral("操作员")}});
    m_history->setMaximumHeight(120);
    m_history->setFocusPolicy(Qt::ClickFocus);
    m_history->horizontalHeader()->setStretchLastSection(true);
    outer->addWidget(new QLabel(QStringLiteral("收款记录：")));
    outer->addWidget(m_history);

    outer->addLayout(form::buttonRow(
        this,
        {{QStringLiteral("sjdy"), QStringLiteral("打印收据及结账&S"), {}, [this] { saveAndPrint(); }},
         {QStringLiteral("BitBtn4"), QStringLiteral("关闭 &X"), QKeySequence(Qt::Key_Escape), [this] { reject(); }}},
        Qt::AlignRight));
    // Enter in the amount box moves focus to the save button.
    enterMovesTo(box(QStringLiteral("skje")), findChild<QPushButton *>(QStringLiteral("sjdy")));

    // Setting the number text fires textChanged and so runs load before the amount box takes
    // focus.
    connect(m_owing, &DropDown::picked, this, [this](const QString &number) {
        m_number->setText(number);
        box(QStringLiteral("skje"))->setFocus();
        box(QStringLiteral("skje"))->selectAll();
    });
    // Every change to the number reloads. An order counts as loaded only when findOrder finds one.
    connect(m_number, &QLineEdit::textChanged, this, &TskForm::load);
    connect(box(QStringLiteral("skje")), &QLineEdit::editingFinished, this, [this] { computeOwed(); });
    resize(900, 640);
}

// Only showing by the program reloads the list. Spontaneous shows, such as the window system
// restoring the window, are skipped. The list is opened on the first show and refreshed on later
// ones, so paid-off orders drop out.
void TskForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    try {
        if (!m_owing->isOpen())
            m_owing->open(QStringLiteral("业务单号"), [](Sql &q) {
                // Lists only orders that still owe money.
                q.add(QStringLiteral("select distinct 业务单号 from ywdM where 欠款>0 order by 业务单号"));
            });
        else
            m_owing->refresh();
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

void TskForm::load()
{
    // Cleared first. If findOrder throws, m_loaded stays empty and saveAndPrint refuses to save.
    m_loaded.clear();
    m_version = 0;
    std::optional<workorder::Registered> order;
    try {
        order = workorder::findOrder(m_number->text());
        // With no order found, the receipts query runs with an empty number instead of the typed
        // text.
        const QString number = order ? m_number->text() : QString();
        m_receipts->open([number](Sql &q) {
            q.add(QStringLiteral("select 日期, 时间, 原收款金额, 收款金额, 欠款, 是否开发票, 工号 from ywsk"));
            q.add(QStringLiteral("where 业务单号 = :dh order by id")).bind(QStringLiteral("dh"), number);
        });
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
    // With no order found, every shown box is emptied.
    for (const auto &[name, column] : shownBoxes())
        box(name)->setText(order ? shownValue(column, order->values.value(column)) : QString());
    const QVariant received = order ? order->values.value(QStringLiteral("收款金额")) : QVariant();
    // The stored amount is shown through fmt::plain, not with the one decimal used for the other
    // money boxes.
    box(QStringLiteral("skje"))->setText(received.isNull() ? QString() : fmt::plain(received.toDouble()));
    m_invoiced->setCurrentText(order ? order->values.value(QStringLiteral("是否开发票")).toString() : QString());
    QImage picture;
    if (order)
        picture.loadFromData(order->values.value(QStringLiteral("附图")).toByteArray());
    // The picture is scaled to the label's size less 8 pixels, keeping its aspect ratio. A missing
    // or unreadable picture clears the label.
    m_picture->setPixmap(picture.isNull() ? QPixmap()
                                          : QPixmap::fromImage(picture.scaled(m_picture->size() - QSize(8, 8),
                                                                              Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // Set last, and only when an order was found, so that a failure part-way leaves nothing
    // loaded.
    if (order) {
        m_loaded = m_number->text();
        m_version = order->version;
    }
}

bool TskForm::computeOwed()
{
    // m_busy stops a call made while numberbox::read is still running from reading the box again.
    // Such a call, or any call with nothing loaded, returns whether an order is loaded.
    if (m_busy || m_loaded.isEmpty())
        return !m_loaded.isEmpty();
    m_busy = true;
    std::optional<double> received;
    const bool read = numberbox::read(box(QStringLiteral("skje")), &received, this);
    m_busy = false;
    if (!read)
        return false;
    // A total that will not parse counts as 0. The deposit is passed only when it parses, so owed
    // can tell a missing deposit from a zero one; the received amount may also be empty.
    double total = 0, deposit = 0;
    fmt::parseNumber(box(QStringLiteral("zzje"))->text(), &total);
    std::optional<double> depositValue;
    if (fmt::parseNumber(box(QStringLiteral("djje"))->text(), &deposit))
        depositValue = deposit;
    box(QStringLiteral("qkje"))->setText(fmt::oneDecimal(workorder::owed(total, received, depositValue)));
    return true;
}

// Rereads the order's row from ywdM for the report dataset. The amounts printed as text are taken
// from the boxes on screen.
std::optional<report::ReportPrint> TskForm::receipt()
{
    if (m_loaded.isEmpty())
        return std::nullopt;
    Sql q(QStringLiteral("select * from ywdM"));
    q.add(QStringLiteral("where 业务单号=:dh")).bind(QStringLiteral("dh"), m_loaded).exec();
    report::ReportPrint print(QStringLiteral("sj.fr3"));
    print.dataset(QStringLiteral("sjdst"), q);
    double total = 0;
    fmt::parseNumber(box(QStringLiteral("zzje"))->text(), &total);
    for (int i = 1; i <= 3; ++i) {
        double amount = 0;
        // An item amount is printed only when its box holds a number, so empty item rows stay
        // blank.
        if (fmt::parseNumber(box(QStringLiteral("金额%1").arg(i))->text(), &amount))
            print.text(QStringLiteral("je%1").arg(i), workorder::receiptDigits(amount));
    }
    // The total comes from the 制作金额 box, printed once in figures after ￥ and once in capitals
    // after 人民币.
    print.text(QStringLiteral("zje"), QStringLiteral("￥") + fmt::money(total));
    print.text(QStringLiteral("dxje"), QStringLiteral("人民币") + amountInCapitals(total));
    print.text(QStringLiteral("gsmc"), workorder::companyName());
    return print;
}

void TskForm::saveAndPrint()
{
    // Saves only when an order is loaded and it is the one whose number is in the box.
    if (m_loaded.isEmpty() || m_loaded != m_number->text()) {
        msg::warning(QStringLiteral("没有选择业务单号，请先选择要收款的业务制作单。"), this);
        m_number->setFocus();
        return;
    }
    // Revalidates the amount and refreshes the owed box. A bad amount stops the save.
    if (!computeOwed())
        return;
    std::optional<double> received;
    // Reads the amount again to get the value to save; computeOwed has just accepted it.
    numberbox::read(box(QStringLiteral("skje")), &received, this);
    try {
        // The version remembered at load lets saveReceipt report Changed when the order was
        // altered since. In that case the dialog reloads and nothing is printed.
        const auto result = workorder::saveReceipt(m_loaded, m_version, received, m_invoiced->currentText());
        if (result == workorder::ReceiptResult::Changed) {
            msg::warning(QStringLiteral("这张业务制作单刚被另一台电脑改过，已重新读入，请核对后再收款。"), this);
            load();
            return;
        }
        // The print is offered only after the save has succeeded. receipt() gives nothing if no
        // order is loaded.
        if (msg::ask(QStringLiteral("您是否要打印收据?"), this)) {
            if (auto print = receipt())
                print->preview(this);
        }
    } catch (const Error &e) {
        msg::error(e.message(), this);
        return;
    }
    // Clearing the number fires textChanged, and load then empties the form for the next order.
    msg::warning(QStringLiteral("已经收款."), this);
    m_number->clear();
}

} // namespace mz::workorders
