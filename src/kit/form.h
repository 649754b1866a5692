#pragma once

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QPushButton;
class QStatusBar;

// Small helpers so that a screen's layout reads as a short list of its
// controls: each control gets its name as objectName in the same call.
namespace mz::form {

namespace detail {
QLabel *label(const QString &text, const QString &boxName, QWidget *box);
template <typename Box>
Box *named(Box *box, const QString &objectName)
{
    box->setObjectName(objectName);
    return box;
}
} // namespace detail

// A label and its box, side by side in a row. The label is named
// objectName + "Label" and has the box as its buddy (its & letter focuses
// the box). Pass a ready box to use one that needs constructor arguments.
template <typename Box = QLineEdit>
Box *labelled(QBoxLayout *row, const QString &objectName, const QString &label,
              Box *box = nullptr, int stretch = 0)
{
    box = detail::named(box ? box : new Box, objectName);
    row->addWidget(detail::label(label, objectName, box));
    row->addWidget(box, stretch);
    return box;
}

// The same in a form layout: label column and box column.
template <typename Box = QLineEdit>
Box *labelled(QFormLayout *form, const QString &objectName, const QString &label,
              Box *box = nullptr)
{
    box = detail::named(box ? box : new Box, objectName);
    form->addRow(detail::label(label, objectName, box), box);
    return box;
}

// The same in a grid: the label at (row, column), the box to its right,
// spanning `span` columns.
template <typename Box = QLineEdit>
Box *labelled(QGridLayout *grid, int row, int column, const QString &objectName,
              const QString &label, Box *box = nullptr, int span = 1)
{
    box = detail::named(box ? box : new Box, objectName);
    grid->addWidget(detail::label(label, objectName, box), row, column);
    grid->addWidget(box, row, column + 1, 1, span);
    return box;
}

// A box without a label.
template <typename Box = QLineEdit>
Box *add(QBoxLayout *row, const QString &objectName, Box *box = nullptr, int stretch = 0)
{
    box = detail::named(box ? box : new Box, objectName);
    row->addWidget(box, stretch);
    return box;
}

// Limits a text box to the width of the column it edits; a full box says
// so beside it (see noteWhenFull).
QLineEdit *limitTo(QLineEdit *box, const QString &table, const QString &column);

// A box that shows but never takes what is typed: it looks like the window
// behind it, so nobody tries to type there, and the focus passes it by.
QLineEdit *showOnly(QLineEdit *box);

// One button of a row: its command is bound to `key` on the screen
// (mz::addCommand), so the key works even when the button is hidden.
struct Button {
    QString objectName;
    QString caption; // shown exactly: "删除 F4", "关闭 &X"
    QKeySequence key;
    std::function<void()> run;
    bool visible = true;
};

// A row of command buttons (left to right, then a stretch; or after a
// stretch with Qt::AlignRight). Find a button later by its objectName and
// its command with mz::commandOf.
QHBoxLayout *buttonRow(QWidget *screen, const QList<Button> &buttons,
                       Qt::Alignment align = Qt::AlignLeft);

// A status bar of hints ("提示：", then the hint), kept off the window's
// edges; the last text takes the room left. Pass a window's own status bar
// to set it up, or none for a new one.
QStatusBar *hintBar(const QStringList &texts, QStatusBar *bar = nullptr);

} // namespace mz::form
