/*
 * Specialises the shared entry screen as the production issue, and reuses the same instance as a
 * quotation reference. Construction makes the quantity and sale-price cells editable and routes
 * what is typed into them through editLine. editLine stores each figure with setIssueQuantity or
 * setIssuePrice and hands back the row's recalculated figures. Every change to the work-order
 * number reloads the side panel from ywdM. setMode shows or hides the header, the post button and
 * the panel. openQuotationReference switches to quotation mode for one modal run, then switches
 * back.
 */
#include "documents/spxs.h"

#include "data/error.h"
#include "data/sql.h"
#include "documents/editsl.h"
#include "documents/lines.h"
#include "documents/quotation.h"
#include "kit/dropdown.h"
#include "kit/form.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "kit/numberbox.h"
#include "kit/querymodel.h"
#include "kit/screens.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

namespace mz::documents {

namespace {

const QString kIssueTitle = QStringLiteral("业务制作单下单");
const QString kQuotationTitle = QStringLiteral("业务接单报价参考");

// The two arrays run in parallel: caption i labels column i. Each column name gets the item number
// 1–3 appended, so "数量2" is the second item's quantity.
const char *const kItemCaptions[6] = {"项目名称:", "内容:", "规格:", "要求:", "数量:", "单位:"};
const char *const kItemColumns[6] = {"项目名称", "内容", "规格", "要求", "数量", "单位"};

} // namespace

Tspxsform::Tspxsform(QWidget *parent)
    : Tmdform(Kind::Issue, parent), m_quantityDialog(new TeditslForm(this))
{
    build();
    if (auto *label = findChild<QLabel *>(QStringLiteral("czyLabel")))
        label->setText(QStringLiteral("制作人："));
    form::limitTo(m_partner, QStringLiteral("saleM"), QStringLiteral("客户编号"));
    // Only 数量 and 售价 become editable; every other column keeps its read-only setting.
    QList<GridColumn> columns = m_grid->columns();
    for (GridColumn &column : columns) {
        if (column.field == QStringLiteral("数量") || column.field == QStringLiteral("售价"))
            column.readOnly = false;
    }
    m_grid->setColumns(columns);
    f2OpensCells(m_grid); // 挂单 F2 does nothing here
    // Cell writes for these two fields are handed to editLine; an empty result refuses the value.
    m_lines->setWriter({QStringLiteral("数量"), QStringLiteral("售价")},
                       [this](int row, const QString &field, const QString &text) {
                           return editLine(row, field, text);
                       });
    m_printButton->hide();
    m_materialHint->setText(QStringLiteral("(编码、名称、快捷\n拼音码、五笔码输入\n及条码扫描输入)"));
    m_materialHint->show();
    // The work-order number is read whole, beside the panel of the order.
    m_partner->setMinimumWidth(m_partner->fontMetrics().horizontalAdvance(QStringLiteral("8888888888888")) + 16);
    resize(1120, 720);
    // An empty action takes F9, so pressing it does nothing on this screen.
    addCommand(this, QStringLiteral("F9"), Qt::Key_F9, [] {});
    QAction *f11 = addCommand(this, QStringLiteral("修改下单数量 F11"), Qt::Key_F11, [this] { changeQuantity(); });
    QPushButton *f11Button = commandButton(f11, QStringLiteral("xgslbtn"), this);
    // Takes the last item of the main column to be the button row, and puts F11's button right
    // after delbtn. If delbtn is not found, indexOf gives -1 and the button goes first.
    auto *buttons = qobject_cast<QBoxLayout *>(m_column->itemAt(m_column->count() - 1)->layout());
    buttons->insertWidget(buttons->indexOf(findChild<QPushButton *>(QStringLiteral("delbtn"))) + 1, f11Button);
    // Fires on every keystroke, so the panel follows the number as it is typed.
    connect(m_partner, &QLineEdit::textChanged, this, &Tspxsform::showWorkOrder);
    setMode(Mode::ProductionIssue);
}

void Tspxsform::addToHeader(QGridLayout *grid)
{
    m_orderTaker = form::labelled(grid, 2, 0, QStringLiteral("ywy"), QStringLiteral("接单员:"));
    form::limitTo(m_orderTaker, QStringLiteral("saleM"), QStringLiteral("业务员"));
}

void Tspxsform::addBeside(QHBoxLayout *row)
{
    m_order = new QGroupBox(QStringLiteral("业务制作单资料"));
    m_order->setObjectName(QStringLiteral("ywdzl"));
    auto *grid = new QGridLayout(m_order);
    // Creates 18 value labels, one per item and column, named like "项目名称1". Their index item*6+i
    // is the same one showWorkOrder fills.
    for (int item = 0; item < 3; ++item) {
        for (int i = 0; i < 6; ++i) {
            const int r = item * 6 + i;
            grid->addWidget(new QLabel(QString::fromUtf8(kItemCaptions[i])), r, 0);
            auto *value = new QLabel;
            value->setObjectName(QStringLiteral("%1%2").arg(QString::fromUtf8(kItemColumns[i])).arg(item + 1));
            value->setMinimumWidth(120);
            grid->addWidget(value, r, 1);
            m_items << value;
        }
    }
    // The customer takes row 18, after the 18 item rows, and the picture row 19. Stretching row 20
    // keeps the panel packed at the top.
    grid->addWidget(new QLabel(QStringLiteral("客户名称:")), 18, 0);
    m_customer = new QLabel;
    m_customer->setObjectName(QStringLiteral("khmc"));
    grid->addWidget(m_customer, 18, 1);
    m_picture = new QLabel;
    m_picture->setObjectName(QStringLiteral("附图"));
    m_picture->setFixedSize(200, 130);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFrameShape(QFrame::StyledPanel);
    grid->addWidget(m_picture, 19, 0, 1, 2);
    grid->setRowStretch(20, 1);
    row->addWidget(m_order);
}

// Only the header, the post button and the order panel change; the line strip and the grid show in
// both modes.
void Tspxsform::setMode(Mode mode)
{
    m_mode = mode;
    const bool issue = mode == Mode::ProductionIssue;
    setWindowTitle(issue ? kIssueTitle : kQuotationTitle);
    m_title->setText(issue ? kIssueTitle : kQuotationTitle);
    m_header->setVisible(issue);
    m_postButton->setVisible(issue);
    m_order->setVisible(issue);
}

void Tspxsform::opening()
{
    Tmdform::opening();
    // The partner list is reread on each opening, so orders made since the last opening are gone
    // from it.
    m_partners->refresh();
    m_material->setFocus();
}

void Tspxsform::openPartnerList()
{
    // The list is also reread each time it drops down, so only orders whose 是否制作 is still null
    // show.
    m_partners->setRefreshOnDropDown(true);
    m_partners->open(QStringLiteral("业务单号"), [](Sql &q) {
        q.add(QStringLiteral("select distinct 业务单号 from ywdM where 是否制作 is null"));
        q.add(QStringLiteral("order by 业务单号"));
    });
}

// The panel is cleared first, so an unknown number leaves it blank. The order taker and maker
// boxes are not cleared, and keep their earlier text.
void Tspxsform::showWorkOrder(const QString &number)
{
    for (QLabel *label : std::as_const(m_items))
        label->clear();
    m_customer->clear();
    m_picture->clear();
    try {
        Sql q(QStringLiteral("select * from ywdM"));
        q.add(QStringLiteral("where 业务单号 = :dh")).bind("dh", number.trimmed()).exec();
        if (!q.next())
            return;
        for (int item = 0; item < 3; ++item) {
            for (int i = 0; i < 6; ++i) {
                const QString column = QString::fromUtf8(kItemColumns[i]) + QString::number(item + 1);
                m_items[item * 6 + i]->setText(q.value(column).toString());
            }
        }
        m_customer->setText(q.value(QStringLiteral("客户名称")).toString());
        QPixmap picture;
        // If 附图 is null or not an image, loading fails and the picture stays blank.
        if (picture.loadFromData(q.value(QStringLiteral("附图")).toByteArray()))
            m_picture->setPixmap(picture.scaled(m_picture->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // Only non-null values overwrite; otherwise whatever is in the box stays.
        if (!q.value(QStringLiteral("接单员")).isNull())
            m_orderTaker->setText(q.value(QStringLiteral("接单员")).toString());
        if (!q.value(QStringLiteral("制作人")).isNull())
            m_operator->setText(q.value(QStringLiteral("制作人")).toString());
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

bool Tspxsform::checkLineBoxes()
{
    // In quotation mode no box is required before a line is added; otherwise the base checks
    // apply.
    return m_mode == Mode::QuotationReference || Tmdform::checkLineBoxes();
}

HeaderInput Tspxsform::headerInput() const
{
    HeaderInput h = Tmdform::headerInput();
    // The customer comes from the panel, as read from the work order, not from a box the user
    // types in.
    h.customer = m_customer->text();
    h.orderTaker = m_orderTaker->text();
    return h;
}

void Tspxsform::afterPosting()
{
    Tmdform::afterPosting();
    // After the base reset, these boxes are emptied too, and focus returns to the order box for
    // the next order.
    m_partner->clear();
    m_orderTaker->clear();
    m_operator->clear();
    m_partner->setFocus();
}

std::optional<QVariantMap> Tspxsform::editLine(int row, const QString &field, const QString &text)
{
    const bool quantity = field == QStringLiteral("数量");
    double value = 0;
    // Checked against the same rule as the line strip's quantity or price box; on success, value
    // holds the parsed figure.
    QString problem = numberbox::check(quantity ? m_quantity : m_price, text, &value);
    std::optional<IssueFigures> figures;
    if (problem.isEmpty()) {
        try {
            const qint64 id = m_lines->value(row, QStringLiteral("id")).toLongLong();
            // An empty result with no error is read as the line no longer existing.
            figures = quantity ? setIssueQuantity(id, value, owner()) : setIssuePrice(id, value, owner());
        } catch (const Error &e) {
            problem = e.message();
        }
    }
    if (figures) {
        return QVariantMap{{QStringLiteral("数量"), figures->quantity},
                           {QStringLiteral("售价"), figures->price},
                           {QStringLiteral("金额"), figures->amount},
                           {QStringLiteral("成本"), figures->cost}};
    }
    m_cellRefused = true;
    if (!problem.isEmpty())
        msg::error(problem, this);
    // The grid is still moving off the cell: come back to it afterwards,
    // open for the figure to be typed again; a line gone meanwhile
    // disappears from the grid.
    const bool gone = problem.isEmpty();
    QTimer::singleShot(0, this, [this, row, field, gone] {
        if (gone) {
            refreshLines();
            return;
        }
        // The row may no longer exist by the time this runs; an invalid index means nothing is
        // reopened.
        const QModelIndex cell = m_grid->model()->index(row, m_grid->modelColumn(field));
        if (!cell.isValid())
            return;
        m_grid->setFocus();
        m_grid->setCurrentIndex(cell);
        m_grid->edit(cell);
    });
    return std::nullopt;
}

void Tspxsform::changeQuantity()
{
    // Any half-typed cell is stored or refused first. If it is refused, F11 stops there.
    if (!commitCell())
        return;
    if (m_lines->rowCount() == 0) {
        msg::warning(QStringLiteral("下单材料为空,不能修改材料数量."), this);
        return;
    }
    // With no current row, the first line is changed.
    const int row = std::max(0, m_grid->currentRow());
    const qint64 id = m_grid->value(QStringLiteral("id"), row).toLongLong();
    // Cancelling the quantity dialog changes nothing.
    const std::optional<double> quantity = m_quantityDialog->askQuantity();
    if (!quantity)
        return;
    try {
        // A failed store is reported, but the lines are still reread, so the grid shows what is
        // stored.
        setIssueQuantity(id, *quantity, owner());
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
    refreshLines();
    // Reselects the same row number. If the lines changed meanwhile, that may be a different line
    // or no line.
    m_grid->setCurrentIndex(m_grid->model()->index(row, 0));
}

void openQuotationReference(QWidget *parent)
{
    // The program's single instance. If screens::instance cannot supply it as this type, the user
    // is told and nothing opens.
    auto *screen = qobject_cast<Tspxsform *>(screens::instance(QStringLiteral("spxsform"), parent));
    if (!screen) {
        msg::info(screens::kNotAvailable, parent);
        return;
    }
    screen->setMode(Tspxsform::Mode::QuotationReference);
    // exec() blocks until the screen closes; switching the mode back afterwards restores the issue
    // for every other way in.
    screen->exec();
    // Every other way in opens the production issue.
    screen->setMode(Tspxsform::Mode::ProductionIssue);
}

} // namespace mz::documents
