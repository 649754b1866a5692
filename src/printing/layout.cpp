#include "printing/layout.h"

#include "data/clock.h"
#include "data/error.h"
#include "printing/expression.h"
#include "printing/report.h"

#include <QFontMetricsF>
#include <QLoggingCategory>

#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcLayout, "mz.report.layout")

namespace mz::report {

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

const QString kTotalPagesMark = QString(QChar(0xE000));

struct CompiledObject {
    const ReportObject *obj = nullptr;
    bool visible = true;
    bool hostText = false;
    QString fixedText;   // text set by the program
    MemoText memo;
    std::unique_ptr<Node> expression; // barcode value
    std::unique_ptr<QFontMetricsF> metrics;
};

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
    int rows = 0;
    int line = 0;
    std::vector<Node *> fed;     // aggregates that add up this band's rows
    // Group headers.
    std::unique_ptr<Node> condition;
    QString lastGroupValue;
    // Aggregates written in this band, started afresh after it prints.
    std::vector<Node *> owned;
    bool hasOwnAggregates = false;
    bool isData() const { return band->kind == BandKind::MasterData || band->kind == BandKind::DetailData; }
};

struct Block {
    CompiledBand *data = nullptr;
    CompiledBand *header = nullptr;
    CompiledBand *footer = nullptr;
    std::vector<CompiledBand *> groupHeaders; // outer to inner
    std::vector<CompiledBand *> groupFooters; // same index as the headers; may be null
};

struct CompiledPage {
    const Page *page = nullptr;
    std::vector<std::unique_ptr<CompiledBand>> bands;
    CompiledBand *title = nullptr;
    CompiledBand *summary = nullptr;
    CompiledBand *pageHeader = nullptr;
    CompiledBand *pageFooter = nullptr;
    std::vector<Block> blocks;
    std::vector<CompiledObject> objects; // directly on the page
};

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
};

class Engine final : public EvalContext {
public:
    explicit Engine(const Report &report) : m_report(report) {}

    Layout run()
    {
        for (const QString &w : m_report.tmpl().warnings)
            m_out.warnings.append(w);
        compile();
        for (CompiledPage &p : m_pages)
            runPage(p);
        finishPage(true);
        const QString total = QString::number(m_out.pages.size());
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
        return Value::fromVariant(ds->data->value(ds->row, *slot));
    }

    Value variable(const QString &name, bool *found) override
    {
        *found = true;
        const QString key = name.toLower();
        if (key == QLatin1String("page#") || key == QLatin1String("page"))
            return Value::fromNumber(double(m_pageNo));
        if (key == QLatin1String("totalpages#") || key == QLatin1String("totalpages")) {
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
        const auto host = m_report.variables().constFind(key);
        if (host != m_report.variables().constEnd())
            return Value::fromText(host.value());
        auto var = m_variables.find(key);
        if (var != m_variables.end()) {
            VariableSlot &slot = var->second;
            if (!slot.expr || slot.busy)
                return {};
            // Variables naming variables recurse through eval: bound how
            // deep, and how often one reference may expand (each naming the
            // next twice doubles the work at every level).
            if (m_variableDepth == 0)
                m_variableExpansions = 0;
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

    void warnOnce(const QString &message)
    {
        if (m_out.warnings.contains(message))
            return;
        m_out.warnings.append(message);
        qCWarning(lcLayout).noquote() << m_report.tmpl().fileName << message;
    }

    DatasetState *datasetState(const QString &name)
    {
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
        return &m_datasets.emplace(key, DatasetState{data, 0}).first->second;
    }

    // ------------------------------------------------------------ compile

    void compileObject(CompiledObject &co, const ReportObject &o)
    {
        co.obj = &o;
        const QString key = o.name.toLower();
        co.visible = m_report.visibility().value(key, o.visible);
        const auto text = m_report.texts().constFind(key);
        if (text != m_report.texts().constEnd()) {
            co.hostText = true;
            co.fixedText = text.value();
            return;
        }
        if (o.kind == ObjectKind::Memo || o.kind == ObjectKind::Barcode) {
            QString source = o.text;
            if (source.isEmpty() && !o.dataField.isEmpty() && !o.dataSet.isEmpty())
                source = QStringLiteral("[%1.\"%2\"]").arg(o.dataSet, o.dataField);
            co.memo = MemoText::compile(source, o.allowExpressions);
            for (const QString &p : co.memo.problems())
                warnOnce(QStringLiteral("%1 的表达式有误 %2").arg(o.name, p));
        }
        if (o.kind == ObjectKind::Barcode && !o.expression.trimmed().isEmpty()) {
            try {
                co.expression = parseExpression(o.expression);
            } catch (const Error &e) {
                warnOnce(QStringLiteral("%1 的表达式有误 %2：%3").arg(o.name, o.expression, e.message()));
            }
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
            try {
                slot.expr = parseExpression(v.value);
            } catch (const Error &e) {
                warnOnce(QStringLiteral("变量 %1 的表达式有误：%2").arg(v.name, e.message()));
            }
            m_variables.emplace(v.name.toLower(), std::move(slot));
        }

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
                    if (b.stretched && b.objects[i].stretch != StretchMode::DontStretch)
                        cb->canStretch = true;
                }
                cp.bands.push_back(std::move(cb));
            }
            cp.objects.resize(size_t(page.objects.size()));
            for (qsizetype i = 0; i < page.objects.size(); ++i)
                compileObject(cp.objects[size_t(i)], page.objects[i]);
            structure(cp);
        }

        // Children, datasets and aggregates once every band is known.
        for (CompiledPage &cp : m_pages) {
            for (auto &b : cp.bands) {
                if (!b->band->child.isEmpty()) {
                    b->child = bandNamed(b->band->child);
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
                        b->rows = std::max(0, b->band->rowCount);
                    }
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
            case BandKind::Child: break;
            default: flow.push_back(b.get()); break;
            }
        }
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
            case BandKind::DetailData: {
                Block block;
                block.data = b;
                if (!pendingHeaders.empty())
                    block.header = pendingHeaders.back();
                block.groupHeaders = pendingGroups;
                block.groupFooters.assign(pendingGroups.size(), nullptr);
                pendingHeaders.clear();
                pendingGroups.clear();
                cp.blocks.push_back(block);
                last = &cp.blocks.back();
                break;
            }
            case BandKind::Footer:
                if (last && !last->footer)
                    last->footer = b;
                break;
            case BandKind::GroupFooter:
                if (last) {
                    // The innermost group still without a footer.
                    for (size_t i = last->groupFooters.size(); i-- > 0;)
                        if (!last->groupFooters[i]) {
                            last->groupFooters[i] = b;
                            break;
                        }
                }
                break;
            default:
                break;
            }
        }
    }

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
            for (const Block &b : cp.blocks) {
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
                target = cp.blocks.front().data;
        }
        node.aggregateSlot = int(m_acc.size());
        Accumulator acc;
        acc.kind = node.aggregate;
        m_acc.push_back(acc);
        if (target)
            target->fed.push_back(&node);
        if (!container.isData())
            container.owned.push_back(&node);
        else
            container.hasOwnAggregates = true;
    }

    // ------------------------------------------------------------ pages

    double mm(double v) const { return v * kPxPerMm; }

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
        m_y = mm(p.topMargin);
        m_left = mm(p.leftMargin);
        m_bottom = p.endlessHeight ? std::numeric_limits<double>::max()
                                   : mm(p.paperHeight - p.bottomMargin) - footerHeight();
        for (CompiledObject &co : m_page->objects)
            emitObject(co, m_left, mm(p.topMargin), co.obj->box.height(), nullptr);
        if (m_pageNo == 1 && m_page->title && !m_titleDone) {
            m_titleDone = true;
            printBand(*m_page->title, false);
        }
        if (m_page->pageHeader && !(m_pageNo == 1 && !m_page->pageHeader->band->printOnFirstPage))
            printBand(*m_page->pageHeader, false);
        for (CompiledBand *h : m_repeat)
            printBand(*h, false);
        m_contentTop = m_y;
    }

    double footerHeight() const
    {
        const CompiledBand *f = m_page->pageFooter;
        return f && f->visible ? f->band->height : 0;
    }

    void finishPage(bool last)
    {
        if (!m_pageOpen)
            return;
        flushColumns();
        m_pageOpen = false;
        const Page &p = *m_page->page;
        CompiledBand *f = m_page->pageFooter;
        bool print = f != nullptr;
        if (f && m_pageNo == 1 && !f->band->printOnFirstPage)
            print = false;
        if (f && last && !f->band->printOnLastPage)
            print = false;
        if (p.endlessHeight) {
            const double height = m_y + footerHeight() + mm(p.bottomMargin);
            if (height > mm(kMaxPaperMm))
                throw LimitError(QStringLiteral("卷纸报表超过 %1 米长。").arg(kMaxPaperMm / 1000));
            m_out.pages.back().size.setHeight(height);
            m_out.pages.back().sizeMm.setHeight(height / kPxPerMm);
        } else {
            m_y = mm(p.paperHeight - p.bottomMargin) - footerHeight();
        }
        if (print) {
            m_bottom = std::numeric_limits<double>::max();
            printBand(*f, false);
        }
    }

    void newPage()
    {
        finishPage(false);
        startPage();
    }

    void runPage(CompiledPage &cp)
    {
        if (m_pageOpen)
            finishPage(false);
        m_page = &cp;
        m_repeat.clear();
        m_titleDone = false;
        startPage();
        for (Block &block : cp.blocks)
            runBlock(block);
        if (cp.summary)
            printBand(*cp.summary, true);
    }

    QString groupValue(CompiledBand &g)
    {
        return g.condition ? g.condition->eval(*this).toText() : QString();
    }

    void runBlock(Block &block)
    {
        CompiledBand &data = *block.data;
        if (!data.visible || data.rows <= 0)
            return;
        data.line = 0;
        if (data.dataset)
            data.dataset->row = 0;
        if (block.header) {
            printBand(*block.header, true);
            if (block.header->band->reprintOnNewPage)
                m_repeat.push_back(block.header);
        }
        const size_t groups = block.groupHeaders.size();
        const size_t repeatBase = m_repeat.size();
        for (int r = 0; r < data.rows; ++r) {
            // Which group level changes at this row (0 = outermost).
            if (data.dataset)
                data.dataset->row = r;
            size_t changed = groups;
            for (size_t g = 0; g < groups; ++g) {
                const QString v = groupValue(*block.groupHeaders[g]);
                if (r == 0 || v != block.groupHeaders[g]->lastGroupValue) {
                    changed = g;
                    break;
                }
            }
            if (changed < groups) {
                if (r > 0) {
                    if (data.dataset)
                        data.dataset->row = r - 1;
                    closeGroups(block, changed);
                    if (data.dataset)
                        data.dataset->row = r;
                }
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
        }
        flushColumns();
        closeGroups(block, 0);
        m_repeat.resize(std::min(m_repeat.size(), repeatBase));
        if (block.footer)
            printBand(*block.footer, true);
        if (block.header && !m_repeat.empty() && m_repeat.back() == block.header)
            m_repeat.pop_back();
    }

    void closeGroups(Block &block, size_t from)
    {
        flushColumns();
        for (size_t g = block.groupFooters.size(); g-- > from;)
            if (block.groupFooters[g])
                printBand(*block.groupFooters[g], true);
    }

    // ------------------------------------------------------------ bands

    void evaluate(CompiledBand &b, std::vector<Content> &content, double *height)
    {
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
            if (b.canStretch && o.kind == ObjectKind::Memo && o.stretch == StretchMode::ActualHeight) {
                const double need = measure(co, content[i].text);
                content[i].height = std::max(o.box.height(), need);
                h = std::max(h, o.box.top() + content[i].height);
            }
        }
        *height = h;
    }

    QString textOf(CompiledObject &co)
    {
        if (co.hostText)
            return co.fixedText;
        if (co.expression)
            return co.expression->eval(*this).toText();
        return co.memo.evaluate(*this, co.obj->format, co.obj->hideZeros);
    }

    double measure(CompiledObject &co, const QString &text)
    {
        const ReportObject &o = *co.obj;
        if (!co.metrics)
            co.metrics = std::make_unique<QFontMetricsF>(o.font);
        const double width = std::max(1.0, o.box.width() - 2 * o.gapX);
        const int flags = int(o.align) | (o.wordWrap ? int(Qt::TextWordWrap) : 0);
        const QRectF r = co.metrics->boundingRect(QRectF(0, 0, width, 1e6), flags, text.isEmpty() ? QStringLiteral(" ") : text);
        // One line keeps the designed height: CJK fonts have a taller line
        // than the designer's Arial, and a list should not grow by a pixel a row.
        if (r.height() < co.metrics->lineSpacing() * 1.5)
            return o.box.height();
        return std::ceil(r.height() + 2 * o.gapY);
    }

    // Adds the row now being printed to the totals that count it.
    void feed(CompiledBand &data)
    {
        for (Node *n : data.fed) {
            Accumulator &a = m_acc[size_t(n->aggregateSlot)];
            if (n->aggregate == AggregateKind::Count || n->args.empty())
                a.add(1);
            else
                a.add(n->args[0]->eval(*this).asNumber());
        }
    }

    bool fits(double h) const { return m_y + h <= m_bottom + 0.01 || m_y <= m_contentTop + 0.01; }

    // Prints a band and the chain of its children (the template has no
    // cycles among them).
    void printBand(CompiledBand &first, bool flow, bool dataRow = false)
    {
        for (CompiledBand *b = &first; b && b->visible; b = b->child) {
            printOneBand(*b, flow, dataRow);
            dataRow = false;
        }
    }

    // Prints a band at the current position; a flowing band that does not
    // fit starts a new page first. A data row is added to the totals only
    // once its page is known, so page totals count the rows on the page.
    void printOneBand(CompiledBand &b, bool flow, bool dataRow)
    {
        placed();
        flushColumns();
        std::vector<Content> content;
        double h = 0;
        evaluate(b, content, &h);
        const bool breakBefore = flow && b.band->startNewPage && m_y > m_contentTop + 0.01;
        if (breakBefore || (flow && !fits(h))) {
            newPage();
            evaluate(b, content, &h);
        }
        if (dataRow) {
            feed(b);
            if (b.hasOwnAggregates)
                evaluate(b, content, &h);
        }
        emitBand(b, m_left + b.band->left, m_y, h, content);
        m_y += h;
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
        if (m_column == 0) {
            if (!fits(h)) {
                newPage();
                evaluate(b, content, &h);
            }
            m_lineTop = m_y;
            m_lineHeight = 0;
        }
        feed(b);
        if (b.hasOwnAggregates)
            evaluate(b, content, &h);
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
            if (item.text.isEmpty() && o.frame.sides == 0 && !o.fill.isValid())
                return;
            item.font = o.font;
            item.color = o.fontColor;
            item.align = o.align;
            item.wordWrap = o.wordWrap;
            item.gapX = o.gapX;
            item.gapY = o.gapY;
            item.charSpacing = o.charSpacing;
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
            const QString key = o.barType + QLatin1Char('\n') + item.text + QLatin1Char('\n') +
                                QString::number(o.showText) + QLatin1Char('\n') +
                                QString::number(o.box.width()) + QLatin1Char('x') + QString::number(height);
            auto cached = m_barcodes.constFind(key);
            if (cached == m_barcodes.constEnd())
                cached = m_barcodes.insert(key, makeBarcode(o.barType, item.text, o.showText, item.rect.size()));
            item.barcode = cached.value();
            break;
        }
        case ObjectKind::Unknown:
            return;
        }
        placed();
        m_out.pages.back().items.push_back(std::move(item));
    }

    const Report &m_report;
    Layout m_out;
    std::vector<CompiledPage> m_pages;
    std::map<QString, DatasetState> m_datasets;
    std::map<QString, VariableSlot> m_variables;
    std::vector<Accumulator> m_acc;
    QHash<QString, std::shared_ptr<const Barcode>> m_barcodes;
    std::vector<CompiledBand *> m_repeat;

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
    double m_contentTop = 0;
    int m_column = 0;
    bool m_columnsOpen = false;
    double m_lineTop = 0;
    double m_lineHeight = 0;
};

} // namespace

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
