/*
 * Builds the purchase-return screen by giving the shared entry screen its kind.
 */
#include "documents/rkth.h"

namespace mz::documents {

// The kind is fixed before build() runs, so the base screen's build sees this screen's kind.
Trkthform::Trkthform(QWidget *parent) : Tmdform(Kind::PurchaseReturn, parent) { build(); }

} // namespace mz::documents
