/*
 * A dialog editing the shop's information and sale-price choice. Seven text boxes are built from
 * kBoxes, and their index i is the same in the constructor, load() and save(). showEvent() reloads
 * the stored row each time the dialog opens. The F2 button writes through settings::save().
 * Closing saves nothing.
 */
#include "admin/sys.h"

#include "admin/settings.h"
#include "data/error.h"
#include "kit/form.h"
#include "kit/keys.h"
#include "kit/messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace mz {

namespace {

// Box, label, in the order of the screen.
const struct {
    // The object name given to the box.
    const char *name;
    // The label text shown beside the box.
    const char *label;
    // The SysSet column that form::limitTo() is given for this box.
    const char *column;
} kBoxes[7] = {
    {"DBEdit1", "公司名称：", "公司名称"}, {"DBEdit2", "地址：", "地址"},
    {"DBEdit3", "电话：", "电话"},         {"DBEdit4", "小票说明：", "POS说明"},
    {"DBEdit5", "传真：", "传真"},         {"DBEdit6", "单据说明：", "单据说明"},
    {"DBEdit7", "备注：", "备注"},
};

} // namespace

TSysForm::TSysForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("SysForm"));
    setWindowTitle(QStringLiteral("系统参数设置"));

    auto *column = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    column->addLayout(grid);
    // i is both the index into kBoxes and m_boxes and the grid row.
    for (int i = 0; i < 7; ++i) {
        m_boxes[i] = form::labelled(grid, i, 0, QString::fromUtf8(kBoxes[i].name),
                                    QString::fromUtf8(kBoxes[i].label));
        form::limitTo(m_boxes[i], QStringLiteral("SysSet"), QString::fromUtf8(kBoxes[i].column));
        m_boxes[i]->setMinimumWidth(360);
    }

    auto *prices = new QGroupBox(QStringLiteral("销售价格"));
    prices->setObjectName(QStringLiteral("DBRadioGroup1"));
    auto *priceRow = new QHBoxLayout(prices);
    // Both radio buttons sit in the same group box, so Qt lets only one of them be checked.
    m_retail = form::add(priceRow, QStringLiteral("retailPrice"), new QRadioButton(settings::kRetailPrice));
    m_wholesale = form::add(priceRow, QStringLiteral("wholesalePrice"), new QRadioButton(settings::kWholesalePrice));
    priceRow->addStretch();
    auto *priceLine = new QHBoxLayout;
    priceLine->addWidget(prices);
    auto *note = form::add(priceLine, QStringLiteral("Label8"),
                           new QLabel(QStringLiteral("说明:选择销售价格为零售价时，才可以使用会员价。")), 1);
    note->setWordWrap(true);
    column->addLayout(priceLine);
    column->addStretch();

    column->addLayout(form::buttonRow(this,
                                      {{QStringLiteral("BitBtn1"), QStringLiteral("确定F2"), Qt::Key_F2, [this] { save(); }},
                                       {QStringLiteral("BitBtn2"), QStringLiteral("关闭Esc"), Qt::Key_Escape, [this] { reject(); }}},
                                      Qt::AlignRight));
    resize(640, 380);
}

// The stored row, not what was typed last time and never saved: closing
// saves nothing, so reopening shows what the prints will use.
void TSysForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    load();
    m_boxes[0]->setFocus();
}

void TSysForm::load()
{
    try {
        const settings::Company c = settings::load();
        // The order must follow kBoxes, since values[i] goes into m_boxes[i].
        const QString values[7] = {c.name, c.address, c.telephone, c.receiptText,
                                   c.fax, c.documentText, c.remarks};
        for (int i = 0; i < 7; ++i)
            m_boxes[i]->setText(values[i]);
        (c.salePrice == settings::kWholesalePrice ? m_wholesale : m_retail)->setChecked(true);
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

void TSysForm::save()
{
    settings::Company c;
    c.name = m_boxes[0]->text();
    c.address = m_boxes[1]->text();
    c.telephone = m_boxes[2]->text();
    c.receiptText = m_boxes[3]->text();
    c.fax = m_boxes[4]->text();
    c.documentText = m_boxes[5]->text();
    c.remarks = m_boxes[6]->text();
    // When neither button is checked (load() failed), 零售价 is saved.
    c.salePrice = m_wholesale->isChecked() ? settings::kWholesalePrice : settings::kRetailPrice;
    try {
        settings::save(c);
    } catch (const Error &e) {
        msg::error(e.message(), this);
        return;
    }
    // The dialog stays open after saving; only the close button or Esc closes it.
    msg::info(QStringLiteral("参数已保存!"), this);
}

} // namespace mz
