/*
 * Builds the purchase screen: the shared entry screen under the purchase kind.
 */
#include "documents/sprk.h"

namespace mz::documents {

Tsprkform::Tsprkform(QWidget *parent) : Tmdform(Kind::Purchase, parent) { build(); }

} // namespace mz::documents
