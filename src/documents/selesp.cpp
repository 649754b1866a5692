/*
 * A modal material picker. choose() remembers the caller's kind code and boxes, fills the list
 * from the caller's query and runs the dialog. Each edit of the find box replaces that list with a
 * material search. chooseCurrent() copies the current row's code, and the price column that suits
 * the kind, into the remembered boxes, then accepts. The kind code is kept in a hidden label,
 * which is how chooseCurrent() knows which price column to read.
 */
#include "documents/selesp.h"

#include "data/error.h"
#include "data/format.h"
#include "data/sql.h"
#include "documents/lookup.h"
#include "kit/form.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/messages.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace mz::documents {

TSeleSpForm::TSeleSpForm(QWidget *parent)
    : QDialog(parent), m_model(new QueryModel(this))
{
    setObjectName(QStringLiteral("SeleSpForm"));
    setWindowTitle(QStringLiteral("选择商品"));
    auto *column = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_find = form::labelled(top, QStringLiteral("LEdit"), QStringLiteral("快速查找(F10)："), static_cast<QLineEdit *>(nullptr), 1);
    // Never shown; it only carries the kind code from choose() to chooseCurrent().
    m_type = new QLabel(this);
    m_type->setObjectName(QStringLiteral("TypeLab"));
    m_type->hide();
    column->addLayout(top);

    m_grid = new Grid;
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setColumns({
        {QStringLiteral("编号")},
        {QStringLiteral("名称"), {}, true, true, DisplayFormat::Text, {}, false, 0, 260},
        {QStringLiteral("型号")},
        {QStringLiteral("规格")},
        {QStringLiteral("厂家")},
        {QStringLiteral("拼音码"), QStringLiteral("拼音快捷码")},
        {QStringLiteral("五笔码"), QStringLiteral("五笔快捷码")},
    });
    m_grid->setModel(m_model);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    column->addWidget(m_grid, 1);
    connect(m_grid, &Grid::rowDoubleClicked, this, [this](int) { chooseCurrent(); });

    column->addLayout(form::buttonRow(
        this,
        {{QStringLiteral("Tbtn"), QStringLiteral("确定 Enter"), Qt::Key_Return, [this] { chooseCurrent(); }},
         {QStringLiteral("ExitBtn"), QStringLiteral("关闭 Esc"), Qt::Key_Escape, [this] { QDialog::reject(); }}},
        Qt::AlignRight));
    addCommand(this, QStringLiteral("快速查找 F10"), Qt::Key_F10, [this] {
        m_find->setFocus();
        m_find->selectAll();
    });
    connect(m_find, &QLineEdit::textEdited, this, &TSeleSpForm::find);
    resize(820, 520);
}

// Only the exact codes "SPXS" and "saleth" read 售价. Every other code, such as "sprk" (or "spxs" in
// lower case), reads 进价.
QString TSeleSpForm::priceColumnOf(const QString &typeCode)
{
    return typeCode == QLatin1String("SPXS") || typeCode == QLatin1String("saleth") ? QStringLiteral("售价")
                                                                                     : QStringLiteral("进价");
}

bool TSeleSpForm::choose(const QString &typeCode, QueryModel::Builder materials, QLineEdit *sp,
                         QLineEdit *jg)
{
    m_type->setText(typeCode);
    m_sp = sp;
    m_jg = jg;
    // Reset on every call, so closing with Esc, or otherwise without a choice, returns false even
    // after an earlier choice.
    m_chosen = false;
    m_find->clear();
    try {
        // If the caller's query fails, the error is shown over the caller and the dialog never
        // opens.
        m_model->open(std::move(materials));
    } catch (const Error &e) {
        msg::error(e.message(), parentWidget());
        return false;
    }
    // Preselects the first row so that Enter chooses at once.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
    exec();
    // Forgotten once the dialog closes, so a later call to chooseCurrent() writes into no box.
    m_sp = m_jg = nullptr;
    return m_chosen;
}

void TSeleSpForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to the grid rather than the find box, so the arrow keys and Enter act on the list
    // straight away.
    m_grid->setFocus();
}

void TSeleSpForm::find(const QString &text)
{
    try {
        // Each keystroke requeries, leaving out the barcode column. This replaces the caller's
        // list for the rest of this showing.
        m_model->open([text](Sql &q) { materialSearch(q, text, SearchColumns::WithoutBarcode); });
    } catch (const Error &e) {
        msg::error(e.message(), this);
        return;
    }
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_grid->model()->index(0, 0));
}

void TSeleSpForm::chooseCurrent()
{
    const int row = m_grid->currentRow();
    // With no current row nothing is chosen and the dialog stays open.
    if (row < 0)
        return;
    const QVariant code = m_grid->value(QStringLiteral("编号"), row);
    const QVariant price = m_grid->value(priceColumnOf(m_type->text()), row);
    // A null code or price leaves that box as it was; the choice still counts.
    if (m_sp && !code.isNull())
        m_sp->setText(code.toString());
    if (m_jg && !price.isNull())
        m_jg->setText(fmt::plain(price.toDouble()));
    m_chosen = true;
    accept();
}

} // namespace mz::documents
