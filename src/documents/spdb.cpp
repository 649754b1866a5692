/*
 * Builds the transfer screen: its partner box lists the warehouses, and a material lookup is
 * refused while source and destination are the same warehouse.
 */
#include "documents/spdb.h"

#include "data/sql.h"
#include "kit/dropdown.h"

#include <QLineEdit>

namespace mz::documents {

TSpdbForm::TSpdbForm(QWidget *parent) : Tmdform(Kind::Transfer, parent) { build(); }

void TSpdbForm::openPartnerList()
{
    m_partners->open(QStringLiteral("仓库名称"),
                     [](Sql &q) { q.add(QStringLiteral("select 仓库名称 from whouse order by id")); });
}

bool TSpdbForm::beforeLookup()
{
    // Both texts are trimmed before comparing, so two empty boxes also count as the same and are
    // refused.
    if (m_warehouse->text().trimmed() == m_partner->text().trimmed()) {
        tell(QStringLiteral("调入和调出仓库不能相同。"), m_partner);
        return false;
    }
    return true;
}

} // namespace mz::documents
