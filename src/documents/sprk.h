#pragma once

#include "documents/md.h"

namespace mz::documents {

// 材料采购: the base screen as it stands.
class Tsprkform : public Tmdform {
    Q_OBJECT
public:
    explicit Tsprkform(QWidget *parent = nullptr);
};

} // namespace mz::documents
