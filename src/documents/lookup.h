#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace mz {
class Sql;
}

namespace mz::documents {

// Which columns of goods a material search looks in.
enum class SearchColumns {
    WithBarcode,    // 编号, 商品编码, 名称, 拼音码, 五笔码: the lookup on leaving the material box
    WithoutBarcode, // 编号, 名称, 拼音码, 五笔码: the picker's quick-find
};

// Fills `q` with the search for materials holding `text` in one of the
// columns ("like '%text%'"): the rows of the plain scan, in the table's
// order, found through the substring index where it serves the text.
// An empty text lists every material.
void materialSearch(Sql &q, const QString &text, SearchColumns columns);

// The same rows by the plain scan alone; for comparison.
void materialScan(Sql &q, const QString &text, SearchColumns columns);

// A material as a document line takes it.
struct Material {
    qint64 id = 0;
    QString code, name, model, spec, unit, remark, supplier;
    double cost = 0;  // 进价
    double price = 0; // 售价
};

// The material a line is built from when the material box holds `text`.
// Exactly: only a material whose code equals the text (letter case aside).
// Otherwise a code equal to the text wins over a code that merely contains
// it, and among those that contain it the first in the table is taken.
std::optional<Material> materialForLine(const QString &text, bool exactly);

// Reads the material of the current row of a goods query.
Material materialFrom(const Sql &q);

} // namespace mz::documents
