/*
 * Lays a report template out into pages of positioned items. Engine::run first compiles the
 * template: variables, bands and objects, the blocks that tie each data band to its headers,
 * footers and groups, master-detail links, and one accumulator per aggregate. It then runs each
 * page that is not a subreport. startPage prints page objects, the title and headers; runBlock
 * walks a data band's rows with group bands and nested detail blocks; printOneBand moves to the
 * next column or page when a band does not fit. Engine is also the EvalContext that expressions
 * call for fields, variables and totals, each read at its dataset's current row.
 */
#include "printing/layout.h"

#include "data/clock.h"
#include "data/error.h"
#include "printing/expression.h"
#include "printing/report.h"
#include "printing/textbox.h"

#include <QFontMetricsF>
#include <QLoggingCategory>

#include <cmath>
#include <numeric>
#include <limits>

Q_LOGGING_CATEGORY(lcLayout, "mz.report.layout")

namespace mz::report {

// Returns the first item whose name matches, ignoring case, or null. findAll below returns every
// match in page order.
const Item *LaidPage::find(const QString &name) const
{
    for (const Item &item : items)
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

std::vector<const Item *> LaidPage::findAll(const QString &name) const
{
    std::vector<const Item *> out;
    for (const Item &item : items)
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            out.push_back(&item);
    return out;
}

namespace {

// Copies the object's text settings that TextBox needs. measure() uses these to find a stretching
// memo's height.
TextStyle textStyle(const ReportObject &o)
{
    TextStyle s;
    s.font = o.font;
    s.align = o.align;
    s.wordWrap = o.wordWrap;
    s.gapX = o.gapX;
    s.gapY = o.gapY;
    s.lineHeight = o.lineHeight;
    s.ascent = o.ascent;
    s.lineSpacing = o.lineSpacing;
    s.html = o.html;
    s.clipped = o.clipped;
    return s;
}

// The total page count is unknown while pages are laid out. The variable writes this private-use
// character instead, and run() replaces it in text items at the end.
const QString kTotalPagesMark = QString(QChar(0xE000));

// Per-object state built once by compileObject. A host text overrides everything; otherwise textOf
// uses a barcode's expression if it parsed, else the compiled memo.
struct CompiledObject {
    const ReportObject *obj = nullptr;
    bool visible = true;
    bool hostText = false;
    QString fixedText;   // text set by the program
    MemoText memo;
    std::unique_ptr<Node> expression; // barcode value
};

// One state per dataset, shared by every band and expression that reads it. Setting row is how the
// engine moves through a dataset, and field() reads whatever row is set.
struct DatasetState {
    std::shared_ptr<const ReportData> data;
    int row = 0;
};

struct CompiledBand {
    const Band *band = nullptr;
    bool visible = true;
    std::vector<CompiledObject> objects;
    CompiledBand *child = nullptr;
    bool canStretch = false;
    // Data bands.
    DatasetState *dataset = nullptr;
    // For a data band, the number of rows: the dataset's rowCount or, with no dataset, the band's
    // own rowCount clamped to at least 0.
    int rows = 0;
    // The row number within the current group, restarted at each group change; variable() reports
    // it as line.
    int line = 0;
    std::unique_ptr<Node> filter;
    // Detail bands: the master's dataset and the fields that tie a detail
    // row to the master's current row (detail field, master field).
    DatasetState *master = nullptr;
    // Pairs of (detail field index, master field index); empty means no filtering by master.
    std::vector<std::pair<int, int>> link;
    // Filled on the first rowsOf call: each detail row is filed under the joined values of its
    // link fields.
    bool linkIndexed = false;
    QHash<QString, std::vector<int>> linkIndex;
    std::vector<Node *> fed;     // aggregates that add up this band's rows
    // Group headers.
    std::unique_ptr<Node> condition;
    QString lastGroupValue;
    // Aggregates written in this band, started afresh after it prints.
    std::vector<Node *> owned;
    // Set for a data band whose own objects contain totals. After feed() adds the row, the band is
    // evaluated again so the row shows totals that include itself.
    bool hasOwnAggregates = false;
    bool isData() const
    {
        return band->kind == BandKind::MasterData || band->kind == BandKind::DetailData ||
               band->kind == BandKind::SubdetailData;
    }
    // 1 master, 2 detail, 3 subdetail. structure() hangs a block under the nearest earlier block
    // of a lower level.
    int level() const
    {
        return band->kind == BandKind::SubdetailData ? 3 : band->kind == BandKind::DetailData ? 2 : 1;
    }
};

// A data band with the header, footer and group bands that structure() gave it, and the detail
// blocks runBlock prints after each of its rows.
struct Block {
    CompiledBand *data = nullptr;
    CompiledBand *header = nullptr;
    CompiledBand *footer = nullptr;
    std::vector<CompiledBand *> groupHeaders; // outer to inner
    std::vector<CompiledBand *> groupFooters; // same index as the headers; may be null
    Block *parent = nullptr;                  // the master block of a detail
    std::vector<Block *> children;            // detail blocks printed under each row
};

// One template page after compile: bands by role, the blocks in print order, and the objects
// placed at the top margin of every page.
struct CompiledPage {
    const Page *page = nullptr;
    std::vector<std::unique_ptr<CompiledBand>> bands;
    CompiledBand *title = nullptr;
    CompiledBand *summary = nullptr;
    CompiledBand *pageHeader = nullptr;
    CompiledBand *pageFooter = nullptr;
    CompiledBand *columnHeader = nullptr;
    CompiledBand *columnFooter = nullptr;
    CompiledBand *overlay = nullptr;
    bool isSubreport = false; // prints inside a subreport object, not as pages
    std::vector<std::unique_ptr<Block>> allBlocks;
    std::vector<Block *> blocks; // top level, in print order
    std::vector<CompiledObject> objects; // directly on the page
};

// min and max start from the first value added, so a total over no rows reads 0 for all five
// kinds. For example, adding 5 then 3 gives sum 8, count 2, min 3, max 5.
struct Accumulator {
    AggregateKind kind = AggregateKind::Sum;
    double sum = 0;
    int count = 0;
    double min = 0;
    double max = 0;
    void reset() { sum = 0; count = 0; min = max = 0; }
    void add(double v)
    {
        if (count == 0)
            min = max = v;
        min = std::min(min, v);
        max = std::max(max, v);
        sum += v;
        ++count;
    }
};

// What one object shows in the band being printed.
struct Content {
    QString text;
    double height = 0;
    std::vector<Item> items; // a subreport's, from its top-left corner
};

class Engine final : public EvalContext {
public:
    explicit Engine(const Report &report) : m_report(report) {}

    // Template warnings come first; warnOnce adds layout warnings after them. finishPage(true)
    // closes the last page, so its footer sees last-page rules.
    Layout run()
    {
        for (const QString &w : m_report.tmpl().warnings)
            m_out.warnings.append(w);
        compile();
        for (CompiledPage &p : m_pages)
            runPage(p);
        finishPage(true);
        const QString total = QString::number(m_out.pages.size());
        // Only templates that read the total-pages variable pay for this scan of every text item.
        if (m_usesTotalPages)
            for (LaidPage &page : m_out.pages)
                for (Item &item : page.items)
                    if (item.kind == Item::Kind::Text && item.text.contains(kTotalPagesMark))
                        item.text.replace(kTotalPagesMark, total);
        return std::move(m_out);
    }

    // ------------------------------------------------------------ context

    Value field(const QString &dataset, const QString &name, int *slot, const void **cache) override
    {
        // The slot caches the lookup per expression node: -1 means not yet looked up, -2 means
        // missing (warned once, then empty on every call), otherwise the field index, with the
        // DatasetState kept in *cache.
        if (*slot == -1) {
            DatasetState *ds = datasetState(dataset);
            const int index = ds && ds->data ? ds->data->fieldIndex(name) : -1;
            if (index < 0) {
                warnOnce(ds ? QStringLiteral("数据集 %1 中没有字段 %2。").arg(dataset, name)
                            : QStringLiteral("未提供数据集 %1。").arg(dataset));
                *slot = -2;
            } else {
                *slot = index;
                *cache = ds;
            }
        }
        if (*slot < 0)
            return {};
        const auto *ds = static_cast<const DatasetState *>(*cache);
        // The value is read at the dataset's current row, so it follows whatever row the engine
        // last set.
        return Value::fromVariant(ds->data->value(ds->row, *slot));
    }

    // Names resolve in this order: built-ins, then the program's variables, then the template's
    // variables; anything else warns once and reads empty with *found false.
    Value variable(const QString &name, bool *found) override
    {
        *found = true;
        const QString key = name.toLower();
        if (key == QLatin1String("page#") || key == QLatin1String("page"))
            return Value::fromNumber(double(m_pageNo));
        if (key == QLatin1String("totalpages#") || key == QLatin1String("totalpages")) {
            // Setting this flag is what makes run() replace the mark later.
            m_usesTotalPages = true;
            return Value::fromText(kTotalPagesMark);
        }
        if (key == QLatin1String("line#") || key == QLatin1String("line"))
            return Value::fromNumber(double(m_line));
        if (key == QLatin1String("date"))
            return Value::fromMoment(QDateTime(Clock::today(), QTime(0, 0)), true);
        if (key == QLatin1String("time"))
            return Value::fromMoment(QDateTime(QDate(1899, 12, 30), Clock::time()), false, true);
        if (key == QLatin1String("now"))
            return Value::fromMoment(Clock::now());
        // A program variable with the same lower-case name hides a template variable.
        const auto host = m_report.variables().constFind(key);
        if (host != m_report.variables().constEnd())
            return Value::fromText(host.value());
        auto var = m_variables.find(key);
        if (var != m_variables.end()) {
            VariableSlot &slot = var->second;
            // A variable with no usable expression, or one already being evaluated (a variable
            // that reaches itself), reads empty.
            if (!slot.expr || slot.busy)
                return {};
            // Variables naming variables recurse through eval: bound how
            // deep, and how often one reference may expand (each naming the
            // next twice doubles the work at every level).
            if (m_variableDepth == 0)
                m_variableExpansions = 0;
            // Depth adds each nested variable's expression depth, so the bound counts expression
            // levels across all the variables in the chain.
            if (m_variableDepth + slot.expr->depth > kMaxVariableDepth)
                throw LimitError(QStringLiteral("变量 %1 层层引用其他变量，嵌套超过 %2 层。").arg(name).arg(kMaxVariableDepth));
            if (++m_variableExpansions > kMaxVariableExpansions)
                throw LimitError(QStringLiteral("变量 %1 引用其他变量超过 %2 次。").arg(name).arg(kMaxVariableExpansions));
            slot.busy = true;
            m_variableDepth += slot.expr->depth;
            Value v = slot.expr->eval(*this);
            m_variableDepth -= slot.expr->depth;
            slot.busy = false;
            return v;
        }
        *found = false;
        warnOnce(QStringLiteral("不认识的名称 %1。").arg(name));
        return {};
    }

    // Reads the accumulator bound at compile time. A node with no slot reads 0, and Avg over no
    // rows is 0, not a division by zero.
    Value aggregate(const Node &node) override
    {
        if (node.aggregateSlot < 0)
            return Value::fromNumber(0);
        const Accumulator &a = m_acc[size_t(node.aggregateSlot)];
        switch (node.aggregate) {
        case AggregateKind::Sum: return Value::fromNumber(a.sum);
        case AggregateKind::Count: return Value::fromNumber(a.count);
        case AggregateKind::Avg: return Value::fromNumber(a.count ? a.sum / a.count : 0);
        case AggregateKind::Min: return Value::fromNumber(a.min);
        case AggregateKind::Max: return Value::fromNumber(a.max);
        }
        return {};
    }

private:
    static constexpr int kMaxVariableDepth = 4 * kMaxExpressionDepth;
    static constexpr int kMaxVariableExpansions = 10000;

    struct VariableSlot {
        std::unique_ptr<Node> expr;
        bool busy = false;
    };

    // Every band printed and object placed counts, so that no template,
    // however its bands and rows multiply, lays out without end.
    void placed()
    {
        if (++m_placed > kMaxItems)
            throw LimitError(QStringLiteral("报表的内容超过 %1 个对象。").arg(kMaxItems));
    }

    // Duplicates are dropped by exact text, so a problem met at every row is listed once. It is
    // also logged with the template's file name.
    void warnOnce(const QString &message)
    {
        if (m_out.warnings.contains(message))
            return;
        m_out.warnings.append(message);
        qCWarning(lcLayout).noquote() << m_report.tmpl().fileName << message;
    }

    DatasetState *datasetState(const QString &name)
    {
        // States are cached by lower-case name. A dataset the report lacks is tried under the
        // template's alias for that name. A null result is not cached, so a missing dataset is
        // looked up again on every call.
        const QString key = name.toLower();
        auto it = m_datasets.find(key);
        if (it != m_datasets.end())
            return &it->second;
        auto data = m_report.dataset(name);
        if (!data) {
            // A component name of the authoring tool may stand for the user name.
            const QString alias = m_report.tmpl().datasetAliases.value(key);
            if (!alias.isEmpty())
                data = m_report.dataset(alias);
        }
        if (!data)
            return nullptr;
        // std::map nodes never move, so the pointers handed out here stay valid as more datasets
        // are added.
        return &m_datasets.emplace(key, DatasetState{data, 0}).first->second;
    }

    // ------------------------------------------------------------ compile

    void compileObject(CompiledObject &co, const ReportObject &o)
    {
        co.obj = &o;
        const QString key = o.name.toLower();
        // The program's visibility by lower-case name overrides the template's flag.
        co.visible = m_report.visibility().value(key, o.visible);
        const auto text = m_report.texts().constFind(key);
        // A host text replaces the object's own text; no memo or expression is compiled for it.
        if (text != m_report.texts().constEnd()) {
            co.hostText = true;
            co.fixedText = text.value();
            return;
        }
        if (o.kind == ObjectKind::Memo || o.kind == ObjectKind::Barcode) {
            QString source = o.text;
            // A memo with no text but a data field shows that field, through an expression such as
            // [Orders."Total"].
            if (source.isEmpty() && !o.dataField.isEmpty() && !o.dataSet.isEmpty())
                source = QStringLiteral("[%1.\"%2\"]").arg(o.dataSet, o.dataField);
            co.memo = MemoText::compile(source, o.allowExpressions);
            for (const QString &p : co.memo.problems())
                warnOnce(QStringLiteral("%1 的表达式有误 %2").arg(o.name, p));
            QStringList calls;
            for (const auto &p : co.memo.pieces())
                if (p.expr)
                    p.expr->collectScriptCalls(calls);
            warnScriptCalls(calls);
        }
        // If parsing fails, the warning is given and expression stays null, so textOf falls back
        // to the memo.
        if (o.kind == ObjectKind::Barcode && !o.expression.trimmed().isEmpty()) {
            try {
                co.expression = parseExpression(o.expression);
                QStringList calls;
                co.expression->collectScriptCalls(calls);
                warnScriptCalls(calls);
            } catch (const Error &e) {
                warnOnce(QStringLiteral("%1 的表达式有误 %2：%3").arg(o.name, o.expression, e.message()));
            }
        }
    }

    void warnScriptCalls(const QStringList &calls)
    {
        for (const QString &fn : calls) {
            if (m_report.tmpl().scriptFunctions.contains(fn, Qt::CaseInsensitive))
                warnOnce(QStringLiteral("表达式调用了模板脚本中的函数 %1；脚本不执行，此处留空。").arg(fn));
            else
                warnOnce(QStringLiteral("不认识的函数 %1，此处留空。").arg(fn));
        }
    }

    void collect(CompiledObject &co, std::vector<Node *> &out)
    {
        for (auto &p : co.memo.pieces())
            if (p.expr)
                p.expr->collectAggregates(out);
        if (co.expression)
            co.expression->collectAggregates(out);
    }

    // An empty name never matches, even a page that has no name.
    CompiledPage *pageNamed(const QString &name)
    {
        for (CompiledPage &p : m_pages)
            if (!name.isEmpty() && p.page->name.compare(name, Qt::CaseInsensitive) == 0)
                return &p;
        return nullptr;
    }

    // Which fields tie a detail band's rows to its master's row: a link the
    // program gave, else one the template declares, else the fields both
    // datasets have.
    void bindLink(CompiledBand &detail, CompiledBand &master)
    {
        // Only a master band with a dataset gets a link. guess=true allows matching fields by
        // name.
        if (master.dataset)
            bindLink(detail, master.dataset, master.band->dataSetName, true);
    }

    // A data band outside any master band (in a subreport, say) still
    // follows a link declared for its dataset: it prints the rows of the
    // master's current row.
    void bindDeclaredLink(CompiledBand &detail)
    {
        if (!detail.dataset)
            return;
        const auto same = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
        QString master;
        // The program's links are checked first, and the last matching one wins. A template link
        // is used only if the program names no master, and then the first match wins.
        for (const Report::Link &l : m_report.links())
            if (same(l.detail, detail.band->dataSetName))
                master = l.master;
        for (const DataLink &l : m_report.tmpl().links)
            if (master.isEmpty() && same(l.detail, detail.band->dataSetName))
                master = l.master;
        DatasetState *state = master.isEmpty() ? nullptr : datasetState(master);
        // A link whose master is the band's own dataset is ignored.
        if (state && state != detail.dataset)
            bindLink(detail, state, master, false);
    }

    void bindLink(CompiledBand &detail, DatasetState *masterState, const QString &mName, bool guess)
    {
        if (!detail.dataset || !masterState)
            return;
        // master is set even if no fields end up linked. rowsOf then prints every detail row.
        detail.master = masterState;
        const ReportData &d = *detail.dataset->data;
        const ReportData &m = *masterState->data;
        const QString dName = detail.band->dataSetName;
        const auto same = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
        for (const Report::Link &l : m_report.links()) {
            if (!same(l.detail, dName) || !same(l.master, mName))
                continue;
            const int df = d.fieldIndex(l.detailField);
            const int mf = m.fieldIndex(l.masterField);
            if (df < 0 || mf < 0)
                warnOnce(QStringLiteral("关联 %1.%2=%3.%4 中的字段不存在。").arg(l.detail, l.detailField, l.master, l.masterField));
            else
                detail.link.emplace_back(df, mf);
        }
        // A program link with at least one valid field pair excludes the template's links.
        if (!detail.link.empty())
            return;
        for (const DataLink &l : m_report.tmpl().links) {
            if (!same(l.detail, dName) || !same(l.master, mName))
                continue;
            for (const QString &pair : l.fields.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
                const QString a = pair.section(QLatin1Char('='), 0, 0).trimmed();
                // A pair without '=' ties fields of the same name.
                const QString b = pair.contains(QLatin1Char('=')) ? pair.section(QLatin1Char('='), 1).trimmed() : a;
                // Written either way round: the datasets' fields tell.
                if (d.fieldIndex(a) >= 0 && m.fieldIndex(b) >= 0)
                    detail.link.emplace_back(d.fieldIndex(a), m.fieldIndex(b));
                else if (d.fieldIndex(b) >= 0 && m.fieldIndex(a) >= 0)
                    detail.link.emplace_back(d.fieldIndex(b), m.fieldIndex(a));
                else
                    warnOnce(QStringLiteral("模板中 %1 与 %2 的关联字段 %3 不存在。").arg(dName, mName, pair.trimmed()));
            }
        }
        // Guessing by field name applies only to a band inside a master block, and never to a band
        // whose master is its own dataset.
        if (!guess || !detail.link.empty() || detail.dataset == masterState)
            return;
        QStringList common;
        // For example, detail fields [OrderId, Item] and master fields [OrderId, Date] give the
        // link (0, 0) and warn that OrderId was matched.
        for (int f = 0; f < d.fields().size(); ++f) {
            const int mf = m.fieldIndex(d.fields()[f]);
            if (mf >= 0) {
                detail.link.emplace_back(f, mf);
                common << d.fields()[f];
            }
        }
        if (common.isEmpty())
            warnOnce(QStringLiteral("明细数据集 %1 与主数据集 %2 没有关联字段，每条主记录下都打印全部明细。").arg(dName, mName));
        else
            warnOnce(QStringLiteral("模板没有声明 %1 与 %2 的关联，按同名字段 %3 对应。").arg(dName, mName, common.join(QStringLiteral("、"))));
    }

    // Searches bands on every page; the first match by name, ignoring case, is returned.
    CompiledBand *bandNamed(const QString &name)
    {
        for (CompiledPage &p : m_pages)
            for (auto &b : p.bands)
                if (b->band->name.compare(name, Qt::CaseInsensitive) == 0)
                    return b.get();
        return nullptr;
    }

    void compile()
    {
        const Template &t = m_report.tmpl();
        for (const Variable &v : t.variables) {
            VariableSlot slot;
            // An empty value is an empty variable, not a broken expression.
            if (!v.value.trimmed().isEmpty()) {
                try {
                    slot.expr = parseExpression(v.value);
                } catch (const Error &e) {
                    warnOnce(QStringLiteral("变量 %1 的表达式有误：%2").arg(v.name, e.message()));
                }
            }
            // Every variable gets a slot, even one that failed to parse, so a reference to it
            // reads empty instead of warning of an unknown name.
            m_variables.emplace(v.name.toLower(), std::move(slot));
        }

        // m_pages is sized once here and never resized, because m_page, pageNamed and the blocks
        // keep pointers into it.
        m_pages.resize(size_t(t.pages.size()));
        for (qsizetype pi = 0; pi < t.pages.size(); ++pi) {
            const Page &page = t.pages[pi];
            CompiledPage &cp = m_pages[size_t(pi)];
            cp.page = &page;
            for (const Band &b : page.bands) {
                auto cb = std::make_unique<CompiledBand>();
                cb->band = &b;
                cb->visible = m_report.visibility().value(b.name.toLower(), b.visible);
                cb->objects.resize(size_t(b.objects.size()));
                for (qsizetype i = 0; i < b.objects.size(); ++i) {
                    compileObject(cb->objects[size_t(i)], b.objects[i]);
                    // A band can stretch only if the band allows it and at least one of its
                    // objects does.
                    if (b.stretched && b.objects[i].stretch != StretchMode::DontStretch)
                        cb->canStretch = true;
                }
                cp.bands.push_back(std::move(cb));
            }
            cp.objects.resize(size_t(page.objects.size()));
            for (qsizetype i = 0; i < page.objects.size(); ++i)
                compileObject(cp.objects[size_t(i)], page.objects[i]);
            // Each page gets its blocks before the second pass, which needs the blocks of every
            // page.
            structure(cp);
        }

        // Children, datasets and aggregates once every band is known.
        for (CompiledPage &cp : m_pages) {
            for (auto &b : cp.bands) {
                if (!b->band->child.isEmpty()) {
                    b->child = bandNamed(b->band->child);
                    // A child that is missing, or that names the band itself, is dropped.
                    if (!b->child || b->child == b.get())
                        b->child = nullptr;
                }
                if (b->isData()) {
                    if (!b->band->dataSetName.isEmpty()) {
                        b->dataset = datasetState(b->band->dataSetName);
                        if (!b->dataset)
                            warnOnce(QStringLiteral("未提供数据集 %1。").arg(b->band->dataSetName));
                        b->rows = b->dataset ? b->dataset->data->rowCount() : 0;
                    } else {
                        // A data band with no dataset prints rowCount empty rows.
                        b->rows = std::max(0, b->band->rowCount);
                    }
                    QString filter = b->band->filter.trimmed();
                    // A filter may be written in brackets; they are removed before parsing.
                    if (filter.startsWith(QLatin1Char('[')) && filter.endsWith(QLatin1Char(']')))
                        filter = filter.mid(1, filter.size() - 2);
                    if (!filter.isEmpty()) {
                        try {
                            b->filter = parseExpression(filter);
                        } catch (const Error &e) {
                            warnOnce(QStringLiteral("数据区 %1 的筛选条件有误：%2").arg(b->band->name, e.message()));
                        }
                    }
                }
                for (const CompiledObject &co : b->objects)
                    if (co.obj->kind == ObjectKind::Subreport) {
                        CompiledPage *sub = pageNamed(co.obj->subPage);
                        // The named page is marked so that runPage skips it and only
                        // renderSubreport prints it.
                        if (sub && sub != &cp)
                            sub->isSubreport = true;
                    }
                if (b->band->kind == BandKind::GroupHeader) {
                    QString cond = b->band->condition.trimmed();
                    if (cond.startsWith(QLatin1Char('[')) && cond.endsWith(QLatin1Char(']')))
                        cond = cond.mid(1, cond.size() - 2);
                    try {
                        b->condition = parseExpression(cond);
                    } catch (const Error &e) {
                        warnOnce(QStringLiteral("分组 %1 的条件有误：%2").arg(b->band->name, e.message()));
                    }
                }
            }
            // Blocks with a parent tie to their master; top-level blocks follow only a declared
            // link.
            for (const auto &block : cp.allBlocks) {
                if (block->parent)
                    bindLink(*block->data, *block->parent->data);
                else
                    bindDeclaredLink(*block->data);
            }
            // Aggregates are bound last, once blocks exist to find the band they count.
            for (auto &b : cp.bands) {
                for (CompiledObject &co : b->objects) {
                    std::vector<Node *> nodes;
                    collect(co, nodes);
                    for (Node *n : nodes)
                        bindAggregate(cp, *b, *n);
                }
            }
        }
    }

    // True if any aggregate in the band's memo pieces names the given band. Barcode expressions
    // are not checked.
    static bool totalsName(CompiledBand &b, const QString &band)
    {
        for (CompiledObject &co : b.objects) {
            std::vector<Node *> nodes;
            for (auto &p : co.memo.pieces())
                if (p.expr)
                    p.expr->collectAggregates(nodes);
            for (const Node *n : nodes)
                if (n->name.compare(band, Qt::CaseInsensitive) == 0)
                    return true;
        }
        return false;
    }

    // Headers belong to the nearest data band below them, footers to the
    // nearest above; group headers (outer first) to the data band below,
    // group footers (inner first) to the data band above.
    void structure(CompiledPage &cp)
    {
        std::vector<CompiledBand *> flow;
        for (auto &b : cp.bands) {
            switch (b->band->kind) {
            case BandKind::ReportTitle: cp.title = b.get(); break;
            case BandKind::ReportSummary: cp.summary = b.get(); break;
            case BandKind::PageHeader: cp.pageHeader = b.get(); break;
            case BandKind::PageFooter: cp.pageFooter = b.get(); break;
            case BandKind::ColumnHeader: cp.columnHeader = b.get(); break;
            case BandKind::ColumnFooter: cp.columnFooter = b.get(); break;
            case BandKind::Overlay: cp.overlay = b.get(); break;
            case BandKind::Child: break;
            // All remaining kinds (headers, data, footers and group bands) go into the flow, to be
            // ordered by position.
            default: flow.push_back(b.get()); break;
            }
        }
        // stable_sort keeps bands with the same top in template order.
        std::stable_sort(flow.begin(), flow.end(),
                         [](const CompiledBand *a, const CompiledBand *b) { return a->band->top < b->band->top; });
        std::vector<CompiledBand *> pendingHeaders;
        std::vector<CompiledBand *> pendingGroups;
        Block *last = nullptr;
        for (CompiledBand *b : flow) {
            switch (b->band->kind) {
            case BandKind::Header:
                pendingHeaders.push_back(b);
                break;
            case BandKind::GroupHeader:
                pendingGroups.push_back(b);
                break;
            case BandKind::MasterData:
            case BandKind::DetailData:
            case BandKind::SubdetailData: {
                auto block = std::make_unique<Block>();
                block->data = b;
                // Only the last header before the data band is kept. All pending group headers go
                // to it, outer first.
                if (!pendingHeaders.empty())
                    block->header = pendingHeaders.back();
                block->groupHeaders = pendingGroups;
                block->groupFooters.assign(pendingGroups.size(), nullptr);
                pendingHeaders.clear();
                pendingGroups.clear();
                // A detail prints under the nearest data band above it of
                // the level above its own.
                Block *parent = last;
                // For example, with master (1), detail (2), detail (2), the second detail walks up
                // past the first detail, whose level is not lower, to the master.
                while (parent && parent->data->level() >= b->level())
                    parent = parent->parent;
                block->parent = parent;
                last = block.get();
                (parent ? parent->children : cp.blocks).push_back(last);
                cp.allBlocks.push_back(std::move(block));
                break;
            }
            case BandKind::Footer: {
                // The innermost data band above still without a footer,
                // unless the footer's totals name an outer one.
                Block *owner = last;
                while (owner && owner->footer)
                    owner = owner->parent;
                // The search runs from the chosen owner outward, taking the first footerless block
                // whose band name the totals use.
                for (Block *named = owner; named; named = named->parent)
                    if (!named->footer && totalsName(*b, named->data->band->name)) {
                        owner = named;
                        break;
                    }
                if (owner)
                    owner->footer = b;
                break;
            }
            case BandKind::GroupFooter:
                // The walk goes outward from the last block to the first one with an empty
                // group-footer slot. A group footer with no free slot is not printed.
                for (Block *owner = last; owner; owner = owner->parent) {
                    // The innermost group still without a footer.
                    bool placed = false;
                    for (size_t i = owner->groupFooters.size(); i-- > 0;)
                        if (!owner->groupFooters[i]) {
                            owner->groupFooters[i] = b;
                            placed = true;
                            break;
                        }
                    if (placed)
                        break;
                }
                break;
            default:
                break;
            }
        }
    }

    // The band counted is, in order: the band the aggregate names; the data band the aggregate
    // sits in; the block whose header, footer or group band holds it; else the page's first
    // top-level block.
    void bindAggregate(CompiledPage &cp, CompiledBand &container, Node &node)
    {
        CompiledBand *target = nullptr;
        if (!node.name.isEmpty()) {
            target = bandNamed(node.name);
            if (!target || !target->isData()) {
                warnOnce(QStringLiteral("合计引用的数据区 %1 不存在。").arg(node.name));
                target = nullptr;
            }
        } else if (container.isData()) {
            target = &container;
        } else {
            for (const auto &owned : cp.allBlocks) {
                const Block &b = *owned;
                const bool mine = b.footer == &container || b.header == &container ||
                                  std::find(b.groupFooters.begin(), b.groupFooters.end(), &container) !=
                                      b.groupFooters.end() ||
                                  std::find(b.groupHeaders.begin(), b.groupHeaders.end(), &container) !=
                                      b.groupHeaders.end();
                if (mine) {
                    target = b.data;
                    break;
                }
            }
            if (!target && !cp.blocks.empty())
                target = cp.blocks.front()->data;
        }
        // Every node gets its own accumulator, even with no band to count; such a total stays 0.
        node.aggregateSlot = int(m_acc.size());
        Accumulator acc;
        acc.kind = node.aggregate;
        m_acc.push_back(acc);
        if (target)
            target->fed.push_back(&node);
        // Totals outside a data band are reset after their band prints, so a group footer's total
        // covers only that group. Totals inside a data band keep running.
        if (!container.isData())
            container.owned.push_back(&node);
        else
            container.hasOwnAggregates = true;
    }

    // ------------------------------------------------------------ pages

    double mm(double v) const { return v * kPxPerMm; }

    // Subreports redirect items into their own list; otherwise items go to the last page.
    std::vector<Item> &sink() { return m_sink ? *m_sink : m_out.pages.back().items; }

    void startPage()
    {
        if (int(m_out.pages.size()) >= kMaxPages)
            throw LimitError(QStringLiteral("报表超过 %1 页。").arg(kMaxPages));
        const Page &p = *m_page->page;
        LaidPage lp;
        lp.sizeMm = QSizeF(p.paperWidth, p.paperHeight);
        lp.size = QSizeF(mm(p.paperWidth), mm(p.paperHeight));
        lp.landscape = p.landscape;
        m_out.pages.push_back(std::move(lp));
        ++m_pageNo;
        m_pageOpen = true;
        m_column = 0;
        m_pageColumn = 0;
        m_y = mm(p.topMargin);
        m_left = mm(p.leftMargin);
        // The page footer's and column footer's heights are kept free at the bottom. An endless
        // page has no bottom.
        m_bottom = p.endlessHeight ? std::numeric_limits<double>::max()
                                   : mm(p.paperHeight - p.bottomMargin) - footerHeight() - columnFooterHeight();
        if (!p.backPicture.isNull()) {
            Item back;
            back.kind = Item::Kind::Image;
            back.rect = QRectF(QPointF(0, 0), m_out.pages.back().size);
            back.image = p.backPicture;
            back.keepAspect = false;
            sink().push_back(std::move(back));
        }
        // Page objects are placed at the top margin without moving m_y.
        for (CompiledObject &co : m_page->objects)
            emitObject(co, m_left, mm(p.topMargin), co.obj->box.height(), nullptr);
        // The title prints only on the first page of the report, once per runPage, since runPage
        // clears m_titleDone.
        if (m_pageNo == 1 && m_page->title && !m_titleDone) {
            m_titleDone = true;
            printBand(*m_page->title, false);
        }
        if (m_page->pageHeader && !(m_pageNo == 1 && !m_page->pageHeader->band->printOnFirstPage))
            printBand(*m_page->pageHeader, false);
        // m_columnTop is where breakFlow returns to for each page column, below the title and page
        // header.
        m_columnTop = m_y;
        startColumn();
    }

    // The top of a page column: its header and the repeated data headers.
    void startColumn()
    {
        if (m_page->columnHeader)
            printBand(*m_page->columnHeader, false);
        for (CompiledBand *h : m_repeat)
            printBand(*h, false);
        // A band that starts at m_contentTop always fits (see fits()), so a band taller than the
        // page prints once instead of breaking without end.
        m_contentTop = m_y;
    }

    double footerHeight() const
    {
        const CompiledBand *f = m_page->pageFooter;
        return f && f->visible ? f->band->height : 0;
    }

    double columnFooterHeight() const
    {
        const CompiledBand *f = m_page->columnFooter;
        return f && f->visible ? f->band->height : 0;
    }

    double columnWidth() const
    {
        const Page &p = *m_page->page;
        return p.columnWidth > 0 ? mm(p.columnWidth)
                                 : mm(p.paperWidth - p.leftMargin - p.rightMargin) / std::max(1, p.columns);
    }

    void finishColumn()
    {
        flushColumns();
        if (m_page->columnFooter) {
            const double bottom = m_bottom;
            // The column footer prints with no bottom limit, so it can never trigger a break.
            m_bottom = std::numeric_limits<double>::max();
            printBand(*m_page->columnFooter, false);
            m_bottom = bottom;
        }
    }

    void finishPage(bool last)
    {
        if (!m_pageOpen)
            return;
        finishColumn();
        m_pageOpen = false;
        const Page &p = *m_page->page;
        m_left = mm(p.leftMargin);
        CompiledBand *f = m_page->pageFooter;
        bool print = f != nullptr;
        if (f && m_pageNo == 1 && !f->band->printOnFirstPage)
            print = false;
        if (f && last && !f->band->printOnLastPage)
            print = false;
        // A roll page's height becomes its content plus the page footer and bottom margin, capped
        // at kMaxPaperMm.
        if (p.endlessHeight) {
            const double height = m_y + footerHeight() + mm(p.bottomMargin);
            if (height > mm(kMaxPaperMm))
                throw LimitError(QStringLiteral("卷纸报表超过 %1 米长。").arg(kMaxPaperMm / 1000));
            m_out.pages.back().size.setHeight(height);
            m_out.pages.back().sizeMm.setHeight(height / kPxPerMm);
        } else {
            // On a fixed page, the footer goes at the bottom margin, whatever the content reached.
            m_y = mm(p.paperHeight - p.bottomMargin) - footerHeight();
        }
        m_bottom = std::numeric_limits<double>::max();
        if (print)
            printBand(*f, false);
        // Drawn last, over everything else on the page.
        if (m_page->overlay) {
            m_y = mm(p.topMargin);
            printBand(*m_page->overlay, false);
        }
    }

    void newPage()
    {
        finishPage(false);
        startPage();
    }

    // Where a band that does not fit goes: the next page column, else a
    // new page.
    void breakFlow()
    {
        const Page &p = *m_page->page;
        if (p.columns > 1 && m_pageColumn + 1 < p.columns) {
            finishColumn();
            ++m_pageColumn;
            m_left = mm(p.leftMargin) + m_pageColumn * columnWidth();
            m_y = m_columnTop;
            startColumn();
            return;
        }
        newPage();
    }

    // Pages marked as subreports are skipped. Each other page definition starts on a new page with
    // its own title and summary.
    void runPage(CompiledPage &cp)
    {
        if (cp.isSubreport)
            return;
        if (m_pageOpen)
            finishPage(false);
        m_page = &cp;
        m_repeat.clear();
        m_titleDone = false;
        startPage();
        for (Block *block : cp.blocks)
            runBlock(*block);
        if (cp.summary)
            printBand(*cp.summary, true);
    }

    QString groupValue(CompiledBand &g)
    {
        return g.condition ? g.condition->eval(*this).toText() : QString();
    }

    // Each field value is followed by the control character 0x1F, so ["ab","c"] and ["a","bc"]
    // give different keys.
    static QString keyOf(const ReportData &data, int row, const std::vector<std::pair<int, int>> &link, bool master)
    {
        QString key;
        for (const auto &[d, m] : link) {
            key += Value::fromVariant(data.value(row, master ? m : d)).toText();
            key += QChar(0x1F);
        }
        return key;
    }

    // The rows a data band prints now: those linked to its master's row
    // and passing its filter.
    std::vector<int> rowsOf(CompiledBand &data)
    {
        std::vector<int> rows;
        if (!data.dataset) {
            rows.resize(size_t(std::max(0, data.rows)));
            std::iota(rows.begin(), rows.end(), 0);
        } else if (data.master && !data.link.empty()) {
            const ReportData &d = *data.dataset->data;
            if (!data.linkIndexed) {
                data.linkIndexed = true;
                for (int r = 0; r < d.rowCount(); ++r)
                    data.linkIndex[keyOf(d, r, data.link, false)].push_back(r);
            }
            const auto it = data.linkIndex.constFind(keyOf(*data.master->data, data.master->row, data.link, true));
            if (it != data.linkIndex.constEnd())
                rows = it.value();
        } else {
            rows.resize(size_t(data.rows));
            std::iota(rows.begin(), rows.end(), 0);
        }
        if (data.filter && data.dataset) {
            // The filter is evaluated with the dataset moved to each candidate row, leaving the
            // row at the last one tested; runBlock sets the row again before printing.
            std::erase_if(rows, [&](int r) {
                data.dataset->row = r;
                return !data.filter->eval(*this).asBool();
            });
        }
        return rows;
    }

    void runBlock(Block &block)
    {
        CompiledBand &data = *block.data;
        if (!data.visible)
            return;
        const std::vector<int> rows = rowsOf(data);
        if (rows.empty())
            return;
        const auto setRow = [&](int r) {
            if (data.dataset)
                data.dataset->row = r;
        };
        data.line = 0;
        // The header is evaluated with the first row current.
        setRow(rows.front());
        if (block.header) {
            printBand(*block.header, true);
            if (block.header->band->reprintOnNewPage)
                m_repeat.push_back(block.header);
        }
        const size_t groups = block.groupHeaders.size();
        const size_t repeatBase = m_repeat.size();
        for (size_t k = 0; k < rows.size(); ++k) {
            const int r = rows[k];
            // Which group level changes at this row (0 = outermost).
            setRow(r);
            // changed == groups means no group value changed. At the first row, the outermost
            // level counts as changed, so every group header prints.
            size_t changed = groups;
            for (size_t g = 0; g < groups; ++g) {
                const QString v = groupValue(*block.groupHeaders[g]);
                if (k == 0 || v != block.groupHeaders[g]->lastGroupValue) {
                    changed = g;
                    break;
                }
            }
            if (changed < groups) {
                if (k > 0) {
                    // Group footers are printed with the previous row current, so they show the
                    // values of the group that ends.
                    setRow(rows[k - 1]);
                    closeGroups(block, changed);
                    setRow(r);
                }
                // Group headers queued for reprinting from the changed level inward are dropped by
                // count, before the new group headers are queued.
                m_repeat.resize(std::min(m_repeat.size(), repeatBase + changed));
                for (size_t g = changed; g < groups; ++g) {
                    CompiledBand &gh = *block.groupHeaders[g];
                    gh.lastGroupValue = groupValue(gh);
                    printBand(gh, true);
                    if (gh.band->reprintOnNewPage)
                        m_repeat.push_back(&gh);
                }
                data.line = 0;
            }
            ++data.line;
            m_line = data.line;
            printDataRow(data);
            if (!block.children.empty()) {
                for (Block *child : block.children)
                    runBlock(*child);
                // Detail blocks may move rows and m_line, so this band's row and line number are
                // set back for what follows.
                setRow(r);
                m_line = data.line;
            }
        }
        // Closing footers see the last row printed.
        setRow(rows.back());
        flushColumns();
        closeGroups(block, 0);
        m_repeat.resize(std::min(m_repeat.size(), repeatBase));
        if (block.footer)
            printBand(*block.footer, true);
        // This removes the header that was queued for reprinting above, so it stops repeating
        // after its block.
        if (block.header && !m_repeat.empty() && m_repeat.back() == block.header)
            m_repeat.pop_back();
    }

    void closeGroups(Block &block, size_t from)
    {
        flushColumns();
        // Footers close innermost first, down to level from.
        for (size_t g = block.groupFooters.size(); g-- > from;)
            if (block.groupFooters[g])
                printBand(*block.groupFooters[g], true);
    }

    // A subreport's page laid out at (0, 0) without page breaks: its items
    // and its height.
    std::vector<Item> renderSubreport(const CompiledObject &co, double *height)
    {
        std::vector<Item> items;
        *height = 0;
        CompiledPage *sub = pageNamed(co.obj->subPage);
        if (!sub || !sub->isSubreport) {
            warnOnce(QStringLiteral("子报表 %1 指向的页 %2 不存在。").arg(co.obj->name, co.obj->subPage));
            return items;
        }
        // A subreport that already encloses this one, or nesting deeper than 8, is left empty.
        if (m_subreports.size() >= 8 || std::find(m_subreports.begin(), m_subreports.end(), sub) != m_subreports.end()) {
            warnOnce(QStringLiteral("子报表 %1 套用了自身或嵌套过深，已留空。").arg(co.obj->name));
            return items;
        }
        // Page and column position are saved and restored; page number, line and dataset rows are
        // not, so the subreport's rows stay set afterwards.
        struct Saved {
            std::vector<Item> *sink;
            CompiledPage *page;
            double y, left, bottom, contentTop, lineTop, lineHeight;
            int column;
            bool columnsOpen;
            std::vector<CompiledBand *> repeat;
        } saved{m_sink, m_page, m_y, m_left, m_bottom, m_contentTop, m_lineTop, m_lineHeight, m_column, m_columnsOpen,
                std::move(m_repeat)};
        m_subreports.push_back(sub);
        m_sink = &items;
        m_page = sub;
        // The subreport is laid out from (0, 0) with no bottom limit. printOneBand also turns flow
        // off while m_subreports is not empty, so nothing breaks.
        m_y = m_left = m_contentTop = 0;
        m_bottom = std::numeric_limits<double>::max();
        m_column = 0;
        m_columnsOpen = false;
        m_repeat.clear();
        if (sub->title)
            printBand(*sub->title, false);
        for (Block *block : sub->blocks)
            runBlock(*block);
        if (sub->summary)
            printBand(*sub->summary, false);
        flushColumns();
        *height = m_y;
        m_subreports.pop_back();
        m_sink = saved.sink;
        m_page = saved.page;
        m_y = saved.y;
        m_left = saved.left;
        m_bottom = saved.bottom;
        m_contentTop = saved.contentTop;
        m_lineTop = saved.lineTop;
        m_lineHeight = saved.lineHeight;
        m_column = saved.column;
        m_columnsOpen = saved.columnsOpen;
        m_repeat = std::move(saved.repeat);
        return items;
    }

    // ------------------------------------------------------------ bands

    void evaluate(CompiledBand &b, std::vector<Content> &content, double *height)
    {
        // Content has one entry per object; hidden objects keep empty text and zero height.
        content.resize(b.objects.size());
        double h = b.band->height;
        for (size_t i = 0; i < b.objects.size(); ++i) {
            CompiledObject &co = b.objects[i];
            if (!co.visible)
                continue;
            const ReportObject &o = *co.obj;
            if (o.kind == ObjectKind::Memo || o.kind == ObjectKind::Barcode)
                content[i].text = textOf(co);
            content[i].height = o.box.height();
            // Only memos set to ActualHeight in a stretchable band grow the band, never shrinking
            // below the designed height.
            if (b.canStretch && o.kind == ObjectKind::Memo && o.stretch == StretchMode::ActualHeight) {
                const double need = measure(co, content[i].text);
                content[i].height = std::max(o.box.height(), need);
                h = std::max(h, o.box.top() + content[i].height);
            }
            if (o.kind == ObjectKind::Subreport) {
                double subHeight = 0;
                // evaluate runs again after a break or after feed, so a subreport is laid out
                // again each time.
                content[i].items = renderSubreport(co, &subHeight);
                content[i].height = std::max(o.box.height(), subHeight);
                // The band grows to hold what the subreport printed.
                h = std::max(h, o.box.top() + subHeight);
            }
        }
        *height = h;
    }

    QString textOf(CompiledObject &co)
    {
        // Order: host text, barcode expression, memo.
        if (co.hostText)
            return co.fixedText;
        if (co.expression)
            return co.expression->eval(*this).toText();
        return co.memo.evaluate(*this, co.obj->format, co.obj->hideZeros);
    }

    double measure(CompiledObject &co, const QString &text)
    {
        const ReportObject &o = *co.obj;
        const TextBox box(text.isEmpty() ? QStringLiteral(" ") : text, textStyle(o), o.box.width());
        // One line keeps the designed height, even where the font is
        // taller than the box: a list should not grow by a pixel a row.
        if (box.lineCount() <= 1)
            return o.box.height();
        // For example, content height 31.2 with gapY 2 gives 36.
        return std::ceil(box.contentHeight() + 2 * o.gapY);
    }

    // Adds the row now being printed to the totals that count it.
    void feed(CompiledBand &data)
    {
        for (Node *n : data.fed) {
            Accumulator &a = m_acc[size_t(n->aggregateSlot)];
            // Count, and any aggregate without an argument, adds 1 per row; the others add the
            // first argument's number.
            if (n->aggregate == AggregateKind::Count || n->args.empty())
                a.add(1);
            else
                a.add(n->args[0]->eval(*this).asNumber());
        }
    }

    // The 0.01 margin absorbs rounding. A band at the top of the content area always fits.
    bool fits(double h) const { return m_y + h <= m_bottom + 0.01 || m_y <= m_contentTop + 0.01; }

    // Prints a band and the chain of its children (the template has no
    // cycles among them).
    void printBand(CompiledBand &first, bool flow, bool dataRow = false)
    {
        // The chain stops at the first hidden band. Only the first band counts as the data row.
        for (CompiledBand *b = &first; b && b->visible; b = b->child) {
            printOneBand(*b, flow, dataRow);
            dataRow = false;
        }
    }

    // Prints a band at the current position; a flowing band that does not
    // fit starts a new page (or page column) first. A data row is added to
    // the totals only once its page is known, so page totals count the rows
    // on the page. Inside a subreport nothing breaks.
    void printOneBand(CompiledBand &b, bool flow, bool dataRow)
    {
        placed();
        // A multi-column row left open is closed before a full-width band prints below it.
        flushColumns();
        flow = flow && m_subreports.empty();
        std::vector<Content> content;
        double h = 0;
        evaluate(b, content, &h);
        // startNewPage has no effect when the page has no content yet, which avoids a blank page.
        const bool breakBefore = flow && b.band->startNewPage && m_y > m_contentTop + 0.01;
        if (breakBefore || (flow && !fits(h))) {
            if (breakBefore)
                newPage();
            else
                breakFlow();
            // Page and column variables changed with the break, so the band is evaluated again,
            // and its height may change.
            evaluate(b, content, &h);
        }
        if (dataRow) {
            feed(b);
            if (b.hasOwnAggregates)
                evaluate(b, content, &h);
        }
        emitBand(b, m_left + b.band->left, m_y, h, content);
        m_y += h;
        // Totals in this band are reset after printing; see bindAggregate.
        for (Node *n : b.owned)
            m_acc[size_t(n->aggregateSlot)].reset();
    }

    void printDataRow(CompiledBand &b)
    {
        const int columns = b.band->columns;
        if (columns <= 1) {
            printBand(b, true, true);
            return;
        }
        placed();
        std::vector<Content> content;
        double h = 0;
        evaluate(b, content, &h);
        // Only the first column of a line checks the fit. Later columns share its top, and the
        // line is as tall as its tallest cell.
        if (m_column == 0) {
            if (!fits(h) && m_subreports.empty()) {
                breakFlow();
                evaluate(b, content, &h);
            }
            m_lineTop = m_y;
            m_lineHeight = 0;
        }
        feed(b);
        if (b.hasOwnAggregates)
            evaluate(b, content, &h);
        // For example, band width 180 with 3 columns and gap 5 gives width 60, so column 2 starts
        // at left + 130.
        const double width = b.band->columnWidth > 0 ? b.band->columnWidth : b.band->width / columns;
        const double x = m_left + b.band->left + m_column * (width + b.band->columnGap);
        emitBand(b, x, m_lineTop, h, content);
        m_lineHeight = std::max(m_lineHeight, h);
        m_columnsOpen = true;
        if (++m_column >= columns)
            flushColumns();
    }

    void flushColumns()
    {
        if (!m_columnsOpen)
            return;
        m_columnsOpen = false;
        m_column = 0;
        // The next band starts below the tallest cell of the line.
        m_y = m_lineTop + m_lineHeight;
    }

    void emitBand(CompiledBand &b, double x, double y, double bandHeight, const std::vector<Content> &content)
    {
        for (size_t i = 0; i < b.objects.size(); ++i) {
            CompiledObject &co = b.objects[i];
            if (!co.visible)
                continue;
            double h = content[i].height;
            if (b.canStretch && co.obj->stretch == StretchMode::MaxHeight)
                h = bandHeight - co.obj->box.top();
            if (co.obj->kind == ObjectKind::Subreport) {
                const QPointF at(x + co.obj->box.left(), y + co.obj->box.top());
                // A subreport's items were laid out from (0, 0) and are copied, shifted to the
                // object's place.
                for (Item item : content[i].items) {
                    item.rect.translate(at);
                    item.line.translate(at);
                    sink().push_back(std::move(item));
                }
                continue;
            }
            emitObject(co, x, y, h, &content[i].text);
        }
    }

    void emitObject(CompiledObject &co, double x, double y, double height, const QString *evaluated)
    {
        if (!co.visible)
            return;
        const ReportObject &o = *co.obj;
        Item item;
        item.name = o.name;
        item.rect = QRectF(x + o.box.left(), y + o.box.top(), o.box.width(), height);
        item.frame = o.frame;
        item.fill = o.fill;
        item.rotation = o.rotation;
        switch (o.kind) {
        case ObjectKind::Memo:
            item.kind = Item::Kind::Text;
            item.text = evaluated ? *evaluated : textOf(co);
            // An empty memo with no frame or fill adds no item and does not count toward the item
            // limit.
            if (item.text.isEmpty() && o.frame.sides == 0 && !o.fill.isValid())
                return;
            item.font = o.font;
            item.color = o.fontColor;
            item.align = o.align;
            item.wordWrap = o.wordWrap;
            item.gapX = o.gapX;
            item.gapY = o.gapY;
            item.charSpacing = o.charSpacing;
            item.lineSpacing = o.lineSpacing;
            item.lineHeight = o.lineHeight;
            item.ascent = o.ascent;
            item.html = o.html;
            item.clipped = o.clipped;
            if (o.autoWidth) {
                // The box takes the width of its longest line; the side
                // the text is aligned to stays where it was designed.
                const double width =
                    std::ceil(TextBox(item.text, textStyle(item), 1e6).naturalWidth() + 2 * o.gapX);
                if (o.align & Qt::AlignRight)
                    item.rect.setLeft(item.rect.right() - width);
                else if (o.align & Qt::AlignHCenter)
                    item.rect.setLeft(item.rect.center().x() - width / 2);
                item.rect.setWidth(width);
            }
            break;
        case ObjectKind::Line: {
            item.kind = Item::Kind::Line;
            const QRectF r = item.rect;
            if (o.diagonal)
                item.line = QLineF(r.topLeft(), r.bottomRight());
            else if (r.height() == 0 || (r.width() != 0 && r.width() >= r.height()))
                item.line = QLineF(r.topLeft(), r.topRight());
            else
                item.line = QLineF(r.topLeft(), r.bottomLeft());
            break;
        }
        case ObjectKind::Shape:
            item.kind = Item::Kind::Shape;
            item.shape = o.shape;
            if (item.frame.sides == 0)
                item.frame.sides = 15; // a shape always has its outline
            break;
        case ObjectKind::Picture:
            item.kind = Item::Kind::Image;
            item.image = o.image;
            // A picture bound to a field takes the image from the dataset's current row; unless
            // that field is missing, this replaces the template's image.
            if (!o.dataField.isEmpty() && !o.dataSet.isEmpty()) {
                DatasetState *ds = datasetState(o.dataSet);
                const int f = ds ? ds->data->fieldIndex(o.dataField) : -1;
                if (f >= 0)
                    item.image = decodePicture(ds->data->value(ds->row, f).toByteArray());
            }
            if (item.image.isNull() && o.frame.sides == 0)
                return;
            break;
        case ObjectKind::Barcode: {
            item.kind = Item::Kind::Barcode;
            item.text = evaluated ? *evaluated : textOf(co);
            item.font = o.font;
            // Barcodes are cached by type, text, the show-text flag and size, so repeated values
            // are built once per layout.
            const QString key = o.barType + QLatin1Char('\n') + item.text + QLatin1Char('\n') +
                                QString::number(o.showText) + QLatin1Char('\n') +
                                QString::number(o.box.width()) + QLatin1Char('x') + QString::number(height);
            auto cached = m_barcodes.constFind(key);
            if (cached == m_barcodes.constEnd())
                cached = m_barcodes.insert(key, makeBarcode(o.barType, item.text, o.showText, item.rect.size()));
            item.barcode = cached.value();
            break;
        }
        case ObjectKind::Subreport:
        case ObjectKind::Unknown:
            return;
        }
        placed();
        sink().push_back(std::move(item));
    }

    const Report &m_report;
    Layout m_out;
    std::vector<CompiledPage> m_pages;
    std::map<QString, DatasetState> m_datasets;
    std::map<QString, VariableSlot> m_variables;
    std::vector<Accumulator> m_acc;
    QHash<QString, std::shared_ptr<const Barcode>> m_barcodes;
    // Headers repeated at the top of each new page column, outer first.
    std::vector<CompiledBand *> m_repeat;
    std::vector<Item> *m_sink = nullptr;          // where items go; null: the current page
    std::vector<CompiledPage *> m_subreports;     // pages being printed inside subreports

    CompiledPage *m_page = nullptr;
    bool m_pageOpen = false;
    bool m_titleDone = false;
    bool m_usesTotalPages = false;
    int m_pageNo = 0;
    int m_line = 0;
    int m_variableDepth = 0;
    int m_variableExpansions = 0;
    qint64 m_placed = 0;
    double m_y = 0;
    double m_left = 0;
    double m_bottom = 0;
    // The top of the content area in the current column, below the column header and repeated
    // headers.
    double m_contentTop = 0;
    double m_columnTop = 0; // top of the page columns, below the page header
    int m_pageColumn = 0;
    int m_column = 0;
    bool m_columnsOpen = false;
    double m_lineTop = 0;
    double m_lineHeight = 0;
};

} // namespace

// Each call builds a new Engine. Hitting a limit abandons the layout and becomes a template error
// naming the file.
Layout Report::layout() const
{
    try {
        Engine engine(*this);
        return engine.run();
    } catch (const LimitError &e) {
        throw Error(templateError(m_template.fileName, e.reason()));
    }
}

} // namespace mz::report
