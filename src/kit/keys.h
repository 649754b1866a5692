#pragma once

#include <QAction>
#include <QKeySequence>
#include <QObject>
#include <QString>

#include <utility>

class QPushButton;
class QTableView;
class QWidget;

namespace mz {

// How buttons name their key: "F4", "PgDn", "PgUp", "Esc", "Enter", "Home".
QString keyText(const QKeySequence &key);

// "删除" and F4 give "删除 F4".
QString withKey(const QString &caption, const QKeySequence &key);

// A command of a screen: a QAction with the caption as its text, bound to
// the key on the screen itself, so the key works whether or not a button
// shows the command (a hidden button, or none). A disabled command ignores
// its key. Return also binds the keypad's Enter.
QAction *addCommand(QWidget *screen, const QString &caption, const QKeySequence &key);

template <typename Run>
QAction *addCommand(QWidget *screen, const QString &caption, const QKeySequence &key, Run &&run)
{
    QAction *command = addCommand(screen, caption, key);
    QObject::connect(command, &QAction::triggered, screen, std::forward<Run>(run));
    return command;
}

// A push button that shows the command's caption exactly as given ("删除 F4",
// "关闭 &X"), runs the command when clicked and follows its enabled state.
// It never becomes a dialog's default button. Its visibility is its own:
// hiding it leaves the key working.
QPushButton *commandButton(QAction *command, const QString &objectName, QWidget *parent = nullptr);

// The command a button made by commandButton runs.
QAction *commandOf(const QPushButton *button);

// Makes `screen` follow the program's key rules (done automatically for
// every dialog class of the program once the filter is installed):
// - Enter in a box moves the focus to the next box (as Tab does); in a
//   table, to the next column (then the next row); on a focused button it
//   presses that button. Enter never reaches the dialog, so it never
//   presses a default button or closes the dialog by accident; push
//   buttons are made non-default when the screen shows.
// - The screen sees its command keys before its controls, so a box that
//   would use Home or PgDn for itself does not swallow the command. Esc
//   in a table's open cell stays with the cell: it takes back what was
//   typed there.
void prepareScreen(QWidget *screen);

// Installs the application-wide key filter (idempotent). With it, every
// QDialog subclass of the program (a class with Q_OBJECT whose name is not
// Qt's) is prepared without being told.
void installScreenKeys();

// Moves a table's current cell to the next visible column, or to the
// first of the next row (fetching more rows when needed); commits an open
// editor on the way. What Enter does in a table.
void moveToNextColumn(QTableView *table);

// Enter in the last column of `table` goes back to the first column of the
// same row instead of on to the next row (a grid whose lines are added by
// a command, not by walking off the end).
void enterStaysInRow(QTableView *table);

// F2 on a cell of `table` that can be edited opens it, rather than running
// the screen's F2 command (for a screen whose F2 does nothing).
void f2OpensCells(QTableView *table);

// Lets `box` handle Enter itself (e.g. a box whose Enter runs a search).
void keepEnter(QWidget *box);

// Enter in `from` moves the focus to `to` instead of the next box: the
// last box of a form goes back to its first, so Enter never wanders onto a
// command button and presses it.
void enterMovesTo(QWidget *from, QWidget *to);

} // namespace mz
