/*
 * Builds the scrap screen on the shared entry screen. The partner list shows the suppliers found
 * in posted purchases, and gys is left out of the print texts.
 */
#include "documents/spbf.h"

#include "data/sql.h"
#include "kit/dropdown.h"

namespace mz::documents {

TspbfForm::TspbfForm(QWidget *parent) : Tmdform(Kind::Scrap, parent) { build(); }

void TspbfForm::openPartnerList()
{
    m_partners->open(QStringLiteral("供应商"), [](Sql &q) {
        q.add(QStringLiteral("select distinct 供应商 from purM order by 供应商"));
    });
}

QList<QPair<QString, QString>> TspbfForm::printTexts() const
{
    QList<QPair<QString, QString>> texts = Tmdform::printTexts();
    // Removes every pair keyed gys from the base screen's texts.
    texts.removeIf([](const auto &t) { return t.first == QLatin1String("gys"); });
    return texts;
}

} // namespace mz::documents
