/*
 * Modal dialog that asks for one new sale quantity. askQuantity clears the previous answer and the
 * box, runs the dialog with exec(), and returns what confirm() stored. That value stays empty when
 * the dialog is rejected. confirm() stores a value only after numberbox::read accepts the text, so
 * a bad entry leaves the dialog open with the cursor in the box.
 */
#include "documents/editsl.h"

#include "data/format.h"
#include "kit/form.h"
#include "kit/numberbox.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace mz::documents {

TeditslForm::TeditslForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("editslForm"));
    setWindowTitle(QStringLiteral("修改销售数量"));
    auto *column = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_quantity = form::labelled(row, QStringLiteral("sledit"), QStringLiteral("数量："), static_cast<QLineEdit *>(nullptr), 1);
    numberbox::make(m_quantity, QStringLiteral("数量："), fmt::NumberRule::any());
    column->addLayout(row);
    column->addLayout(form::buttonRow(
        this,
        {{QStringLiteral("BitBtn1"), QStringLiteral("确定Enter"), Qt::Key_Return, [this] { confirm(); }},
         {QStringLiteral("BitBtn2"), QStringLiteral("关闭Esc"), Qt::Key_Escape, [this] { reject(); }}},
        Qt::AlignRight));
    resize(320, 110);
}

std::optional<double> TeditslForm::askQuantity()
{
    // Reset first, because one dialog can be asked many times and a later Esc must not return an
    // earlier answer.
    m_value.reset();
    m_quantity->clear();
    exec();
    return m_value;
}

void TeditslForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_quantity->setFocus();
}

void TeditslForm::confirm()
{
    double quantity = 0;
    if (!numberbox::read(m_quantity, &quantity, this))
        return; // said; the box keeps the cursor
    m_value = quantity;
    accept();
}

} // namespace mz::documents
