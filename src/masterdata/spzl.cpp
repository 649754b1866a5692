/*
 * Builds the material screen on top of the shared master-data form. The base form calls back into
 * the hooks defined here for the toolbar, search hint, detail-tab extras, footer sums and number
 * decimals. listChanged re-declares the grid columns only when a footer sum's text changes, so the
 * user's column widths otherwise stay. Once the screen is shown, a queued call checks for codes
 * shared by several materials and warns about them. Printing runs the current search first, then
 * fills a report query from the list and previews the material list with the shop's name.
 */
#include "masterdata/spzl.h"

#include "admin/settings.h"
#include "kit/screens.h"
#include "data/error.h"
#include "data/format.h"
#include "data/materialcodes.h"
#include "data/sql.h"
#include "kit/grid.h"
#include "kit/messages.h"
#include "masterdata/recordlist.h"
#include "printing/reportprint.h"

#include <QVBoxLayout>

namespace mz::masterdata {

namespace {

JcMdNames materialNames()
{
    // The names the base form is given for its pages, browse and detail parts, grid, search box
    // with its label, and toolbar.
    JcMdNames n;
    n.pages = QStringLiteral("sppct");
    n.browse = QStringLiteral("spll");
    n.detail = QStringLiteral("spmx");
    n.grid = QStringLiteral("spzlgrid");
    n.search = QStringLiteral("syedit");
    n.searchLabel = QStringLiteral("快速查找:");
    n.toolbar = QStringLiteral("p1");
    return n;
}

// Field names of the two summed columns, shared by sumFields, decimalsOf, footerText and
// listChanged so they always match.
const QString kStock = QStringLiteral("仓库数量");
const QString kValue = QStringLiteral("库存金额");

QString repeatedCodesText(const QList<materialcodes::Repeated> &repeated)
{
    // At most 20 codes are listed: with 25 repeated codes, the first 20 appear and a closing line
    // gives the total of 25.
    constexpr qsizetype kListed = 20;
    QString text = QStringLiteral("下列编号(条码)各有几种材料在用，库存变动会同时改动编号相同的每一种材料：");
    for (qsizetype i = 0; i < std::min(kListed, repeated.size()); ++i) {
        text += QStringLiteral("\n编号“%1”：%2")
                    .arg(repeated[i].code, repeated[i].names.join(QStringLiteral("、")));
    }
    if (repeated.size() > kListed)
        text += QStringLiteral("\n……共 %1 个编号重复。").arg(repeated.size());
    text += QStringLiteral("\n请修改(F3)这些材料的编号，使每种材料的编号各不相同。"
                           "全部改好后，下次启动程序时起，编号就不能再重复了。");
    return text;
}

} // namespace

TSpzlForm::TSpzlForm(QWidget *parent) : TJcMdForm(materials(), parent, materialNames())
{
    // Called from this constructor, not the base one, so the virtual hooks such as commands and
    // addToDetail reach this class's versions.
    build();
}

QList<form::Button> TSpzlForm::commands()
{
    // Makes one click handler per screen name; each button captures its own name.
    auto open = [this](const QString &name) { return [this, name] { openScreen(name); }; };
    return {
        command(QStringLiteral("BitBtn3"), QStringLiteral("增加 F2"), Qt::Key_F2, &TJcMdForm::add),
        command(QStringLiteral("BitBtn4"), QStringLiteral("修改 F3"), Qt::Key_F3, &TJcMdForm::edit),
        command(QStringLiteral("BitBtn5"), QStringLiteral("删除 F4"), Qt::Key_F4, &TJcMdForm::remove),
        form::Button{QStringLiteral("BitBtn9"), QStringLiteral("保存 F5"), Qt::Key_F5, [this] { save(); }},
        form::Button{QStringLiteral("BitBtn7"), QStringLiteral("生成售价F6"), Qt::Key_F6, open(QStringLiteral("ScsjForm"))},
        form::Button{QStringLiteral("BitBtn6"), QStringLiteral("打印 F7"), Qt::Key_F7, [this] { print(); }},
        form::Button{QStringLiteral("BitBtn8"), QStringLiteral("打印条码F8"), Qt::Key_F8, open(QStringLiteral("dytmForm"))},
        form::Button{QStringLiteral("BitBtn1"), QStringLiteral("打印标签F9"), Qt::Key_F9, open(QStringLiteral("DyPqForm"))},
        command(QStringLiteral("BitBtn10"), QStringLiteral("导出Excel F10"), Qt::Key_F10, &TJcMdForm::exportList),
        command(QStringLiteral("BitBtn15"), QStringLiteral("导入Excel"), {}, &TJcMdForm::importList),
        form::Button{QStringLiteral("BitBtn2"), QStringLiteral("关闭 Esc"), Qt::Key_Escape, [this] { reject(); }},
    };
}

QString TSpzlForm::searchHint() const
{
    return QStringLiteral("（材料条码、材料编码、名称、型号、规格、分类、厂家）");
}

void TSpzlForm::addToDetail(QVBoxLayout *layout)
{
    // A row of record-moving buttons is added under the detail fields.
    layout->addSpacing(12);
    layout->addLayout(form::buttonRow(this, {
        {QStringLiteral("BitBtn13"), QStringLiteral("首笔 &T"), {}, [this] { first(); }},
        {QStringLiteral("BitBtn12"), QStringLiteral("上一笔 &P"), {}, [this] { previous(); }},
        {QStringLiteral("BitBtn11"), QStringLiteral("下一笔 &N"), {}, [this] { next(); }},
        {QStringLiteral("BitBtn14"), QStringLiteral("末笔 &L"), {}, [this] { last(); }},
    }));
}

QStringList TSpzlForm::sumFields() const
{
    return {kStock, kValue};
}

// Money shows as money, like the stock value beside it.
int TSpzlForm::decimalsOf(const QString &field) const
{
    // Two decimals for the prices and the stock value; -1 for every other field.
    static const QStringList money = {QStringLiteral("进价"), QStringLiteral("售价"), QStringLiteral("会员价"),
                                      QStringLiteral("批发价"), kValue};
    return money.contains(field) ? 2 : -1;
}

QString TSpzlForm::footerText(const QString &field) const
{
    // The unit column carries the totals label; list() may still be null before the list exists,
    // which leaves the sum cells empty.
    if (field == QStringLiteral("单位"))
        return QStringLiteral("合计：");
    if (field == kStock && list())
        return fmt::plain(list()->sum(kStock));
    if (field == kValue && list())
        return fmt::money(list()->sum(kValue));
    return {};
}

void TSpzlForm::listChanged()
{
    // Declaring the columns again resets their widths: only when a sum moved.
    const QStringList sums = {footerText(kStock), footerText(kValue)};
    // Compares the texts as shown, so a change hidden by the printed precision does not reset the
    // widths.
    if (sums == m_shownSums)
        return;
    m_shownSums = sums;
    applyGridColumns();
}

void TSpzlForm::showEvent(QShowEvent *event)
{
    TJcMdForm::showEvent(event);
    // After the screen is up, so the list is there behind the message.
    QMetaObject::invokeMethod(this, &TSpzlForm::noticeRepeatedCodes, Qt::QueuedConnection);
}

void TSpzlForm::noticeRepeatedCodes()
{
    // Runs on every show, so the warning comes back each time the screen opens while codes still
    // repeat; a failed read shows the error instead, and no repeats show nothing.
    QList<materialcodes::Repeated> repeated;
    try {
        repeated = materialcodes::repeated();
    } catch (const Error &e) {
        msg::error(e.message(), this);
        return;
    }
    if (!repeated.isEmpty())
        msg::warning(repeatedCodesText(repeated), this, msg::kPromptCaption);
}

void TSpzlForm::first()
{
    // moveTo receives any row index as computed: previous on the first row asks for -1, next on
    // the last asks for rowCount, and last on an empty list asks for -1.
    moveTo(0);
}

void TSpzlForm::previous()
{
    moveTo(currentRow() - 1);
}

void TSpzlForm::next()
{
    moveTo(currentRow() + 1);
}

void TSpzlForm::last()
{
    moveTo(list()->rowCount() - 1);
}

void TSpzlForm::openScreen(const QString &name)
{
    // Opens the named screen with this form as parent.
    screens::open(name, this);
}

report::ReportPrint TSpzlForm::listPrint()
{
    // The query carries the list's own statement, so the print holds the rows the current search
    // lists.
    Sql q;
    list()->fill(q);
    q.exec();
    QString company;
    try {
        // The shop name is read from the settings and goes into the report's gsmc text; a failure
        // only leaves it blank.
        company = settings::load().name;
    } catch (const Error &) {
        // A list without the shop's name is still a list.
    }
    report::ReportPrint p(QStringLiteral("dysp.fr3"));
    p.dataset(QStringLiteral("spbdst"), q).text(QStringLiteral("gsmc"), company);
    return p;
}

void TSpzlForm::print()
{
    // The print shows the list as searched, so the search runs first with
    // what the box holds (a row being edited is written by it).
    search();
    // When the form is still not browsing after the search, nothing is printed.
    if (mode() != Mode::Browse)
        return;
    try {
        listPrint().preview(this);
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

} // namespace mz::masterdata
