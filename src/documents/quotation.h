#pragma once

class QWidget;

namespace mz::documents {

// Opens the production-issue screen (`spxsform`, the program's one
// instance) modally in its quotation reference mode: caption and title
// "业务接单报价参考", only the line strip and the grid shown, materials
// and sale prices added up while quoting, nothing posted. Returns when the
// user closes the screen; the lines are a scratch list that the next
// opening discards. The work-order screen's "报价参考&B" calls this.
void openQuotationReference(QWidget *parent);

} // namespace mz::documents
