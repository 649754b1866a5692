/*
 * Builds the member-card screen on the common master-data form TJcMdForm and adds two small
 * dialogs. TDhlpForm spends a member's points on a gift, and TJfhsForm sets how many yuan of
 * purchases earn one point. Both read a required whole number through a number box, call into
 * members:: and accept only when that call succeeds. The card screen opens them from its F7 and F8
 * buttons and rereads its list after a successful change. When the screen closes, it applies the
 * rate through members::applyRate.
 */
#include "masterdata/hykzl.h"

#include "data/error.h"
#include "data/format.h"
#include "kit/form.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "kit/numberbox.h"
#include "masterdata/members.h"
#include "masterdata/recordlist.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace mz::masterdata {

namespace {

// Built once; its list statement comes from members::selectLine rather than the default select
// over the member table.
const Screen &memberScreen()
{
    static const Screen s = [] {
        Screen m;
        m.objectName = QStringLiteral("hykzlForm");
        m.caption = QStringLiteral("会员卡资料及积分兑换");
        m.browseTab = QStringLiteral("会员卡浏览");
        m.detailTab = QStringLiteral("会员卡资料");
        m.table = QStringLiteral("member");
        m.orderBy = QStringLiteral("会员卡号");
        for (const char *c : {"会员卡号", "姓名", "折扣", "累计金额", "累计积分", "已用积分", "剩余积分", "性别", "备注"})
            m.grid << GridColumn{QString::fromUtf8(c), QString::fromUtf8(c)};
        for (const char *c : {"会员卡号", "姓名", "累计金额", "已用积分", "性别", "生日", "身份证号", "电话",
                              "地址", "邮编", "备注", "折扣"})
            m.boxes << DetailBox{QString::fromUtf8(c), QString::fromUtf8(c) + QStringLiteral("：")};
        m.search = {{"会员卡号", "hykh"}, {"姓名", "xm"}, {"电话", "dh"},
                    {"生日", "sr"},       {"地址", "dz"}, {"身份证号", "sfzh"}};
        m.exportTitle = QStringLiteral("会员卡资料");
        m.deleteQuestion = QStringLiteral("您是否确定要删除这张会员卡资料吗?");
        m.savedMessage = QStringLiteral("资料已保存!");
        m.canImport = false;
        m.select = members::selectLine();
        return m;
    }();
    return s;
}

// The two dialogs take whole numbers; below one is said by the logic in
// its own words, beyond an integer column by the number box.
fmt::NumberRule wholeNumber()
{
    fmt::NumberRule rule = fmt::NumberRule::count();
    rule.required = true;
    return rule;
}

QHBoxLayout *okAndClose(QDialog *dialog, std::function<void()> ok)
{
    // F2 runs the dialog's own confirm, which closes the dialog only on success. Esc rejects it,
    // so run() returns false.
    return form::buttonRow(dialog,
                           {{QStringLiteral("BitBtn1"), QStringLiteral("确定 F2"), Qt::Key_F2, std::move(ok)},
                            {QStringLiteral("BitBtn2"), QStringLiteral("关闭 Esc"), Qt::Key_Escape,
                             [dialog] { dialog->reject(); }}},
                           Qt::AlignRight);
}

} // namespace

ThykzlForm::ThykzlForm(QWidget *parent)
    : TJcMdForm(memberScreen(), parent)
{
    build();
    // Both dialogs are children of the screen, made once and reused for every exchange and rate
    // change.
    m_gift = new TDhlpForm(this);
    m_rate = new TJfhsForm(this);
}

QList<form::Button> ThykzlForm::commands()
{
    QList<form::Button> c = TJcMdForm::commands();
    // Before 关闭 Esc, the last button.
    c.insert(c.size() - 1, {QStringLiteral("BitBtn7"), QStringLiteral("兑换礼品F7"), Qt::Key_F7,
                            [this] { exchangeGift(); }});
    c.insert(c.size() - 1, {QStringLiteral("BitBtn8"), QStringLiteral("积分换算F8"), Qt::Key_F8,
                            [this] { changeRate(); }});
    return c;
}

// Points follow the rate given at the last closing: the list is read again
// on every opening after the first, unless a card is still being edited.
void ThykzlForm::showEvent(QShowEvent *event)
{
    // Read before it is set, so the first showing never triggers a reread.
    const bool again = m_shown;
    m_shown = true;
    TJcMdForm::showEvent(event);
    if (again && mode() == Mode::Browse)
        reread();
}

void ThykzlForm::reread()
{
    // The card is remembered by its id, not its row, since the reread list may place it elsewhere
    // or drop it. When it is gone, the position the search leaves stands.
    const qint64 current = list()->id(currentRow());
    search();
    const int row = list()->rowOf(current);
    if (row >= 0)
        moveTo(row);
}

void ThykzlForm::exchangeGift()
{
    if (mode() != Mode::Browse) {
        // The card's boxes would write the old points back over the exchange.
        msg::warning(QStringLiteral("资料还没保存,请先保存!"), this);
        return;
    }
    const int row = currentRow();
    const qint64 id = list()->id(row);
    // An id of 0 is treated as no member chosen.
    if (id == 0) {
        msg::warning(QStringLiteral("请先选择要兑换礼品的会员!"), this);
        return;
    }
    // The member's name is shown in the dialog. The list is reread only when the exchange was
    // accepted, so the points on screen follow the stored ones.
    if (m_gift->run(id, list()->value(row, QStringLiteral("姓名")).toString()))
        reread();
}

void ThykzlForm::changeRate()
{
    // An accepted rate change is stored, but the list is reread only in Browse mode, so a card
    // being edited keeps its boxes.
    if (m_rate->run() && mode() == Mode::Browse)
        reread();
}

// A new card earns points at the shop's rate from the start, not only once
// the screen has been closed.
records::Values ThykzlForm::valuesForNewRow() const
{
    return {{QStringLiteral("换算金额"), members::rate()}};
}

void ThykzlForm::done(int result)
{
    try {
        // A failing applyRate is reported but does not keep the screen open: the base done() still
        // runs.
        members::applyRate();
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
    TJcMdForm::done(result);
}

TDhlpForm::TDhlpForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DhlpForm"));
    setWindowTitle(QStringLiteral("积分兑换礼品"));
    auto *column = new QVBoxLayout(this);
    auto *boxes = new QGridLayout;
    boxes->setHorizontalSpacing(8);
    m_member = form::showOnly(
        form::labelled(boxes, 0, 0, QStringLiteral("DBEdit1"), QStringLiteral("当前会员："), new QLineEdit));
    m_left = form::showOnly(
        form::labelled(boxes, 1, 0, QStringLiteral("syjfedit"), QStringLiteral("剩余积分："), new QLineEdit));
    m_left->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    boxes->addWidget(new QLabel(QStringLiteral("分")), 1, 2);
    const QString pointsLabel = QStringLiteral("兑换礼品所需要的积分：");
    // The points box uses its visible label as its message label, so a refusal names the field as
    // the user sees it.
    m_points = numberbox::make(form::labelled(boxes, 2, 0, QStringLiteral("jfedit"), pointsLabel, new QLineEdit),
                               pointsLabel, wholeNumber());
    boxes->addWidget(new QLabel(QStringLiteral("分")), 2, 2);
    boxes->setColumnStretch(1, 1);
    column->addLayout(boxes);
    column->addSpacing(8);
    column->addLayout(okAndClose(this, [this] { confirm(); }));
    setMinimumWidth(400);
}

bool TDhlpForm::run(qint64 memberId, const QString &name)
{
    m_memberId = memberId;
    m_member->setText(name);
    // When the points left cannot be read, the dialog is not shown at all and run() returns false.
    try {
        m_left->setText(fmt::plain(members::pointsLeft(memberId)));
    } catch (const Error &e) {
        msg::error(e.message(), this);
        return false;
    }
    // The points box starts empty each time, so a figure from an earlier exchange is never reused.
    m_points->clear();
    m_points->setFocus();
    return exec() == QDialog::Accepted;
}

void TDhlpForm::confirm()
{
    double points = 0;
    // The required overload refuses an empty box and shows the message itself, leaving the dialog
    // open.
    if (!numberbox::read(m_points, &points, this))
        return;
    try {
        // The rule takes whole numbers only, so the conversion to qint64 keeps the figure as
        // typed.
        members::exchange(m_memberId, qint64(points));
    } catch (const DbError &e) {
        msg::error(e.message(), this);
        return;
    } catch (const Error &e) {
        msg::warning(e.message(), this);
        m_points->setFocus();
        m_points->selectAll();
        return;
    }
    accept();
}

TJfhsForm::TJfhsForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("JfhsForm"));
    setWindowTitle(QStringLiteral("积分换算"));
    auto *column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("会员累计金额换算成积分比例：")));
    auto *rateRow = new QHBoxLayout;
    rateRow->addWidget(new QLabel(QStringLiteral("每")));
    // In messages the box is named 换算金额, the same name valuesForNewRow gives the rate field.
    m_rate = numberbox::make(form::add(rateRow, QStringLiteral("zsedit"), new QLineEdit, 1),
                             QStringLiteral("换算金额"), wholeNumber());
    rateRow->addWidget(new QLabel(QStringLiteral("元 = 1 分")));
    column->addLayout(rateRow);
    column->addSpacing(8);
    column->addLayout(okAndClose(this, [this] { confirm(); }));
    // As tall as what it holds: no empty band above the buttons.
    column->setSizeConstraint(QLayout::SetFixedSize);
    m_rate->setMinimumWidth(120);
}

bool TJfhsForm::run()
{
    try {
        // The current rate is shown and selected, so typing replaces it and F2 alone keeps it.
        m_rate->setText(QString::number(members::rate()));
    } catch (const Error &e) {
        msg::error(e.message(), this);
        return false;
    }
    m_rate->setFocus();
    m_rate->selectAll();
    return exec() == QDialog::Accepted;
}

void TJfhsForm::confirm()
{
    double rate = 0;
    if (!numberbox::read(m_rate, &rate, this))
        return;
    try {
        // Errors are split as in TDhlpForm::confirm: database failures are shown as errors, and
        // other refusals as warnings with the rate selected again.
        members::changeRate(int(rate));
    } catch (const DbError &e) {
        msg::error(e.message(), this);
        return;
    } catch (const Error &e) {
        msg::warning(e.message(), this);
        m_rate->setFocus();
        m_rate->selectAll();
        return;
    }
    accept();
}

} // namespace mz::masterdata
