#pragma once

#include "documents/md.h"

namespace mz::documents {

// 材料调拨: materials move from the warehouse in ck to the one in gys; the
// stock figure stays. The two warehouses may not be the same, neither when
// the material is looked up nor when the document is posted.
class TSpdbForm : public Tmdform {
    Q_OBJECT
public:
    explicit TSpdbForm(QWidget *parent = nullptr);

protected:
    void openPartnerList() override;
    bool beforeLookup() override;
};

} // namespace mz::documents
