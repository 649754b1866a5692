#pragma once

#include "documents/md.h"

namespace mz::documents {

// 采购退货: the purchase screen with its own tables, number, texts and
// print; posting takes the stock back down.
class Trkthform : public Tmdform {
    Q_OBJECT
public:
    explicit Trkthform(QWidget *parent = nullptr);
};

} // namespace mz::documents
