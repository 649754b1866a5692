/*
 * Entry screen for one material document kind, driven entirely by its KindInfo: captions, tables,
 * price column and questions all come from the kind. build() lays out the header boxes, the
 * material/quantity/price strip, the line grid and the buttons. Showing the dialog opens the two
 * lists and runs opening(), which clears this workstation's lines and sets a fresh number,
 * operator, date and warehouse. Leaving the material box looks the material up, and leaving the
 * price box adds a line through addLine. Each change reloads the grid, whose footer feeds the
 * totals. PgDn posts through post(). m_closing and m_inStep stop focus changes made while closing,
 * or made by a step, from starting another step.
 */
#include "documents/md.h"

#include "admin/settings.h"
#include "data/clock.h"
#include "data/error.h"
#include "data/format.h"
#include "data/sql.h"
#include "documents/lines.h"
#include "documents/lookup.h"
#include "documents/numbering.h"
#include "documents/selesp.h"
#include "kit/datebox.h"
#include "kit/dropdown.h"
#include "kit/form.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "kit/numberbox.h"
#include "kit/querymodel.h"
#include "printing/reportprint.h"
#include "session/session.h"
#include "session/workstation.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace mz::documents {

namespace {

// The boxes of the line strip show where the cursor is.
const QString kLineBoxStyle = QStringLiteral("QLineEdit:focus { background: #fff6c8; }");

// Gives a strip box the focus highlight and returns the same box so it can wrap form::labelled.
QLineEdit *lineBox(QLineEdit *box)
{
    box->setStyleSheet(kLineBoxStyle);
    return box;
}

// A list beside its box: the list shows its key ("F7") until something is
// picked, and the focus reaches it only through its key or the mouse.
DropDown *listBeside(QGridLayout *grid, int row, int column, const QString &name,
                     const QString &caption)
{
    // The list starts with no item selected, so the placeholder (its key) shows. Contents length 4
    // keeps it narrow beside its box.
    auto *list = new DropDown;
    list->setObjectName(name);
    list->setPlaceholderText(caption);
    list->setFocusPolicy(Qt::ClickFocus);
    list->setMinimumContentsLength(4);
    grid->addWidget(list, row, column);
    return list;
}

} // namespace

// Only the kind and titles are set here. build() creates the widgets every other method uses and
// must run before the dialog is shown.
Tmdform::Tmdform(Kind kind, QWidget *parent)
    : QDialog(parent), m_kind(&info(kind))
{
    setObjectName(m_kind->screen);
    setWindowTitle(m_kind->caption);
}

// Object names given here (rkbh, gys, sp, jg, gzbtn, prnbtn …) are what the findChild calls below
// look the widgets up by.
void Tmdform::build()
{
    m_column = new QVBoxLayout(this);
    m_title = new QLabel(m_kind->caption);
    m_title->setObjectName(QStringLiteral("Label1"));
    QFont big = m_title->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    m_title->setFont(big);
    m_title->setAlignment(Qt::AlignCenter);
    m_column->addWidget(m_title);

    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    body->addLayout(left, 1);
    m_column->addLayout(body, 1);

    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("hdpanel"));
    m_headerGrid = new QGridLayout(m_header);
    m_headerGrid->setContentsMargins(0, 0, 0, 0);
    // The number box is display-only; fieldOf() checks its focus policy to decide where a number
    // refusal puts the cursor.
    m_number = form::showOnly(form::labelled(m_headerGrid, 0, 0, QStringLiteral("rkbh"),
                                             QStringLiteral("单据编号：")));
    m_number->setMinimumWidth(170);
    m_operator = form::labelled(m_headerGrid, 0, 3, QStringLiteral("czy"), QStringLiteral("操作员："));
    m_date = form::labelled(m_headerGrid, 0, 6, QStringLiteral("rq"), QStringLiteral("日期："), new DateBox);
    m_warehouse = form::labelled(m_headerGrid, 1, 0, QStringLiteral("ck"), m_kind->warehouseLabel);
    m_warehouses = listBeside(m_headerGrid, 1, 2, QStringLiteral("sck"), QStringLiteral("F7"));
    m_partner = form::labelled(m_headerGrid, 1, 3, QStringLiteral("gys"), m_kind->partnerLabel);
    m_partners = listBeside(m_headerGrid, 1, 5, QStringLiteral("sgys"), QStringLiteral("F8"));
    // The discount box is hidden, set to 1 by opening(), and read by completeLine and headerInput.
    m_discount = new QLineEdit(m_header);
    m_discount->setObjectName(QStringLiteral("zk"));
    m_discount->hide();
    m_headerGrid->setColumnStretch(1, 1);
    m_headerGrid->setColumnStretch(4, 1);
    m_headerGrid->setColumnStretch(7, 1);
    // Runs after the standard header boxes are in the grid and before the header joins the layout.
    addToHeader(m_headerGrid);
    left->addWidget(m_header);
    // For a purchase, the operator and date are shown but cannot be edited.
    if (m_kind->kind == Kind::Purchase) {
        m_operator->setEnabled(false);
        m_date->setEnabled(false);
    }
    form::limitTo(m_warehouse, m_kind->lines, m_kind->kind == Kind::Transfer ? QStringLiteral("调出仓库")
                                                                           : QStringLiteral("仓库名称"));

    // The line strip.
    auto *strip = new QHBoxLayout;
    m_material = lineBox(form::labelled(strip, QStringLiteral("sp"), QStringLiteral(" 材 料："), static_cast<QLineEdit *>(nullptr), 3));
    m_material->setPlaceholderText(QStringLiteral("输入 编号 条码 名称  拼音码 五笔码"));
    auto *find = new QLabel(QStringLiteral("(查找 F10)"));
    find->setObjectName(QStringLiteral("Label10"));
    strip->addWidget(find);
    m_quantity = lineBox(form::labelled(strip, QStringLiteral("sl"), QStringLiteral("数量："), static_cast<QLineEdit *>(nullptr), 1));
    m_price = lineBox(form::labelled(strip, QStringLiteral("jg"), m_kind->priceLabel, static_cast<QLineEdit *>(nullptr), 1));
    // The price caption is looked up by the name jgLabel; findChild gives null when no child has
    // that name.
    m_priceLabel = findChild<QLabel *>(QStringLiteral("jgLabel"));
    numberbox::make(m_quantity, QStringLiteral("数量："), fmt::NumberRule::any());
    // Quantity may be negative (any number); price may not.
    numberbox::make(m_price, m_kind->priceLabel, fmt::NumberRule::notNegative());
    left->addLayout(strip);
    m_material->setToolTip(m_material->placeholderText());
    // A descendant that explains the box more (the production issue) fills it.
    m_materialHint = new QLabel;
    m_materialHint->setObjectName(QStringLiteral("sphint"));
    m_materialHint->setStyleSheet(QStringLiteral("color: #555;"));
    m_materialHint->hide();
    left->addWidget(m_materialHint);

    m_lines = new QueryModel(this);
    m_grid = new Grid;
    m_grid->setObjectName(QStringLiteral("spgrid"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Widths for what lines usually hold (a 13-digit code, a name of ten
    // characters): the lines come one by one, so the first line must not
    // decide them. The figures stay side by side, not pushed apart.
    const QFontMetrics metrics(font());
    // Widths come from the font: n copies of one wide character, or of the digit 8, plus padding.
    // This fixes the columns before any line arrives.
    auto chars = [&metrics](int n) { return metrics.horizontalAdvance(QString(n, QChar(0x6750))) + 12; };
    auto digits = [&metrics](int n) { return metrics.horizontalAdvance(QString(n, QLatin1Char('8'))) + 14; };
    QList<GridColumn> columns = {
        {QStringLiteral("编号"), {}, true, true, DisplayFormat::Text, {}, false, digits(14)},
        {QStringLiteral("名称"), {}, true, true, DisplayFormat::Text, {}, false, chars(10)},
        {QStringLiteral("型号"), {}, true, true, DisplayFormat::Text, {}, false, chars(5)},
        {QStringLiteral("规格"), {}, true, true, DisplayFormat::Text, QStringLiteral("合计："), false, chars(6)},
        {QStringLiteral("数量"), {}, true, true, DisplayFormat::General, {}, true, digits(8)},
        {QStringLiteral("单位"), {}, true, true, DisplayFormat::Text, {}, false, chars(3)},
        {m_kind->priceColumn, {}, true, true, DisplayFormat::Money, {}, false, digits(8)},
        {QStringLiteral("金额"), {}, true, true, DisplayFormat::Money, {}, true, digits(10)},
    };
    // Cost column only for the two kinds whose line table has 成本.
    if (m_kind->kind == Kind::Issue || m_kind->kind == Kind::ReworkReturn)
        columns << GridColumn{QStringLiteral("成本"), {}, false, true, DisplayFormat::Money, {}, true};
    m_grid->setColumns(columns);
    m_grid->setModel(m_lines);
    left->addWidget(m_grid, 1);
    // Every footer change refreshes the totals boxes through linesChanged.
    connect(m_grid, &Grid::footerChanged, this, &Tmdform::linesChanged);

    m_totals = new QWidget;
    m_totals->setObjectName(QStringLiteral("hjpanel"));
    auto *totalsRow = new QHBoxLayout(m_totals);
    totalsRow->setContentsMargins(0, 0, 0, 0);
    m_quantityTotal = form::showOnly(form::labelled(totalsRow, QStringLiteral("slhj"), QStringLiteral("数量：")));
    m_amountTotal = form::showOnly(form::labelled(totalsRow, QStringLiteral("je"), QStringLiteral("金额：")));
    // The cost total exists but stays hidden; linesChanged fills it all the same.
    m_costTotal = form::showOnly(new QLineEdit(m_totals));
    m_costTotal->setObjectName(QStringLiteral("hjcb"));
    m_costTotal->hide();
    totalsRow->addStretch();
    // The whole totals panel starts hidden as well.
    m_totals->hide();
    left->addWidget(m_totals);

    // Called once the left column is complete, with the body row, so anything added sits beside
    // the lines.
    addBeside(body);

    // The print button is enabled, and its action does anything, only when the kind has a template
    // file.
    const bool printable = !m_kind->templateFile.isEmpty();
    m_column->addLayout(form::buttonRow(
        this,
        {{QStringLiteral("gdbtn"), QStringLiteral("挂单 F2"), Qt::Key_F2, [] {}, false},
         {QStringLiteral("qdbtn"), QStringLiteral("取单 F3"), Qt::Key_F3, [] {}, false},
         {QStringLiteral("delbtn"), QStringLiteral("删除 F4"), Qt::Key_F4, [this] { deleteLine(); }},
         {QStringLiteral("prnbtn"), QStringLiteral("预览打印 F5"), Qt::Key_F5,
          [this, printable] {
              if (printable)
                  printPreview();
          },
          printable},
         {QStringLiteral("gzbtn"), m_kind->postCaption, Qt::Key_PageDown, [this] { postDocument(); }},
         {QStringLiteral("exitbtn"), QStringLiteral("退出 Esc"), Qt::Key_Escape, [this] { askToClose(); }}}));
    // Found by the object names given in the row above; renaming a button there makes this pointer
    // null.
    m_postButton = findChild<QPushButton *>(QStringLiteral("gzbtn"));
    m_postButton->setFocusPolicy(Qt::ClickFocus); // Tab passes it by
    m_printButton = findChild<QPushButton *>(QStringLiteral("prnbtn"));
    addCommand(this, QStringLiteral("F6"), Qt::Key_F6, [] {});
    addCommand(this, QStringLiteral("仓库 F7"), Qt::Key_F7, [this] { warehouseKey(); });
    addCommand(this, QStringLiteral("F8"), Qt::Key_F8, [this] { partnerKey(); });
    addCommand(this, QStringLiteral("查找 F10"), Qt::Key_F10, [this] { pickMaterial(); });

    // A pick copies the key into the box, then clears the list's selection so it shows its F7
    // placeholder again, and returns the cursor to the box.
    connect(m_warehouses, &DropDown::picked, this, [this](const QString &key) {
        m_warehouse->setText(key);
        m_warehouses->setCurrentIndex(-1);
        m_warehouse->setFocus();
    });
    // Partner picks go through partnerPicked(), and the list is reset the same way.
    connect(m_partners, &DropDown::picked, this, [this](const QString &key) {
        partnerPicked(key);
        m_partners->setCurrentIndex(-1);
    });

    // Focus-out events of these two boxes drive the line steps in eventFilter.
    m_material->installEventFilter(this);
    m_price->installEventFilter(this);
    resize(900, 600);
}

// Lines are keyed by workstation id, so two screens of one kind on the same workstation would
// share the same lines.
QString Tmdform::owner() const { return workstation::id(); }

void Tmdform::openLists()
{
    // Each list is opened only the first time the dialog is shown. A database error is reported
    // and the screen still opens.
    try {
        if (!m_warehouses->isOpen()) {
            m_warehouses->open(QStringLiteral("仓库名称"), [](Sql &q) {
                q.add(QStringLiteral("select 仓库名称 from whouse order by id"));
            });
        }
        if (!m_partners->isOpen())
            openPartnerList();
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

// Partner names come from gys in id order.
void Tmdform::openPartnerList()
{
    m_partners->open(QStringLiteral("名称"),
                     [](Sql &q) { q.add(QStringLiteral("select 名称 from gys order by id")); });
}

void Tmdform::partnerPicked(const QString &key)
{
    m_partner->setText(key);
    m_partner->setFocus();
}

void Tmdform::warehouseKey() { m_warehouses->dropDown(); }

void Tmdform::partnerKey() { m_partners->dropDown(); }

// Order matters: lines are cleared before refreshLines shows them, and the warehouse list is
// refreshed before its first row presets ck. Example: whouse rows A, B in id order → ck shows A. A
// kind without a series leaves the number box as it is.
void Tmdform::opening()
{
    clearLines(m_kind->kind, owner());
    if (m_kind->series)
        m_number->setText(numbering::assign(*m_kind->series));
    m_operator->setText(Session::current().operatorId());
    m_date->setDate(Clock::today());
    m_warehouses->refresh();
    if (m_warehouses->listModel()->rowCount() > 0)
        m_warehouse->setText(m_warehouses->listModel()->value(0, QStringLiteral("仓库名称")).toString());
    m_discount->setText(QStringLiteral("1"));
    refreshLines();
    // The cursor starts in the partner box, which is the first box checkLineBoxes requires.
    m_partner->setFocus();
}

void Tmdform::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A show sent by the window system, for example when restoring a minimized window, starts no
    // new document; only show() or exec() does.
    if (event->spontaneous())
        return;
    // Reset so that a screen closed earlier and shown again runs its steps.
    m_closing = false;
    openLists();
    try {
        // An error in opening is reported and the dialog stays open.
        opening();
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

void Tmdform::refreshLines()
{
    // who and table are copied into the lambda, so the query text does not depend on this object
    // later.
    const QString who = owner();
    const QString table = m_kind->lines;
    try {
        m_lines->open([who, table](Sql &q) {
            q.add(QStringLiteral("select * from %1 where owner = :w order by id").arg(table)).bind("w", who);
        });
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
    // Footer and totals are updated even when the query failed.
    m_grid->updateFooter();
    linesChanged();
}

bool Tmdform::commitCell()
{
    // Cleared first, so only a refusal raised during this commitEditor call counts.
    m_cellRefused = false;
    m_grid->commitEditor();
    return !m_cellRefused;
}

void Tmdform::linesChanged()
{
    // Totals come from the grid's footer sums, not from a new query: 数量 as plain, 金额 and 成本 as
    // money.
    m_quantityTotal->setText(fmt::plain(m_grid->footerSum(QStringLiteral("数量"))));
    m_amountTotal->setText(fmt::money(m_grid->footerSum(QStringLiteral("金额"))));
    m_costTotal->setText(fmt::money(m_grid->footerSum(QStringLiteral("成本"))));
}

bool Tmdform::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut && !m_inStep && !m_closing) {
        // Leaving the box for another box of this screen, by key or mouse;
        // a message box or a list taking the focus for a moment is not leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Only these reasons count. Losing focus to another window, a popup or a message box
        // starts nothing.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
            || reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason) {
            // Set during the step so that focus moves made by lookUpMaterial or completeLine do
            // not re-enter here.
            m_inStep = true;
            try {
                if (watched == m_material)
                    lookUpMaterial();
                else if (watched == m_price)
                    completeLine();
            } catch (const Error &e) {
                msg::error(e.message(), this);
            }
            // Cleared after the step; the catch above makes sure an Error does not leave it set.
            m_inStep = false;
        }
    }
    // The event is never consumed, so the box still loses focus normally.
    return QDialog::eventFilter(watched, event);
}

void Tmdform::tell(const QString &text, QWidget *box)
{
    // Message first; then the box takes the cursor with its text selected, so typing replaces it.
    msg::info(text, this);
    if (box) {
        box->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(box))
            edit->selectAll();
    }
}

TSeleSpForm *Tmdform::picker(QWidget *parent)
{
    // One picker for every screen in the process. The QPointer turns null once the picker is
    // destroyed, for example with the screen it was first parented to, and the next call builds a
    // new one under the caller.
    static QPointer<TSeleSpForm> one;
    if (!one)
        one = new TSeleSpForm(parent);
    return one;
}

void Tmdform::lookUpMaterial()
{
    const QString text = m_material->text().trimmed();
    if (text.isEmpty())
        return;
    // beforeLookup can stop the lookup before any query runs.
    if (!beforeLookup())
        return;
    Sql q;
    materialSearch(q, text, SearchColumns::WithBarcode);
    q.exec();
    // No match does nothing here; completeLine's materialForLine then reports the unknown code.
    if (!q.next())
        return; // the line step says so
    const Material first = materialFrom(q);
    // Exactly one row: the box takes its code, and the price box takes 售价 for kinds priced by sale
    // price, otherwise 进价.
    if (!q.next()) {
        m_material->setText(first.code);
        m_price->setText(fmt::plain(m_kind->priceColumn == QStringLiteral("售价") ? first.price : first.cost));
        return;
    }
    // Several rows: the picker runs the same search (text captured by value) and fills the
    // material and price boxes.
    picker(this)->choose(m_kind->pickerCode,
                         [text](Sql &s) { materialSearch(s, text, SearchColumns::WithBarcode); },
                         m_material, m_price);
}

void Tmdform::pickMaterial()
{
    // F10 opens the picker on every material.
    picker(this)->choose(m_kind->pickerCode, [](Sql &s) { materialSearch(s, {}, SearchColumns::WithBarcode); },
                         m_material, m_price);
}

bool Tmdform::checkLineBoxes()
{
    // Checked in this order, and the first empty box gets its message and the cursor. Example:
    // partner filled, material empty → 材料编号不能为空, cursor in sp.
    const QList<QPair<QLineEdit *, QString>> boxes = {
        {m_partner, m_kind->partnerRequired},
        {m_material, QStringLiteral("材料编号不能为空")},
        {m_quantity, QStringLiteral("数量不能为空")},
        {m_price, QStringLiteral("价格不能为空")},
    };
    for (const auto &[box, message] : boxes) {
        if (box->text().trimmed().isEmpty()) {
            tell(message, box);
            return false;
        }
    }
    return true;
}

void Tmdform::completeLine()
{
    if (!checkLineBoxes())
        return;
    // Numbers first: nothing is started for a box that holds no number.
    double quantity = 0;
    double price = 0;
    // Quantity is read first; if it is refused, the price is not checked.
    if (!numberbox::read(m_quantity, &quantity, this) || !numberbox::read(m_price, &price, this))
        return;
    double discount = 1;
    // Discount comes from the hidden zk box. Anything that is not a number above 0, such as "0" or
    // an empty box, counts as 1.
    if (!fmt::parseNumber(m_discount->text(), &discount) || !(discount > 0))
        discount = 1;
    // The text is resolved exactly or by containment, as exactMaterial() chooses; the code the
    // lookup step wrote into the box is an exact code.
    const auto material = materialForLine(m_material->text().trimmed(), exactMaterial());
    if (!material) {
        tell(QStringLiteral("材料资料没有此编码信息"), m_material);
        return;
    }
    LineInput in;
    in.number = m_number->text();
    in.warehouse = m_warehouse->text();
    in.partner = m_partner->text();
    in.discount = discount;
    in.quantity = quantity;
    in.price = price;
    // An Error from addLine goes up to the event filter, which reports it, and the boxes keep
    // their text because the clears below are skipped.
    addLine(m_kind->kind, *material, in, owner());
    // Boxes cleared and cursor back in the material box, ready for the next line.
    m_material->clear();
    m_quantity->clear();
    m_price->clear();
    refreshLines();
    m_material->setFocus();
}

void Tmdform::deleteLine()
{
    // An open cell edit is committed first; a refused value stops the delete.
    if (!commitCell())
        return;
    const int row = m_grid->currentRow();
    // With no current row, nothing is asked and nothing is deleted.
    if (row >= 0 && msg::ask(m_kind->deleteQuestion, this)) {
        try {
            documents::deleteLine(m_kind->kind, m_grid->value(QStringLiteral("id"), row).toLongLong(), owner());
        } catch (const Error &e) {
            msg::error(e.message(), this);
        }
    }
    // Cursor and grid are reset whether or not anything was deleted.
    m_material->setFocus();
    refreshLines();
}

QList<QPair<QString, QString>> Tmdform::printTexts() const
{
    // Pairs the report's text object names with the header boxes that fill them.
    return {{QStringLiteral("djbh"), m_number->text()},
            {QStringLiteral("gys"), m_partner->text()},
            {QStringLiteral("ck"), m_warehouse->text()},
            {QStringLiteral("zd"), m_operator->text()},
            {QStringLiteral("rq"), m_date->text()}};
}

report::ReportPrint Tmdform::documentPrint() const
{
    settings::Company company;
    try {
        company = settings::load();
    } catch (const Error &) {
        // A document without the shop's details still prints.
    }
    // Lines read from the working table in id order, as the grid shows them.
    Sql lines(QStringLiteral("select * from %1 where owner = :w order by id").arg(m_kind->lines));
    lines.bind("w", owner()).exec();
    // Lines, header texts and company texts all go onto this one print object, which is returned
    // to the caller.
    report::ReportPrint print(m_kind->templateFile);
    print.dataset(m_kind->dataset, lines);
    for (const auto &[object, text] : printTexts())
        print.text(object, text);
    print.text(QStringLiteral("csmc"), company.name)
        .text(QStringLiteral("rem"), company.remarks)
        .text(QStringLiteral("dz"), company.address)
        .text(QStringLiteral("dh"), company.telephone)
        .text(QStringLiteral("fax"), company.fax);
    return print;
}

void Tmdform::printPreview()
{
    // An open cell edit is committed first; a refused value cancels the preview.
    if (!commitCell())
        return;
    try {
        documentPrint().preview(this);
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

HeaderInput Tmdform::headerInput() const
{
    HeaderInput h;
    h.number = m_number->text();
    h.operatorId = m_operator->text();
    h.date = m_date->text();
    h.partner = m_partner->text();
    h.warehouse = m_warehouse->text();
    // The discount reaches the header only when it is a number above 0; otherwise HeaderInput
    // keeps its own default.
    double discount = 1;
    if (fmt::parseNumber(m_discount->text(), &discount) && discount > 0)
        h.discount = discount;
    return h;
}

QWidget *Tmdform::fieldOf(PostingRefused::Field field) const
{
    switch (field) {
    case PostingRefused::Field::Partner:
        return m_partner;
    case PostingRefused::Field::Number:
        // A number refusal goes to the number box only when that box can take focus; otherwise the
        // material box gets the cursor.
        return m_number->focusPolicy() == Qt::NoFocus ? m_material : m_number;
    case PostingRefused::Field::Material:
    case PostingRefused::Field::None:
        break;
    }
    // Material, None and any other case land on the material box.
    return m_material;
}

void Tmdform::postDocument()
{
    // postingAllowed() or a refused cell edit can stop posting before any question is asked.
    if (!postingAllowed() || !commitCell())
        return;
    // Kinds with an empty postQuestion post without asking.
    if (!m_kind->postQuestion.isEmpty() && !msg::ask(m_kind->postQuestion, this))
        return;
    Posted posted;
    try {
        posted = post(m_kind->kind, headerInput(), owner());
    } catch (const PostingRefused &e) {
        tell(e.message(), fieldOf(e.field()));
        return;
    } catch (const Error &e) {
        msg::error(e.message(), this);
        return;
    }
    // A renumbered document is reported with renumberedMessage.
    if (posted.renumbered)
        msg::info(renumberedMessage(posted), this);
    // Errors here come after a successful post; they are shown and the post stands.
    try {
        afterPosting();
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

void Tmdform::afterPosting()
{
    // A new number for the next document; a kind without a series keeps its box text.
    if (m_kind->series)
        m_number->setText(numbering::assign(*m_kind->series));
    m_material->setFocus();
    refreshLines();
}

void Tmdform::askToClose()
{
    // m_closing is set before QDialog::reject, so the reject() override and closeEvent do not ask
    // a second time.
    if (!msg::ask(m_kind->closeQuestion, this))
        return;
    m_closing = true;
    QDialog::reject();
}

void Tmdform::reject()
{
    // Esc and the other reject paths ask first, unless askToClose has already confirmed.
    if (m_closing)
        QDialog::reject();
    else
        askToClose();
}

void Tmdform::closeEvent(QCloseEvent *event)
{
    // The window's close button asks the same question; answering No keeps the screen open.
    if (!m_closing && !msg::ask(m_kind->closeQuestion, this)) {
        event->ignore();
        return;
    }
    m_closing = true;
    QDialog::closeEvent(event);
}

void Tmdform::done(int result)
{
    // Set before the lines are cleared and the dialog is hidden, so focus-outs during closing
    // start no line step.
    m_closing = true;
    // Kinds with emptyOnClose drop their lines here. Other kinds keep them in the table until the
    // next opening() clears them.
    if (m_kind->emptyOnClose) {
        try {
            clearLines(m_kind->kind, owner());
        } catch (const Error &e) {
            msg::error(e.message(), this);
        }
    }
    QDialog::done(result);
}

} // namespace mz::documents
