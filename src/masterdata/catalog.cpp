/*
 * Describes the master-data screens as Screen values. Six are built once into a static list, and
 * the material screen is built once on its own. Helpers turn a Screen into the lines of its list
 * statement. Lookup by object name scans the list and throws when nothing matches.
 */
#include "masterdata/catalog.h"

#include "data/database.h"
#include "data/error.h"

namespace mz::masterdata {

namespace {

// Uses each column name as its own grid title, so 仓库名称 is shown as 仓库名称.
QList<GridColumn> plainColumns(const QStringList &columns)
{
    QList<GridColumn> grid;
    for (const QString &c : columns)
        grid << GridColumn{c, c};
    return grid;
}

// Each label is the column name followed by a full-width colon.
QList<DetailBox> plainBoxes(const QStringList &columns)
{
    QList<DetailBox> boxes;
    for (const QString &c : columns)
        boxes << DetailBox{c, c + QStringLiteral("：")};
    return boxes;
}

// Customers and suppliers share the same columns and the same search parameters.
const QStringList kPartyColumns = {"编号", "名称", "电话", "传真", "地址", "邮编",
                                   "联系人", "开户银行", "帐号", "备注"};
const QList<SearchColumn> kPartySearch = {{"编号", "khbh"}, {"名称", "mc"}, {"电话", "dh"},
                                          {"传真", "cz"},   {"地址", "dz"}, {"联系人", "lxr"}};

QList<Screen> build()
{
    QList<Screen> s;
    s << Screen{"SplbForm", "商品类别", "类别浏览", "商品类别", "goodslb", "分类",
                {{"分类", "商品类别"}}, {{"分类", "商品类别："}}, {}, "商品类别资料",
                "您是否确定要删除这笔材料类别记录吗?", "资料已保存!", false};
    s << Screen{"SpdwForm", "商品单位", "单位浏览", "商品单位", "goodsdw", "单位",
                {{"单位", "商品单位"}}, {{"单位", "商品单位:"}}, {}, "商品单位资料",
                "您是否确定要删除这笔材料单位记录吗?", "资料已保存!", false};
    const QStringList warehouse = {"仓库编号", "仓库名称", "负责人", "地点"};
    s << Screen{"CkzlForm", "仓库资料", "仓库浏览", "仓库资料", "whouse", "仓库名称",
                plainColumns(warehouse), plainBoxes(warehouse), {}, "仓库资料",
                "您是否确定要删除这笔仓库资料记录吗?", "资料已保存", false};
    s << Screen{"KhzlForm", "客户资料", "客户浏览", "客户资料", "cust", "编号",
                plainColumns(kPartyColumns), plainBoxes(kPartyColumns), kPartySearch, "客户资料",
                "您是否确定要删除这笔客户资料记录吗?", "资料已保存!", true};
    s << Screen{"GyszlForm", "供应商资料", "供应商浏览", "供应商资料", "gys", "编号",
                plainColumns(kPartyColumns), plainBoxes(kPartyColumns), kPartySearch, "供应商资料",
                "您是否确定要删除这笔供应商资料记录吗?", "资料已保存!", true};

    // Staff add two commission rates after the plain columns, titled differently from their column
    // names. The detail boxes list 入职日期 before 职务, unlike the grid.
    QList<GridColumn> staffGrid = plainColumns({"编号", "姓名", "性别", "部门", "职务", "入职日期",
                                                "身份证号", "电话", "住址", "备注"});
    staffGrid << GridColumn{"接单比例", "接单提成比例(%)"} << GridColumn{"制作比例", "制作提成比例(%)"};
    QList<DetailBox> staffBoxes = plainBoxes({"编号", "姓名", "性别", "部门", "入职日期", "职务",
                                              "电话", "身份证号", "住址", "备注"});
    staffBoxes << DetailBox{"接单比例", "接单提成比例：", "%"} << DetailBox{"制作比例", "制作提成比例：", "%"};
    // Staff keep their address in 住址; the search looks there.
    const QList<SearchColumn> staffSearch = {{"编号", "bh"}, {"姓名", "xm"}, {"电话", "dh"},
                                             {"部门", "bm"}, {"住址", "dz"}, {"职务", "zw"},
                                             {"性别", "xb"}, {"身份证号", "sfzh"}};
    s << Screen{"ygzlForm", "员工资料", "员工浏览", "员工资料", "staff", "编号", staffGrid,
                staffBoxes, staffSearch, "员工资料", "您是否确定要删除这笔员工资料记录吗?",
                "资料已保存!", false};
    return s;
}

} // namespace

const QList<Screen> &screens()
{
    // Built on first call and kept until the program ends, so references returned by screen() stay
    // valid.
    static const QList<Screen> all = build();
    return all;
}

const Screen &screen(const QString &objectName)
{
    for (const Screen &s : screens()) {
        if (s.objectName == objectName)
            return s;
    }
    // An unknown name throws Error carrying the name; no empty Screen is ever returned.
    throw Error(QStringLiteral("没有这个资料窗口: %1").arg(objectName));
}

QString selectLine(const Screen &screen)
{
    return screen.select.isEmpty() ? QStringLiteral("select * from %1").arg(screen.table) : screen.select;
}

const Screen &materials()
{
    static const Screen s = [] {
        Screen m;
        m.objectName = QStringLiteral("SpzlForm");
        m.caption = QStringLiteral("材料资料管理--导入材料资料格式请参考材料格式模板");
        m.browseTab = QStringLiteral("材料浏览");
        m.detailTab = QStringLiteral("材料资料");
        m.table = QStringLiteral("goods");
        m.orderBy = QStringLiteral("编号");
        // The first two columns have titles that differ from their names; the rest use their names
        // as titles.
        m.grid = {{"编号", "编号(条码)"}, {"商品编码", "编号2"}};
        for (const char *c : {"名称", "型号", "规格", "分类", "单位", "仓库数量", "进价", "库存金额", "售价",
                              "会员价", "批发价", "库存上限", "库存下限", "仓库名称", "厂家", "产地",
                              "拼音码", "五笔码", "备注"})
            m.grid << GridColumn{QString::fromUtf8(c), QString::fromUtf8(c)};
        m.boxes = {{"编号", "编号(条码)："}, {"商品编码", "编号2:"}};
        for (const char *c : {"名称", "型号", "规格", "分类", "单位", "进价", "售价", "会员价", "批发价",
                              "库存上限", "库存下限", "厂家", "拼音码", "五笔码", "备注", "供应商",
                              "仓库数量", "仓库名称", "产地"})
            m.boxes << DetailBox{QString::fromUtf8(c), QString::fromUtf8(c) + QStringLiteral("：")};
        m.search = {{"编号", "spbh"}, {"商品编码", "bm"}, {"名称", "mc"}, {"型号", "xh"},
                    {"规格", "gg"},   {"分类", "fl"},     {"厂家", "cj"}};
        m.exportTitle = QStringLiteral("材料资料");
        m.deleteQuestion = QStringLiteral("您是否确定要删除这笔材料资料吗?");
        m.savedMessage = QStringLiteral("资料已保存！");
        m.canImport = true;
        // 库存金额 is not stored: the select computes it as 仓库数量 times 进价, which is why this screen
        // gives its own select line.
        m.select = QStringLiteral("select *,(仓库数量*进价) as 库存金额 from goods");
        return m;
    }();
    return s;
}

QStringList listLines(const Screen &screen, bool withSearch)
{
    // "where (1=1)" lets every later condition begin with " and", whatever comes before it.
    QStringList lines = {selectLine(screen), QStringLiteral("where (1=1)")};
    if (withSearch && !screen.search.isEmpty()) {
        QStringList conditions;
        // One condition per search column, joined by or. A customer search gives one " and (...)"
        // line holding six conditions, for 编号, 名称, 电话, 传真, 地址 and 联系人.
        for (const SearchColumn &c : screen.search)
            conditions << Db::dialect().contains(c.column, c.parameter);
        lines << QStringLiteral(" and (%1)").arg(conditions.join(QStringLiteral(" or ")));
    } else {
        // Only the unsearched list gets an order by; for customers this is "order by 编号".
        lines << QStringLiteral("order by %1").arg(screen.orderBy);
    }
    return lines;
}

} // namespace mz::masterdata
