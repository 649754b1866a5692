/*
 * Holds the fixed table of the six document kinds and two lookups over it: info() by enum value,
 * and kindOfScreen() by a screen's object name. The rows must follow the order of the Kind enum,
 * because info() indexes the array by the enum's integer value.
 */
#include "documents/kinds.h"

#include "documents/numbering.h"

namespace mz::documents {

namespace {

// Row order matches enum Kind, so Kind::Transfer (value 4) reads the fifth row. The issue's empty
// template file is what disables its print button in Tmdform.
const KindInfo kinds[] = {
    {Kind::Purchase, "sprkform", "材料采购", "pur", "purM", "purD", &numbering::purchase(), "进价",
     "进价：", +1, "供应商：", "供应商不能为空", "仓库：", "sprk", "采购过账 PgDn", "rcd.fr3",
     "rkdbdst", "您是否确定要删除这笔采购记录吗?", "您是否要关闭进货窗口?", true,
     "先输入材料,再进行过账!", "", "材料采购"},
    {Kind::PurchaseReturn, "rkthform", "采购退货", "purth", "purthM", "purthD",
     &numbering::purchaseReturn(), "进价", "进价：", -1, "供应商：", "供应商不能为空", "仓库：",
     "rkth", "退货过帐PgDn ", "rcthd.fr3", "rkthbdst", "您是否确定要删除这笔销售记录吗?",
     "您是否要关闭退货窗口?", true, "先输入退货材料,再进行过账!", "", "采购退货"},
    {Kind::Issue, "spxsform", "业务制作单下单", "sale", "saleM", "saleD", &numbering::issue(),
     "售价", "售价：", -1, "业务单号：", "业务单号不能为空", "仓库：", "SPXS", "确认下单PgDn", "",
     "", "您是否确定要删除下单材料记录吗?", "您是否要关闭下单窗口?", false,
     "先输入材料,再进行下单!", "", "制作下单"},
    {Kind::ReworkReturn, "xsthform", "退货返工", "saleth", "salethM", "salethD", nullptr, "售价",
     "退价：", -1, "客户：", "客户不能为空", "仓库：", "saleth", "退货过账PgDn", "xsthd.fr3",
     "xsthbdst", "您是否确定要删除这笔销售记录吗?", "您是否要关闭退货返工窗口?", false,
     "先输入材料,再进行退货过账!", "您是否确定退货过账?", "退货返工"},
    {Kind::Transfer, "SpdbForm", "材料调拨", "move", "moveM", "moveD", &numbering::transfer(),
     "进价", "进价：", 0, "调入仓库：", "调入仓库不能为空", "调出仓库：", "spdb", "确认调拨 PgDn ",
     "spdbd.fr3", "dbbdst", "您是否确定要删除这笔调拨记录吗?", "您是否要关闭材料调拨窗口?", true, "",
     "您是否确定将材料进行调拨吗?", "材料调拨"},
    {Kind::Scrap, "spbfForm", "材料报废", "bad", "badM", "badD", &numbering::scrap(), "进价",
     "进价：", -1, "供应商：", "供应商不能为空", "仓库：", "spbf", "报废过账 PgDn ", "spbfd.fr3",
     "spbfbdst", "您是否确定要删除这笔报废记录吗?", "您是否要关闭材料报废窗口?", true, "",
     "您是否确定将材料进行报废吗?", "材料报废"},
};

} // namespace

// Precondition: kind is one of the six enumerators, since the value is used directly as the array
// index.
const KindInfo &info(Kind kind) { return kinds[int(kind)]; }

bool kindOfScreen(const QString &screen, Kind *kind)
{
    // Linear scan in table order; the first row with that screen name wins, and *kind is left
    // untouched when false is returned.
    for (const KindInfo &k : kinds) {
        if (k.screen == screen) {
            *kind = k.kind;
            return true;
        }
    }
    return false;
}

} // namespace mz::documents
