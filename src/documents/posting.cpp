/*
 * Posts the lines one workstation has entered for a document kind. post() first checks the header
 * against the kind's rules, then, inside one atomically() block, totals the lines, takes the final
 * number, marks the linked work order or sales document, inserts the header row, changes stock
 * line by line, copies the lines into the kind's detail table and clears the working lines. mark()
 * runs before any insert, so a refused rework return throws before the header, stock or lines are
 * written.
 */
#include "documents/posting.h"

#include "data/clock.h"
#include "data/format.h"
#include "data/sql.h"
#include "data/stocklog.h"
#include "data/transaction.h"
#include "documents/lines.h"
#include "documents/numbering.h"

#include <QList>
#include <QRegularExpression>
#include <QVariant>

namespace mz::documents {

namespace {

void insertHeader(const KindInfo &k, const HeaderInput &h, const QString &number, const Totals &t)
{
    // Columns and values are appended in step, so column i is bound to :v i. The kind decides the
    // middle columns, and every kind ends with 合计数量.
    QStringList cols = {"单据编号", "日期", "时间", "工号"};
    QList<QVariant> values = {number, h.date, fmt::timeText(Clock::time()), h.operatorId};
    switch (k.kind) {
    case Kind::Purchase:
    case Kind::PurchaseReturn:
        cols << "单据金额" << "供应商" << "仓库名称";
        values << t.amount << h.partner << h.warehouse;
        break;
    case Kind::Issue:
        cols << "单据金额" << "客户" << "客户编号" << "业务员" << "仓库名称" << "合计成本" << "制作人";
        values << t.amount << h.customer << h.partner << h.orderTaker << h.warehouse << t.cost
               << h.operatorId;
        break;
    case Kind::ReworkReturn:
        cols << "单据金额" << "制作人" << "业务单号" << "仓库名称" << "合计成本";
        values << t.amount << h.maker << h.partner << h.warehouse << t.cost;
        break;
    case Kind::Transfer:
        cols << "单据金额" << "折后金额" << "调入仓库" << "调出仓库";
        // The undiscounted amount is the lines' total divided by the discount, rounded to two
        // places: 90 at a discount of 0.9 stores 100. post() refuses a discount that is not above
        // zero, so this never divides by zero.
        values << fmt::round(t.amount / h.discount, 2) << t.amount << h.partner << h.warehouse;
        break;
    case Kind::Scrap:
        cols << "单据金额" << "折后金额" << "仓库名称";
        values << fmt::round(t.amount / h.discount, 2) << t.amount << h.warehouse;
        break;
    }
    cols << "合计数量";
    values << t.quantity;
    QStringList params;
    for (int i = 0; i < cols.size(); ++i)
        params << QStringLiteral(":v%1").arg(i);
    Sql q(QStringLiteral("insert into %1 (%2)").arg(k.header, cols.join(QStringLiteral(", "))));
    q.add(QStringLiteral("values (%1)").arg(params.join(QStringLiteral(", "))));
    for (int i = 0; i < values.size(); ++i)
        q.bind(QStringLiteral("v%1").arg(i), values[i]);
    q.exec();
}

void changeStock(const KindInfo &k, const QString &number, const QString &owner)
{
    // A stockSign of 0 leaves stock alone; otherwise each quantity is multiplied by the sign, so
    // sign -1 and quantity 3 logs -3.
    if (k.stockSign == 0)
        return;
    struct Line {
        QString code;
        double quantity;
    };
    QList<Line> lines;
    {
        Sql q(QStringLiteral("select 编号, 数量 from %1 where owner = :w order by 编号, id").arg(k.lines));
        q.bind("w", owner).exec();
        while (q.next())
            lines.append({q.value(0).toString().trimmed(), q.value(1).toDouble()});
    }
    // Each line on its own: a material on two lines changes twice.
    for (const Line &line : lines)
        stocklog::add(line.code, k.stockSign * line.quantity, {k.lineTitle, number});
}

void copyLines(const KindInfo &k, const QString &number, const QString &owner)
{
    QStringList cols = lineColumns(k.kind);
    QStringList source = cols;
    // The anchored pattern replaces only the column named exactly 单据编号 with the bound :num, so
    // every detail row carries the posted number, not whatever the working row holds.
    source.replaceInStrings(QRegularExpression(QStringLiteral("^单据编号$")), QStringLiteral(":num"));
    Sql(QStringLiteral("insert into %1 (%2)").arg(k.detail, cols.join(QStringLiteral(", "))))
        .add(QStringLiteral("select %1 from %2 where owner = :w order by id")
                 .arg(source.join(QStringLiteral(", ")), k.lines))
        .bind("num", number)
        .bind("w", owner)
        .exec();
}

void mark(const KindInfo &k, const HeaderInput &h, const QString &number)
{
    // For an issue, the partner box holds the work order number, which is marked as made.
    if (k.kind == Kind::Issue) {
        // A number that names no work order still posts, as it always has.
        Sql(QStringLiteral("update ywdM set 是否制作 = :m where 业务单号 = :ywdh"))
            .bind("m", QStringLiteral("已制作"))
            .bind("ywdh", h.partner.trimmed())
            .exec();
    } else if (k.kind == Kind::ReworkReturn) {
        Sql q(QStringLiteral("update saleM set 是否返工 = :m"));
        // The condition on 是否返工 makes the update touch no row when the document is already marked,
        // so a row count of 0 covers both "already reworked" and "no such document".
        q.add(QStringLiteral("where 单据编号 = :djbh and (是否返工 is null or 是否返工 <> :m)"));
        q.bind("m", QStringLiteral("返工")).bind("djbh", number).exec();
        if (q.rowsAffected() == 0) {
            throw PostingRefused(QStringLiteral("制作单 %1 已经返工，或者没有这张制作单。").arg(number),
                                 PostingRefused::Field::Number);
        }
    }
}

} // namespace

Posted post(Kind kind, const HeaderInput &h, const QString &owner)
{
    const KindInfo &k = info(kind);
    // These checks run before any database work and name the box the cursor should return to.
    if (kind == Kind::Issue && h.partner.trimmed().isEmpty())
        throw PostingRefused(QStringLiteral("业务单号不能为空!"), PostingRefused::Field::Partner);
    if (kind == Kind::ReworkReturn && h.number.trimmed().isEmpty())
        throw PostingRefused(QStringLiteral("请先选择制作单号，再进行退货过账!"),
                             PostingRefused::Field::Number);
    if (kind == Kind::Transfer && h.partner.trimmed() == h.warehouse.trimmed())
        throw PostingRefused(QStringLiteral("调入和调出仓库不能相同。"), PostingRefused::Field::Partner);
    if (!(h.discount > 0))
        throw PostingRefused(QStringLiteral("折扣必须大于零。"));

    return atomically([&] {
        const Totals totals = documents::totals(kind, owner);
        // A non-empty amountRequired means the kind needs a positive total; writing !(amount > 0)
        // also refuses a NaN total.
        if (!k.amountRequired.isEmpty() && !(totals.amount > 0))
            throw PostingRefused(k.amountRequired, PostingRefused::Field::Material);

        Posted posted;
        // Kinds with a series get a fresh number under the counter's lock. The result is marked
        // renumbered when it differs from the number shown on screen, which happens when another
        // workstation has already taken that number.
        posted.number = k.series ? numbering::take(*k.series) : h.number.trimmed();
        posted.renumbered = k.series && posted.number != h.number.trimmed();
        posted.lines = totals.lines;

        mark(k, h, posted.number);
        insertHeader(k, h, posted.number, totals);
        changeStock(k, posted.number, owner);
        copyLines(k, posted.number, owner);
        // The working lines are cleared only after they have been copied, within the same block.
        clearLines(kind, owner);
        return posted;
    });
}

QString renumberedMessage(const Posted &posted)
{
    return QStringLiteral("过账成功。显示的单据编号已被其他电脑使用，本单据的编号是 %1。")
        .arg(posted.number);
}

} // namespace mz::documents
