/*
 * Rework-return screen. Opening empties the owner's working lines and the chosen number, sets
 * today and the first warehouse, and fills the issue list: saleM issues not marked 返工, newest
 * first. Picking an issue runs chooseIssue, which copies that issue's posted lines into the
 * working lines and takes its warehouse, customer and maker from saleM. A refusal about the number
 * puts the cursor on the issue list.
 */
#include "documents/xsth.h"

#include "data/clock.h"
#include "data/error.h"
#include "data/sql.h"
#include "documents/lines.h"
#include "kit/datebox.h"
#include "kit/dropdown.h"
#include "kit/form.h"
#include "kit/messages.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace mz::documents {

Txsthform::Txsthform(QWidget *parent) : Tmdform(Kind::ReworkReturn, parent)
{
    build();
    if (auto *label = findChild<QLabel *>(QStringLiteral("rkbhLabel")))
        label->setText(QStringLiteral("选择制作单号："));
    // Hidden, but headerInput still sends its text as operatorId.
    m_operator->hide();
    if (auto *label = findChild<QLabel *>(QStringLiteral("czyLabel")))
        label->hide();
}

void Txsthform::addToHeader(QGridLayout *grid)
{
    m_issues = new DropDown;
    m_issues->setObjectName(QStringLiteral("szzd"));
    m_issues->setPlaceholderText(QStringLiteral("选择"));
    // Takes focus only when clicked, so tabbing through the header skips the list.
    m_issues->setFocusPolicy(Qt::ClickFocus);
    m_issues->setMinimumContentsLength(15);
    m_issues->setRefreshOnDropDown(true);
    grid->addWidget(m_issues, 0, 2);
    m_maker = form::labelled(grid, 2, 0, QStringLiteral("ZZR"), QStringLiteral("制作人："));
    form::limitTo(m_maker, QStringLiteral("salethM"), QStringLiteral("制作人"));
    connect(m_issues, &DropDown::picked, this, [this](const QString &number) {
        // Returned to the placeholder after each pick; the chosen number is kept in rkbh instead.
        m_issues->setCurrentIndex(-1);
        chooseIssue(number);
    });
}

void Txsthform::opening()
{
    clearLines(Kind::ReworkReturn, owner());
    // The lines of a document chosen earlier were discarded just now, so
    // the choice goes with them.
    m_number->clear();
    m_date->setDate(Clock::today());
    m_warehouses->refresh();
    if (m_warehouses->listModel()->rowCount() > 0)
        m_warehouse->setText(m_warehouses->listModel()->value(0, QStringLiteral("仓库名称")).toString());
    m_discount->setText(QStringLiteral("1"));
    // Opened only once per screen; the refresh on drop-down keeps the list current after that.
    if (!m_issues->isOpen()) {
        m_issues->open(QStringLiteral("单据编号"), [](Sql &q) {
            q.add(QStringLiteral("select distinct 单据编号 from saleM where (是否返工 is null) or (是否返工 <> '返工')"));
            q.add(QStringLiteral("order by 单据编号 desc"));
        });
    }
    refreshLines();
    m_material->setFocus();
}

void Txsthform::openPartnerList()
{
    m_partners->open(QStringLiteral("名称"),
                     [](Sql &q) { q.add(QStringLiteral("select 名称 from cust order by id")); });
}

void Txsthform::chooseIssue(const QString &number)
{
    // An empty pick changes nothing.
    if (number.isEmpty())
        return;
    try {
        // The number is set before loading, so it stays even if loading or the saleM read fails.
        m_number->setText(number);
        // Loaded into the owner's working lines, replacing whatever had been entered.
        loadIssueLines(number, owner());
        Sql q(QStringLiteral("select * from saleM"));
        q.add(QStringLiteral("where 单据编号 = :djh")).bind("djh", number).exec();
        if (q.next()) {
            // Each box is overwritten only when saleM holds a value, so a null leaves what was
            // typed.
            if (!q.value(QStringLiteral("仓库名称")).isNull())
                m_warehouse->setText(q.value(QStringLiteral("仓库名称")).toString());
            if (!q.value(QStringLiteral("客户编号")).isNull())
                m_partner->setText(q.value(QStringLiteral("客户编号")).toString());
            if (!q.value(QStringLiteral("制作人")).isNull())
                m_maker->setText(q.value(QStringLiteral("制作人")).toString());
        }
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
    // Runs even after an error, so the grid shows what the working lines now hold.
    refreshLines();
}

HeaderInput Txsthform::headerInput() const
{
    HeaderInput h = Tmdform::headerInput();
    h.operatorId = m_operator->text();
    h.maker = m_maker->text();
    return h;
}

void Txsthform::afterPosting()
{
    // The base afterPosting is not called, so the date, warehouse and discount stay for the next
    // document.
    m_number->clear();
    m_partner->clear();
    m_maker->clear();
    m_material->setFocus();
    refreshLines();
}

QWidget *Txsthform::fieldOf(PostingRefused::Field field) const
{
    // Refusals about the number go to the issue list, since rkbh only shows the number that was
    // picked.
    return field == PostingRefused::Field::Number ? m_issues : Tmdform::fieldOf(field);
}

} // namespace mz::documents
