/*
 * Implements the entry dialog for a work order. Every input box is registered by name in m_boxes,
 * and boxColumns maps those names to ywd columns. A programmatic show opens the lookup lists and
 * starts a fresh ywd row through workorder::startOrder. Leaving a quantity or price box recomputes
 * the line amount and the total, and leaving a money box recomputes the owed amount. Confirming or
 * printing first writes every box, the units, the date, the number and the picture into that row
 * with saveRow. Confirming then registers the row and starts the next one, while printing reads
 * the saved row back for the report. m_busy holds off nested recomputations while boxes are being
 * read.
 */
#include "workorders/ywd.h"

#include "data/capitals.h"
#include "data/clock.h"
#include "data/error.h"
#include "data/format.h"
#include "data/sql.h"
#include "documents/numbering.h"
#include "documents/quotation.h"
#include "kit/datebox.h"
#include "kit/dropdown.h"
#include "kit/form.h"
#include "kit/keys.h"
#include "kit/messages.h"
#include "kit/numberbox.h"
#include "kit/screens.h"
#include "printing/reportdata.h"
#include "workorders/workorder.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace mz::workorders {

namespace {

const QString kTable = QStringLiteral("ywd");

// Item 1's name box is named 项目名称1, items 2 and 3 use xm2 and xm3; the column is 项目名称n in every
// case.
QString itemName(int i) { return i == 1 ? QStringLiteral("项目名称1") : QStringLiteral("xm%1").arg(i); }

// Box name -> column of the order.
const QList<QPair<QString, QString>> &boxColumns()
{
    // saveRow calls box(name) for each entry, so every name here must have been registered in
    // m_boxes by the constructor; the order of the entries is the order in which values are saved.
    static const QList<QPair<QString, QString>> columns = [] {
        QList<QPair<QString, QString>> c = {
            {"khedit", "客户名称"}, {"dhedit", "客户电话"}, {"jddate", "中文日期"}, {"jdedit", "接单员"},
            {"zzedit", "制作人"},   {"jsedit", "经手人"},   {"jdbl", "接单比例"},   {"zzbl", "制作比例"}};
        for (int i = 1; i <= 3; ++i) {
            const QString n = QString::number(i);
            c << qMakePair(itemName(i), QStringLiteral("项目名称") + n)
              << qMakePair(QStringLiteral("内容") + n, QStringLiteral("内容") + n)
              << qMakePair(QStringLiteral("规格") + n, QStringLiteral("规格") + n)
              << qMakePair(QStringLiteral("要求") + n, QStringLiteral("要求") + n)
              << qMakePair(QStringLiteral("sl") + n, QStringLiteral("数量") + n)
              << qMakePair(QStringLiteral("dj") + n, QStringLiteral("单价") + n)
              << qMakePair(QStringLiteral("je") + n, QStringLiteral("金额") + n);
        }
        c << qMakePair(QStringLiteral("zzje"), QStringLiteral("制作金额"))
          << qMakePair(QStringLiteral("qkje"), QStringLiteral("欠款"))
          << qMakePair(QStringLiteral("bz"), QStringLiteral("备注"))
          << qMakePair(QStringLiteral("skje"), QStringLiteral("收款金额"))
          << qMakePair(QStringLiteral("djje"), QStringLiteral("定金"));
        return c;
    }();
    return columns;
}

// An empty number is written as a typed null, so owed treats it as absent, not as 0.
QVariant nullDouble() { return QVariant(QMetaType(QMetaType::Double)); }

// Quality 85 applies to lossy formats such as JPG.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes;
}

} // namespace

TywdForm::TywdForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ywdForm"));
    setWindowTitle(QStringLiteral("业务制作单"));
    auto *outer = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("业务制作单"));
    title->setObjectName(QStringLiteral("Label1"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title->setFont(big);
    outer->addWidget(title, 0, Qt::AlignHCenter);

    // Text boxes get the ywd column passed to form::limitTo and are registered under their name.
    auto text = [this](QGridLayout *g, int row, int col, const QString &name, const QString &label,
                       const QString &column, int span = 1) {
        QLineEdit *b = form::labelled(g, row, col, name, label, new QLineEdit, span);
        form::limitTo(b, kTable, column);
        m_boxes.insert(name, b);
        return b;
    };
    auto number = [this](QGridLayout *g, int row, int col, const QString &name, const QString &label,
                         const fmt::NumberRule &rule) {
        QLineEdit *b = form::labelled(g, row, col, name, label, new QLineEdit);
        numberbox::make(b, label, rule);
        b->setMaximumWidth(110);
        m_boxes.insert(name, b);
        return b;
    };
    // Display-only boxes are read-only and right-aligned; saveRow relies on exactly that pair to
    // save them as numbers instead of text.
    auto shown = [this](QGridLayout *g, int row, int col, const QString &name, const QString &label) {
        QLineEdit *b = form::showOnly(form::labelled(g, row, col, name, label, new QLineEdit));
        b->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        b->setMaximumWidth(110);
        m_boxes.insert(name, b);
        return b;
    };
    auto picker = [](QGridLayout *g, int row, int col, const QString &name) {
        auto *d = new DropDown;
        d->setObjectName(name);
        d->setFixedWidth(28);
        d->setFocusPolicy(Qt::ClickFocus);
        d->setRefreshOnDropDown(true);
        g->addWidget(d, row, col);
        return d;
    };

    // Header.
    auto *header = new QGridLayout;
    // The number box is registered but absent from boxColumns; saveRow writes its text as 业务单号
    // separately.
    QLineEdit *numberBox = form::labelled(header, 0, 0, QStringLiteral("ywdNo"), QStringLiteral("业务单号："), new QLineEdit);
    numberBox->setReadOnly(true);
    m_boxes.insert(QStringLiteral("ywdNo"), numberBox);
    text(header, 0, 3, QStringLiteral("khedit"), QStringLiteral("客户名称："), QStringLiteral("客户名称"));
    m_customers = picker(header, 0, 5, QStringLiteral("skh"));
    text(header, 0, 6, QStringLiteral("dhedit"), QStringLiteral("客户电话："), QStringLiteral("客户电话"));
    text(header, 1, 0, QStringLiteral("jddate"), QStringLiteral("接单日期："), QStringLiteral("中文日期"));
    // The date box is a QLineEdit; its text changes refill the 中文日期 box jddate.
    m_date = new DateBox;
    m_date->setObjectName(QStringLiteral("jd"));
    m_date->setFocusPolicy(Qt::ClickFocus);
    header->addWidget(m_date, 1, 2);
    text(header, 1, 3, QStringLiteral("jdedit"), QStringLiteral("接单员："), QStringLiteral("接单员"));
    m_takers = picker(header, 1, 5, QStringLiteral("sjd"));
    text(header, 1, 6, QStringLiteral("zzedit"), QStringLiteral("制作人："), QStringLiteral("制作人"));
    m_makers = picker(header, 1, 8, QStringLiteral("szz"));
    text(header, 2, 6, QStringLiteral("jsedit"), QStringLiteral("经手人："), QStringLiteral("经手人"));
    m_handlers = picker(header, 2, 8, QStringLiteral("sjs"));
    // The two commission rate boxes are hidden and take the percent number rule. They are filled
    // only when a taker or maker is picked, and are saved as 接单比例 and 制作比例.
    for (const char *rate : {"jdbl", "zzbl"}) {
        auto *b = new QLineEdit(this);
        b->setObjectName(QString::fromLatin1(rate));
        numberbox::make(b, QString::fromLatin1(rate), fmt::NumberRule::percent());
        b->hide();
        m_boxes.insert(b->objectName(), b);
    }
    header->setColumnStretch(4, 1);
    header->setColumnStretch(7, 1);
    outer->addLayout(header);

    // Items.
    fmt::NumberRule quantity = fmt::NumberRule::count(0);
    for (int i = 1; i <= 3; ++i) {
        const QString n = QString::number(i);
        auto *group = new QGroupBox(QStringLiteral("项目%1").arg(n));
        group->setObjectName(QStringLiteral("item%1").arg(n));
        auto *g = new QGridLayout(group);
        text(g, 0, 0, itemName(i), QStringLiteral("项目名称："), QStringLiteral("项目名称") + n);
        text(g, 0, 2, QStringLiteral("内容") + n, QStringLiteral("内容："), QStringLiteral("内容") + n, 5);
        text(g, 1, 0, QStringLiteral("规格") + n, QStringLiteral("规格："), QStringLiteral("规格") + n);
        text(g, 1, 2, QStringLiteral("要求") + n, QStringLiteral("要求："), QStringLiteral("要求") + n, 5);
        QLineEdit *sl = number(g, 2, 0, QStringLiteral("sl") + n, QStringLiteral("数量："), quantity);
        auto *unit = new DropDown;
        unit->setObjectName(QStringLiteral("dw") + n);
        unit->setDropDownOnFocus(true);
        unit->setRefreshOnDropDown(true);
        g->addWidget(new QLabel(QStringLiteral("单位：")), 2, 2);
        g->addWidget(unit, 2, 3);
        // m_units is indexed from 0, so item i's unit list is m_units[i - 1].
        m_units[i - 1] = unit;
        QLineEdit *dj = number(g, 2, 4, QStringLiteral("dj") + n, QStringLiteral("单价："), fmt::NumberRule::notNegative());
        shown(g, 2, 6, QStringLiteral("je") + n, QStringLiteral("金额："));
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
        // Leaving either the quantity or the price recomputes the line; the fromPrice flag is
        // passed but not used.
        connect(sl, &QLineEdit::editingFinished, this, [this, i] { lineLeft(i, false); });
        connect(dj, &QLineEdit::editingFinished, this, [this, i] { lineLeft(i, true); });
        outer->addWidget(group);
    }

    // Money and extras.
    auto *money = new QGridLayout;
    shown(money, 0, 0, QStringLiteral("zzje"), QStringLiteral("制作金额："));
    shown(money, 1, 0, QStringLiteral("qkje"), QStringLiteral("欠款金额："));
    QLineEdit *received = number(money, 2, 0, QStringLiteral("skje"), QStringLiteral("收款金额："), fmt::NumberRule::notNegative());
    QLineEdit *deposit = number(money, 3, 0, QStringLiteral("djje"), QStringLiteral("定金："), fmt::NumberRule::notNegative());
    text(money, 0, 2, QStringLiteral("bz"), QStringLiteral("备注："), QStringLiteral("备注"));
    m_picture = new QLabel(QStringLiteral("(无图片)"));
    m_picture->setObjectName(QStringLiteral("ywdimg"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setMinimumSize(220, 110);
    money->addWidget(m_picture, 1, 3, 3, 1);
    auto *importButton = new QPushButton(QStringLiteral("导入图片"));
    importButton->setObjectName(QStringLiteral("tpbtn"));
    importButton->setAutoDefault(false);
    importButton->setFocusPolicy(Qt::ClickFocus);
    connect(importButton, &QPushButton::clicked, this, &TywdForm::importPicture);
    money->addWidget(importButton, 1, 4, Qt::AlignTop);
    money->setColumnStretch(3, 1);
    outer->addLayout(money);
    // Leaving either money box recomputes 欠款.
    for (QLineEdit *b : {received, deposit})
        connect(b, &QLineEdit::editingFinished, this, [this] { computeOwed(); });

    outer->addLayout(form::buttonRow(
        this,
        {{QStringLiteral("zzdbtn"), QStringLiteral("打印业务制作单&P"), {}, [this] { printSheet(); }},
         {QStringLiteral("BitBtn2"), QStringLiteral("打印收款收据&S"), {}, [this] { printPaymentReceipt(); }},
         {QStringLiteral("BitBtn1"), QStringLiteral("打印定金收据&D"), {}, [this] { printDepositReceipt(); }},
         {QStringLiteral("BitBtn6"), QStringLiteral("报价参考&B"), {}, [this] { documents::openQuotationReference(this); }},
         {QStringLiteral("BitBtn3"), QStringLiteral("确认下单 &T"), {}, [this] { confirmOrder(); }},
         {QStringLiteral("BitBtn7"), QStringLiteral("取消下单 &C"), {}, [this] { cancelOrder(); }},
         {QStringLiteral("BitBtn4"), QStringLiteral("关闭 &X"), QKeySequence(Qt::Key_Escape), [this] { reject(); }}},
        Qt::AlignRight));

    // Where Enter goes after the last price and after the money boxes.
    auto *sheetButton = findChild<QPushButton *>(QStringLiteral("zzdbtn"));
    // Enter after the last price moves to 收款金额, and from either money box to the print-sheet
    // button.
    enterMovesTo(box(QStringLiteral("dj3")), received);
    enterMovesTo(received, sheetButton);
    enterMovesTo(deposit, sheetButton);

    connect(m_date, &QLineEdit::textChanged, this, &TywdForm::dateChanged);
    connect(m_customers, &DropDown::picked, this, [this](const QString &name) {
        box(QStringLiteral("khedit"))->setText(name);
        const QString phone = m_customers->listModel()->value(m_customers->currentIndex(), QStringLiteral("电话")).toString();
        // A phone of only spaces leaves the phone box empty.
        box(QStringLiteral("dhedit"))->setText(phone.trimmed().isEmpty() ? QString() : phone);
        box(QStringLiteral("dhedit"))->setFocus();
    });
    // The rate is read from the picked row of the staff list; a null rate clears the rate box. The
    // handler list passes no rate box, so only the name is set.
    auto staff = [this](DropDown *list, const QString &nameBox, const QString &rateBox, const QString &rateField) {
        connect(list, &DropDown::picked, this, [this, list, nameBox, rateBox, rateField](const QString &name) {
            box(nameBox)->setText(name);
            if (!rateBox.isEmpty()) {
                const QVariant rate = list->listModel()->value(list->currentIndex(), rateField);
                box(rateBox)->setText(rate.isNull() ? QString() : fmt::plain(rate.toDouble()));
            }
        });
    };
    staff(m_takers, QStringLiteral("jdedit"), QStringLiteral("jdbl"), QStringLiteral("接单比例"));
    staff(m_makers, QStringLiteral("zzedit"), QStringLiteral("zzbl"), QStringLiteral("制作比例"));
    staff(m_handlers, QStringLiteral("jsedit"), {}, {});
    resize(960, 720);
}

void TywdForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as restoring a minimized window, keep the order being entered. Any
    // other show sets today's date and starts a new row, which discards an unconfirmed entry.
    if (event->spontaneous())
        return;
    try {
        // The lists are opened only once; later shows reuse them.
        if (!m_customers->isOpen())
            m_customers->open(QStringLiteral("名称"), [](Sql &q) { q.add(QStringLiteral("select distinct 名称, 电话 from cust order by 名称")); });
        for (DropDown *list : {m_takers, m_makers, m_handlers})
            if (!list->isOpen())
                list->open(QStringLiteral("姓名"), [](Sql &q) {
                    q.add(QStringLiteral("select distinct 姓名, 接单比例, 制作比例 from staff order by 姓名"));
                });
        for (DropDown *unit : m_units)
            if (!unit->isOpen())
                unit->open(QStringLiteral("单位"), [](Sql &q) { q.add(QStringLiteral("select distinct 单位 from goodsdw order by 单位")); });
        m_date->setDate(Clock::today());
        newOrder();
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

void TywdForm::clearBoxes()
{
    // This also clears the number box and the hidden rate boxes.
    for (QLineEdit *b : std::as_const(m_boxes))
        b->clear();
    for (DropDown *unit : m_units)
        unit->setCurrentIndex(-1);
    m_pictureBytes.clear();
    m_picture->setPixmap({});
    m_picture->setText(QStringLiteral("(无图片)"));
}

void TywdForm::newOrder()
{
    clearBoxes();
    // An invalid date in the box falls back to today.
    const QDate day = m_date->date().isValid() ? m_date->date() : Clock::today();
    m_row = workorder::startOrder(day);
    // The number shown comes from numbering::assign and is provisional; confirm takes the final
    // one.
    box(QStringLiteral("ywdNo"))->setText(numbering::assign(numbering::workOrder()));
    // Needed because clearBoxes emptied jddate.
    dateChanged();
    box(QStringLiteral("ywdNo"))->setFocus();
}

void TywdForm::dateChanged()
{
    const QDate day = m_date->date();
    if (day.isValid())
        box(QStringLiteral("jddate"))->setText(workorder::chineseDate(day));
}

void TywdForm::lineLeft(int item, bool fromPrice)
{
    Q_UNUSED(fromPrice);
    // Calls that arrive while the boxes are being read return at once.
    if (m_busy)
        return;
    m_busy = true;
    const QString n = QString::number(item);
    std::optional<double> quantity, price;
    const bool read = numberbox::read(box(QStringLiteral("sl") + n), &quantity, this)
        && numberbox::read(box(QStringLiteral("dj") + n), &price, this);
    m_busy = false;
    // A box that fails to read, or an empty quantity or price, leaves the line amount and total
    // unchanged.
    if (!read || !quantity || !price)
        return;
    // Example: quantity 3 at 2.25 shows 6.8; with je1 6.8, je2 empty and je3 10, the total is
    // 16.8, because empty line amounts are skipped.
    box(QStringLiteral("je") + n)->setText(fmt::oneDecimal(workorder::lineAmount(*quantity, *price)));
    QList<double> amounts;
    for (int i = 1; i <= 3; ++i) {
        double a = 0;
        if (fmt::parseNumber(box(QStringLiteral("je%1").arg(i))->text(), &a))
            amounts << a;
    }
    box(QStringLiteral("zzje"))->setText(fmt::oneDecimal(workorder::total(amounts)));
}

// Returns false only when a money box fails to read. When 制作金额 does not parse, 欠款 is left as it
// was but the call still returns true. Example: total 1000, received 300, deposit empty gives 700.
bool TywdForm::computeOwed()
{
    if (m_busy)
        return false;
    m_busy = true;
    std::optional<double> received, deposit;
    const bool read = numberbox::read(box(QStringLiteral("skje")), &received, this)
        && numberbox::read(box(QStringLiteral("djje")), &deposit, this);
    m_busy = false;
    if (!read)
        return false;
    double total = 0;
    if (fmt::parseNumber(box(QStringLiteral("zzje"))->text(), &total))
        box(QStringLiteral("qkje"))->setText(fmt::oneDecimal(workorder::owed(total, received, deposit)));
    return true;
}

bool TywdForm::totalPresent(const QString &warning)
{
    // Only a blank box fails; any text at all counts as present.
    if (!box(QStringLiteral("zzje"))->text().trimmed().isEmpty())
        return true;
    msg::warning(warning, this);
    box(QStringLiteral("khedit"))->setFocus();
    return false;
}

// Returns false, after showing a message, when a number box fails to read or saveOrder throws. A
// failing number box stops the save before anything is written.
bool TywdForm::saveRow()
{
    workorder::Values values;
    m_busy = true;
    for (const auto &[name, column] : boxColumns()) {
        QLineEdit *b = box(name);
        if (numberbox::isNumberBox(b)) {
            std::optional<double> v;
            if (!numberbox::read(b, &v, this)) {
                m_busy = false;
                return false;
            }
            values << qMakePair(column, v ? QVariant(*v) : nullDouble());
        } else if (b->isReadOnly() && b->alignment() & Qt::AlignRight) {
            double v = 0;
            values << qMakePair(column, fmt::parseNumber(b->text(), &v) ? QVariant(v) : nullDouble());
        } else {
            values << qMakePair(column, QVariant(b->text()));
        }
    }
    m_busy = false;
    for (int i = 0; i < 3; ++i)
        values << qMakePair(QStringLiteral("单位%1").arg(i + 1), QVariant(m_units[i]->currentText()));
    const QDate day = m_date->date().isValid() ? m_date->date() : Clock::today();
    values << qMakePair(QStringLiteral("日期"), QVariant(fmt::dateText(day)));
    values << qMakePair(QStringLiteral("业务单号"), QVariant(box(QStringLiteral("ywdNo"))->text()));
    // No picture is written as a null byte array.
    values << qMakePair(QStringLiteral("附图"),
                        m_pictureBytes.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(m_pictureBytes));
    try {
        workorder::saveOrder(m_row, values);
    } catch (const Error &e) {
        msg::error(e.message(), this);
        return false;
    }
    return true;
}

void TywdForm::confirmOrder()
{
    if (!totalPresent(QStringLiteral("制作金额为零，不能下单.")))
        return;
    // An owed amount never worked out (the money boxes never left) would
    // keep the order off every owing list.
    if (!computeOwed() || !saveRow())
        return;
    // Declining leaves the row saved and the order on screen.
    if (!msg::ask(QStringLiteral("您是否确定将此业务制作单下单吗?"), this))
        return; // back to editing the order
    try {
        const QString shown = box(QStringLiteral("ywdNo"))->text();
        const QString number = workorder::confirm(m_row);
        // A different number means the provisional one was used elsewhere before this order was
        // registered.
        if (number != shown)
            msg::info(QStringLiteral("另一台电脑已用了单号 %1，此业务制作单的单号为 %2。").arg(shown, number), this);
        newOrder();
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

// Starting a new row deletes the current one, so the entry is discarded without asking.
void TywdForm::cancelOrder()
{
    try {
        newOrder();
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

void TywdForm::importPicture()
{
    const QString path = files::open(this, QStringLiteral("导入图片"), {},
                                     QStringLiteral("图片文件 (*.jpg *.jpeg *.png *.bmp *.gif)"));
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // The file size is checked before any decoding.
    if (info.size() > kMaxPictureBytes) {
        msg::warning(QStringLiteral("图片文件“%1”太大（超过 5 MB），请换一张较小的图片。").arg(info.fileName()), this);
        return;
    }
    QImageReader reader(path);
    // Auto-transform applies the orientation stored in the image, so the preview shows the picture
    // upright.
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        msg::warning(QStringLiteral("“%1”不是能打开的图片文件。").arg(info.fileName()), this);
        return;
    }
    // Oversized images are shrunk to fit kMaxPictureSide and re-encoded, as PNG when they have
    // transparency and as JPG otherwise; smaller files keep their original bytes.
    if (image.width() > kMaxPictureSide || image.height() > kMaxPictureSide) {
        image = image.scaled(kMaxPictureSide, kMaxPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        m_pictureBytes = encoded(image, image.hasAlphaChannel() ? "PNG" : "JPG");
    } else {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        m_pictureBytes = file.readAll();
    }
    // The preview leaves an 8-pixel margin inside the label.
    m_picture->setPixmap(QPixmap::fromImage(image.scaled(m_picture->size() - QSize(8, 8), Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation)));
}

std::optional<report::ReportPrint> TywdForm::orderPrint(const QString &file, bool receipt)
{
    // Receipts need a total and a worked-out 欠款; the sheet needs neither. In both cases the row is
    // saved first.
    if (receipt && !totalPresent(QStringLiteral("制作金额为零，不能打印收据.")))
        return std::nullopt;
    if ((receipt && !computeOwed()) || !saveRow())
        return std::nullopt;
    // Reading the row back from ywd makes the report show what was just saved.
    Sql q(QStringLiteral("select * from ywd where id = :id"));
    q.bind(QStringLiteral("id"), m_row).exec();
    // The sheet names the same row under a second dataset; one read serves both.
    const auto order = report::ReportData::fromQuery(q);
    report::ReportPrint print(file);
    print.dataset(QStringLiteral("sjdst"), order);
    // The receipts bind only sjdst.
    if (!receipt)
        print.dataset(QStringLiteral("ywdBdst"), order);
    print.text(QStringLiteral("gsmc"), workorder::companyName());
    return print;
}

std::optional<report::ReportPrint> TywdForm::sheet() { return orderPrint(QStringLiteral("ywzzd.fr3"), false); }

std::optional<report::ReportPrint> TywdForm::paymentReceipt()
{
    auto print = orderPrint(QStringLiteral("sj.fr3"), true);
    if (!print)
        return print;
    // A total that does not parse prints as 0.
    double total = 0;
    fmt::parseNumber(box(QStringLiteral("zzje"))->text(), &total);
    for (int i = 1; i <= 3; ++i) {
        double amount = 0;
        // Only lines whose amount parses get their receipt digits.
        if (fmt::parseNumber(box(QStringLiteral("je%1").arg(i))->text(), &amount))
            print->text(QStringLiteral("je%1").arg(i), workorder::receiptDigits(amount));
    }
    print->text(QStringLiteral("zje"), QStringLiteral("￥") + fmt::money(total));
    print->text(QStringLiteral("dxje"), QStringLiteral("人民币") + amountInCapitals(total));
    double deposit = 0;
    // The deposit line is set only when 定金 is filled in.
    if (fmt::parseNumber(box(QStringLiteral("djje"))->text(), &deposit))
        print->text(QStringLiteral("djje"), QStringLiteral("￥") + fmt::money(deposit));
    return print;
}

std::optional<report::ReportPrint> TywdForm::depositReceipt()
{
    auto print = orderPrint(QStringLiteral("djsj.fr3"), true);
    if (!print)
        return print;
    // Blank totals or owed amounts print as 0.
    double total = 0, owed = 0, deposit = 0;
    fmt::parseNumber(box(QStringLiteral("zzje"))->text(), &total);
    fmt::parseNumber(box(QStringLiteral("qkje"))->text(), &owed);
    print->text(QStringLiteral("rzje"), QStringLiteral("制作总金额￥") + fmt::money(total));
    print->text(QStringLiteral("rqk"), QStringLiteral("欠款金额￥") + fmt::money(owed));
    if (fmt::parseNumber(box(QStringLiteral("djje"))->text(), &deposit))
        print->text(QStringLiteral("djje"), QStringLiteral("￥") + fmt::money(deposit));
    return print;
}

void TywdForm::printSheet()
{
    try {
        // Only previews when the report could be built; errors thrown while building or previewing
        // it are shown as messages.
        if (auto p = sheet())
            p->preview(this);
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

void TywdForm::printPaymentReceipt()
{
    try {
        if (auto p = paymentReceipt())
            p->preview(this);
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

void TywdForm::printDepositReceipt()
{
    try {
        if (auto p = depositReceipt())
            p->preview(this);
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

} // namespace mz::workorders
