/*
 * Carries the program's key rules through one application-wide event filter. The small setters at
 * the end mark widgets and actions with dynamic properties: prepared, keep Enter, Enter target,
 * stay in row, F2 edits and command. ScreenKeys reads those marks on every ShortcutOverride and
 * KeyPress in a prepared window. Commands are QActions added to the screen itself, so their keys
 * run through Qt's shortcut system; the filter only decides whether the focused box may claim a
 * key first. Enter becomes focus movement: to a chosen widget, to the next table column, a button
 * click, or a synthetic Tab.
 */
#include "kit/keys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>

namespace mz {

namespace {

// Property names. kCommand holds a bool on an action that marks it as a screen command, but on a
// push button made by commandButton it holds the action itself as a QObject pointer.
const char *const kPrepared = "mzScreenKeys";
const char *const kKeepEnter = "mzKeepEnter";
const char *const kEnterTo = "mzEnterTo";
const char *const kCommand = "mzCommand";
const char *const kStayInRow = "mzStayInRow";
const char *const kF2Edits = "mzF2Edits";

bool isEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// Our own dialogs follow the rules without being told; Qt's own dialogs
// (message boxes, file dialogs) keep their usual Enter.
bool isPrepared(const QWidget *window)
{
    // Without a window nothing is prepared.
    if (!window)
        return false;
    // An explicit prepareScreen mark wins; otherwise only a QDialog can qualify.
    if (window->property(kPrepared).toBool())
        return true;
    if (!qobject_cast<const QDialog *>(window))
        return false;
    // A dialog counts as the program's own when its most-derived meta-object class name does not
    // start with 'Q'. A subclass without Q_OBJECT reports its Qt base's name and is not prepared.
    return window->metaObject()->className()[0] != 'Q';
}

// Drops the keypad flag so the pressed key compares equal to the plain binding of an action, e.g.
// keypad Enter against the Qt::Key_Enter shortcut that addCommand adds.
QKeySequence pressed(const QKeyEvent *event)
{
    return QKeySequence(QKeyCombination(event->modifiers() & ~Qt::KeypadModifier,
                                        Qt::Key(event->key())));
}

// Only enabled actions marked as commands count; any other shortcut on the window leaves the key
// to the focused box.
bool isCommandKey(const QWidget *window, const QKeyEvent *event)
{
    const QKeySequence key = pressed(event);
    const auto actions = window->actions();
    for (const QAction *action : actions) {
        if (!action->isEnabled() || !action->property(kCommand).toBool())
            continue;
        for (const QKeySequence &bound : action->shortcuts())
            if (bound == key)
                return true;
    }
    return false;
}

QTableView *tableOf(QWidget *widget)
{
    // Walks up to, but not past, the window. A cell editor sits inside the table's viewport, so
    // its table is found too.
    for (QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (auto *table = qobject_cast<QTableView *>(w))
            return table;
    return nullptr;
}

// A cell's editor: a box that an item view opened on its viewport.
bool isCellEditor(const QWidget *widget)
{
    // The widget or any ancestor below the window qualifies when its parent is a viewport whose
    // own parent is the item view owning that viewport; this also covers inner children of a
    // compound editor.
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        if (auto *view = qobject_cast<const QAbstractItemView *>(parent ? parent->parentWidget() : nullptr);
            view && parent == view->viewport())
            return true;
    }
    return false;
}

// A table whose current cell F2 opens for typing.
bool isEditableCell(QWidget *widget)
{
    // All must hold: the table opted in through f2OpensCells, its edit triggers include
    // EditKeyPressed, and the current index is valid and editable.
    auto *view = qobject_cast<QAbstractItemView *>(widget);
    if (!view || !view->property(kF2Edits).toBool() || !(view->editTriggers() & QAbstractItemView::EditKeyPressed))
        return false;
    const QModelIndex current = view->currentIndex();
    return current.isValid() && (current.flags() & Qt::ItemIsEditable);
}

} // namespace

// Scans visual columns after the current one, so moved sections are walked in screen order, and
// stops at the first visible column. At most columns+1 steps run, enough to wrap once. Example: 4
// columns, visual 3 hidden, current cell at visual 2 of row 5: step 0 reaches visual 3 (hidden),
// step 1 passes the end and lands on row 6, visual 0.
void moveToNextColumn(QTableView *table)
{
    QAbstractItemModel *model = table->model();
    if (!model)
        return;
    const QModelIndex current = table->currentIndex();
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    if (rows == 0 || columns == 0)
        return;
    // With no current cell the scan starts before visual 0 of row 0, so the first visible column
    // of the first row is chosen.
    int row = current.isValid() ? current.row() : 0;
    int visual = current.isValid() ? table->horizontalHeader()->visualIndex(current.column()) : -1;
    const bool stayInRow = table->property(kStayInRow).toBool();
    for (int step = 0; step <= columns; ++step) {
        ++visual;
        // In stay-in-row mode the end wraps to the same row's first column; with every column
        // hidden the loop ends without moving.
        if (visual >= columns && stayInRow) {
            visual = 0;
        } else if (visual >= columns) {
            // On the last loaded row one lazy fetch is tried; if it adds no row the current cell
            // stays where it is.
            if (row + 1 >= rows) {
                if (model->canFetchMore({}))
                    model->fetchMore({});
                if (row + 1 >= model->rowCount())
                    return;
            }
            ++row;
            visual = 0;
        }
        // The header maps the visual position back to the model's column for the index.
        const int column = table->horizontalHeader()->logicalIndex(visual);
        if (!table->isColumnHidden(column)) {
            const QModelIndex next = model->index(row, column);
            // Moving the current cell commits an open editor.
            table->setCurrentIndex(next);
            table->scrollTo(next);
            // Focus goes back to the table itself, which may not hold it when Enter came from a
            // cell editor.
            table->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

namespace {

class ScreenKeys final : public QObject {
public:
    using QObject::QObject;

protected:
    // Only key events and Show matter. Show of a prepared window strips default status from its
    // push buttons; every other event passes through.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
            break;
        case QEvent::Show:
            if (auto *w = qobject_cast<QWidget *>(watched); w && w->isWindow() && isPrepared(w))
                noDefaultButtons(w);
            return false;
        default:
            return false;
        }
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        QWidget *window = widget->window();
        if (!isPrepared(window))
            return false;
        auto *key = static_cast<QKeyEvent *>(event);

        if (event->type() == QEvent::ShortcutOverride) {
            // A menu bar being worked with the keyboard takes its own keys
            // (Esc leaves it): they are not the screen's commands.
            if (qobject_cast<QMenuBar *>(widget))
                return false;
            // Esc in a cell being edited takes back what was typed there;
            // it does not close the screen.
            if (key->key() == Qt::Key_Escape && isCellEditor(widget))
                return false;
            // F2 on a cell that can be edited opens it, in a table whose
            // screen leaves F2 to it.
            if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier && isEditableCell(widget)) {
                key->accept(); // the table's, not a shortcut's
                return true;
            }
            // Key preview: a command key is not the box's to take. Eating
            // the override (without accepting it) lets the shortcut run.
            return isCommandKey(window, key);
        }

        // From here only a KeyPress of Return or Enter with no modifier besides the keypad flag is
        // handled; Shift+Enter and the like reach the widget as usual.
        if (!isEnter(key->key()) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (widget == window)
            return true; // left over by a box: never the default button
        // A box marked by keepEnter receives Enter itself.
        if (widget->property(kKeepEnter).toBool())
            return false;
        // The enterMovesTo target is used only while visible and enabled; otherwise the usual
        // rules below apply. A line edit target gets its text selected so typing replaces it.
        if (auto *to = qobject_cast<QWidget *>(widget->property(kEnterTo).value<QObject *>());
            to && to->isVisible() && to->isEnabled()) {
            to->setFocus(Qt::TabFocusReason);
            if (auto *edit = qobject_cast<QLineEdit *>(to))
                edit->selectAll();
            return true;
        }
        if (qobject_cast<QTextEdit *>(widget) || qobject_cast<QPlainTextEdit *>(widget)
            || qobject_cast<QTextEdit *>(widget->parentWidget())
            || qobject_cast<QPlainTextEdit *>(widget->parentWidget()))
            return false; // a new line in a text of several lines
        // Any widget in a table, whether the table itself or an open cell editor, moves on to the
        // next column unless the table keeps Enter.
        if (QTableView *table = tableOf(widget)) {
            if (table->property(kKeepEnter).toBool())
                return false;
            moveToNextColumn(table);
            return true;
        }
        // Item views other than tables keep Enter for themselves.
        if (qobject_cast<QAbstractItemView *>(widget) || tableOf(widget))
            return false;
        // Only a push button is clicked; check boxes and radio buttons fall through to the Tab
        // step.
        if (auto *button = qobject_cast<QAbstractButton *>(widget);
            button && qobject_cast<QPushButton *>(button)) {
            button->click();
            return true;
        }
        // Tab's own path, so focus proxies and the tab order are honoured.
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        // Sent synchronously; the synthetic Tab event is consumed before the filter returns.
        QCoreApplication::sendEvent(widget, &tab);
        return true;
    }

private:
    // Changes only the buttons present when the window is shown.
    static void noDefaultButtons(QWidget *window)
    {
        const auto buttons = window->findChildren<QPushButton *>();
        for (QPushButton *button : buttons) {
            button->setAutoDefault(false);
            button->setDefault(false);
        }
    }
};

// A QPointer reads null once the filter is destroyed along with the application, so
// installScreenKeys would create a new one.
QPointer<ScreenKeys> g_filter;

} // namespace

// Qt's portable names, with two renamed for buttons: PgDown becomes PgDn and Return becomes Enter.
// Any other text, including a sequence of several keys, is returned as Qt writes it.
QString keyText(const QKeySequence &key)
{
    QString text = key.toString(QKeySequence::PortableText);
    if (text == QLatin1String("PgDown"))
        return QStringLiteral("PgDn");
    if (text == QLatin1String("Return"))
        return QStringLiteral("Enter");
    return text;
}

QString withKey(const QString &caption, const QKeySequence &key)
{
    return caption + QLatin1Char(' ') + keyText(key);
}

// WindowShortcut lets the key fire anywhere in the screen's window. Each call installs the filter,
// but the filter still acts only on prepared windows.
QAction *addCommand(QWidget *screen, const QString &caption, const QKeySequence &key)
{
    auto *command = new QAction(caption, screen);
    QList<QKeySequence> keys{key};
    // Only a Return binding gets the keypad Enter as a second shortcut.
    if (key == QKeySequence(Qt::Key_Return))
        keys.append(QKeySequence(Qt::Key_Enter));
    command->setShortcuts(keys);
    command->setShortcutContext(Qt::WindowShortcut);
    command->setProperty(kCommand, true);
    screen->addAction(command);
    installScreenKeys();
    return command;
}

// The button stores its action for commandOf. The clicked connection uses the action as context,
// so it drops when the action goes; every change of the action copies its enabled state and text
// onto the button.
QPushButton *commandButton(QAction *command, const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(command->text(), parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setEnabled(command->isEnabled());
    button->setProperty(kCommand, QVariant::fromValue(static_cast<QObject *>(command)));
    QObject::connect(button, &QPushButton::clicked, command, [command] { command->trigger(); });
    QObject::connect(command, &QAction::changed, button, [button, command] {
        button->setEnabled(command->isEnabled());
        button->setText(command->text());
    });
    return button;
}

QAction *commandOf(const QPushButton *button)
{
    // Null for a button not made by commandButton, since its property then holds no QObject.
    return qobject_cast<QAction *>(button->property(kCommand).value<QObject *>());
}

void installScreenKeys()
{
    // Does nothing without a QApplication or when a filter already exists; the filter is a child
    // of the application.
    if (g_filter || !qApp)
        return;
    g_filter = new ScreenKeys(qApp);
    qApp->installEventFilter(g_filter);
}

void prepareScreen(QWidget *screen)
{
    screen->setProperty(kPrepared, true);
    installScreenKeys();
}

void keepEnter(QWidget *box) { box->setProperty(kKeepEnter, true); }

void enterStaysInRow(QTableView *table) { table->setProperty(kStayInRow, true); }

void f2OpensCells(QTableView *table) { table->setProperty(kF2Edits, true); }

// Stored as a QObject pointer that the filter reads back and casts to a widget.
void enterMovesTo(QWidget *from, QWidget *to)
{
    from->setProperty(kEnterTo, QVariant::fromValue(static_cast<QObject *>(to)));
}

} // namespace mz
