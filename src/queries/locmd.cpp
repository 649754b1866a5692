/*
 * Builds the shared query dialog: a row of condition boxes, a hint label, a vertical splitter
 * holding two grids, and a command button row built from kCommands. Text changes in the boxes go
 * through the *BoxChanged handlers to rebuild(). rebuild() calls showDocuments() or showLines(),
 * depending on whether the material box is empty, and turns a thrown Error into an error box.
 * Commands are later found by their button's object name, so kCommands is the one table tying a
 * Command to its button, caption and key. showEvent sets the calendars first and then calls
 * opened().
 */
#include "queries/locmd.h"

#include "data/clock.h"
#include "data/error.h"
#include "data/format.h"
#include "kit/datebox.h"
#include "kit/dropdown.h"
#include "kit/form.h"
#include "kit/grid.h"
#include "kit/keys.h"
#include "kit/messages.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace mz::queries {

namespace {

// One row of the command table. The object name is also what button() searches for, so each entry
// needs a distinct name.
struct CommandSpec {
    TLocMdForm::Command command;
    const char *objectName;
    const char *caption;
    Qt::Key key;
};

const CommandSpec kCommands[] = {
    {TLocMdForm::Command::OwedList, "Lqkbtn", "欠款查询F2", Qt::Key_F2},
    {TLocMdForm::Command::Repay, "lhkbtn", "还款操作F3", Qt::Key_F3},
    {TLocMdForm::Command::Delete, "delbtn", "F4", Qt::Key_F4},
    {TLocMdForm::Command::Print, "xsprn", "F5", Qt::Key_F5},
    {TLocMdForm::Command::PrintOwed, "qkbtn", "打印欠款单F6", Qt::Key_F6},
    {TLocMdForm::Command::Close, "escbtn", "关闭 Esc", Qt::Key_Escape},
};

// Searches the six entries in order; a command missing from the table falls back to the first
// entry, the OwedList button.
const CommandSpec &specOf(TLocMdForm::Command command)
{
    for (const CommandSpec &s : kCommands)
        if (s.command == command)
            return s;
    return kCommands[0];
}

// A box without a valid date gives its trimmed text, so an empty box gives an empty string, which
// datesInOrder() treats as no date.
QString dateForQuery(const DateBox *box)
{
    const QDate d = box->date();
    return d.isValid() ? fmt::dateText(d) : box->text().trimmed();
}

} // namespace

TLocMdForm::TLocMdForm(const QString &objectName, const QString &caption, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);

    m_outer = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    dedit = form::labelled(row, QStringLiteral("dedit"), QStringLiteral("智能查找："), new QLineEdit, 2);
    // Made by hand rather than through form::labelled, but named as the box name plus "Label", so
    // setBoxVisible(skf, true) finds and shows it along with the box; it starts hidden.
    auto *skfLabel = new QLabel(QStringLiteral("客户："));
    skfLabel->setObjectName(QStringLiteral("skfLabel"));
    skfLabel->hide();
    row->addWidget(skfLabel);
    skf = form::add(row, QStringLiteral("skf"), new DropDown);
    sedit = form::labelled(row, QStringLiteral("sedit"), QStringLiteral("商品："), new QLineEdit, 1);
    Fd = form::labelled(row, QStringLiteral("Fd"), QStringLiteral("从："), new DateBox);
    Fd->pickerAction()->setObjectName(QStringLiteral("sfd"));
    Td = form::labelled(row, QStringLiteral("Td"), QStringLiteral("到："), new DateBox);
    Td->pickerAction()->setObjectName(QStringLiteral("std"));
    m_conditions = new QHBoxLayout;
    m_conditions->setSpacing(6);
    row->addLayout(m_conditions);
    row->addStretch();
    m_outer->addLayout(row);

    hint = new QLabel;
    hint->setObjectName(QStringLiteral("hint"));
    m_outer->addWidget(hint);

    m_grids = new QSplitter(Qt::Vertical);
    m_grids->setObjectName(QStringLiteral("grids"));
    LmGrid = new Grid;
    LmGrid->setObjectName(QStringLiteral("LmGrid"));
    LdGrid = new Grid;
    LdGrid->setObjectName(QStringLiteral("LdGrid"));
    m_grids->addWidget(LmGrid);
    m_grids->addWidget(LdGrid);
    // Extra height is shared 3:2 between the document grid and the line grid.
    m_grids->setStretchFactor(0, 3);
    m_grids->setStretchFactor(1, 2);
    m_outer->addWidget(m_grids, 1);

    QList<form::Button> buttons;
    for (const CommandSpec &s : kCommands) {
        // Object names are ASCII and read as Latin-1; captions hold non-ASCII text and are read as
        // UTF-8.
        form::Button b{QString::fromLatin1(s.objectName), QString::fromUtf8(s.caption),
                       QKeySequence(s.key), {}};
        switch (s.command) {
        case Command::OwedList: b.run = [this] { owedList(); }; break;
        case Command::Repay: b.run = [this] { repay(); }; break;
        case Command::Delete: b.run = [this] { deleteDocument(); }; break;
        case Command::Print: b.run = [this] { printList(); }; break;
        case Command::PrintOwed: b.run = [this] { printOwed(); }; break;
        case Command::Close: b.run = [this] { closeScreen(); }; break;
        }
        buttons << b;
    }
    m_outer->addLayout(form::buttonRow(this, buttons, Qt::AlignRight));

    // Picking from the drop-down writes the document box, whose textChanged then runs
    // documentBoxChanged and so rebuilds the lists.
    connect(skf, &DropDown::picked, dedit, &QLineEdit::setText);
    connect(dedit, &QLineEdit::textChanged, this, &TLocMdForm::documentBoxChanged);
    connect(sedit, &QLineEdit::textChanged, this, &TLocMdForm::materialBoxChanged);
    connect(Fd, &QLineEdit::textChanged, this, &TLocMdForm::dateBoxChanged);
    connect(Td, &QLineEdit::textChanged, this, &TLocMdForm::dateBoxChanged);
    resize(1000, 640);
}

QPushButton *TLocMdForm::button(Command command) const
{
    // Searched by object name among the dialog's children on every call; nothing is cached.
    return findChild<QPushButton *>(QString::fromLatin1(specOf(command).objectName));
}

QAction *TLocMdForm::action(Command command) const
{
    QPushButton *b = button(command);
    return b ? commandOf(b) : nullptr;
}

void TLocMdForm::setCommand(Command command, const QString &caption, const QKeySequence &key,
                            bool visible)
{
    // Without an action behind the button, only its visibility changes.
    if (QAction *a = action(command)) {
        a->setText(caption);
        // An empty sequence clears every shortcut rather than binding an empty key.
        a->setShortcuts(key.isEmpty() ? QList<QKeySequence>{} : QList<QKeySequence>{key});
    }
    setCommandVisible(command, visible);
}

void TLocMdForm::setCommandVisible(Command command, bool visible)
{
    if (QPushButton *b = button(command))
        b->setVisible(visible);
}

void TLocMdForm::dropCommand(Command command)
{
    // Hiding alone would leave the key working; the disabled action no longer fires on its
    // shortcut.
    setCommandVisible(command, false);
    if (QAction *a = action(command))
        a->setEnabled(false);
}

void TLocMdForm::setBoxVisible(QWidget *box, bool visible)
{
    box->setVisible(visible);
    // The label is found by the rule "<box name>Label", e.g. "skf" gives "skfLabel"; a box without
    // such a label is shown or hidden alone.
    if (auto *label = findChild<QLabel *>(box->objectName() + QStringLiteral("Label")))
        label->setVisible(visible);
}

void TLocMdForm::setHints(const QStringList &hints)
{
    // Only the first call builds the bar; later calls leave the hints it was built with.
    if (!m_status) {
        m_status = form::hintBar(hints);
        m_status->setObjectName(QStringLiteral("StatusBar1"));
        m_outer->addWidget(m_status);
    }
}

QString TLocMdForm::fromDate() const { return dateForQuery(Fd); }
QString TLocMdForm::toDate() const { return dateForQuery(Td); }

bool TLocMdForm::hasDateRange() const
{
    // Any text counts, not only a valid date, so a half-typed date still makes the range apply.
    return !Fd->text().trimmed().isEmpty() && !Td->text().trimmed().isEmpty();
}

bool TLocMdForm::datesInOrder()
{
    const QString from = fromDate();
    const QString to = toDate();
    // A plain string comparison, which orders yyyy-MM-dd texts by date because every field has a
    // fixed width: "-03-05" sorts before "-03-10". An empty start passes whatever the end holds.
    if (!from.isEmpty() && (to.isEmpty() || from > to)) {
        msg::info(QStringLiteral("结束日期不能小于开始日期"), this);
        Td->setFocus();
        return false;
    }
    return true;
}

void TLocMdForm::rebuild()
{
    try {
        // Any text in the material box, blanks included, selects line-search mode.
        if (sedit->text().isEmpty())
            showDocuments();
        else
            showLines();
    } catch (const Error &e) {
        // Only Error is caught here; anything else a builder throws leaves this method.
        msg::error(e.message(), this);
    }
}

void TLocMdForm::documentBoxChanged()
{
    // An emptied document box while a material is searched keeps the line
    // search as it is.
    if (dedit->text().isEmpty() && !sedit->text().isEmpty())
        return;
    rebuild();
}

void TLocMdForm::materialBoxChanged() { rebuild(); }

void TLocMdForm::dateBoxChanged()
{
    // A single filled box does not rebuild, so typing the first date waits for the second.
    if (hasDateRange())
        rebuild();
}

void TLocMdForm::closeScreen()
{
    const QString question = closeQuestion();
    // reject() closes the dialog with the Rejected result.
    if (question.isEmpty() || msg::ask(question, this))
        reject();
}

void TLocMdForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as the window system restoring a minimized dialog, skip the setup,
    // so the calendars and opened() run only when the program itself shows the dialog.
    if (event->spontaneous())
        return;
    const QDate today = Clock::today();
    // Only the calendars' starting dates are set; the boxes stay empty, so no range applies until
    // the operator fills both.
    Fd->setPickerDate(today.addDays(-30));
    Td->setPickerDate(today);
    try {
        // Errors from the descendant's first load are shown in a box rather than thrown out of the
        // show event.
        opened();
    } catch (const Error &e) {
        msg::error(e.message(), this);
    }
}

} // namespace mz::queries
