#pragma once

#include <QDialog>
#include <QKeySequence>
#include <QString>
#include <QStringList>

class QAction;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QVBoxLayout;

namespace mz {
class DateBox;
class DropDown;
class Grid;
} // namespace mz

namespace mz::queries {

// The base of the record queries and the query-like screens (receipts and
// commissions, expenses): the conditions (a document box `dedit` with its
// picker `skf`, a material box `sedit`, the date range `Fd`/`Td` with
// their calendars `sfd`/`std`), a hint under them, the document grid
// `LmGrid` over the line grid `LdGrid`, and the command row F2 to F6 and
// Esc. A descendant sets captions, hides what it does not use, adds its
// own conditions in conditionRow() and fills the lists; it does not
// rebuild what the base owns.
//
// The lists follow the boxes: an empty material box means document mode
// (showDocuments), a filled one line-search mode (showLines). A change of
// the material box rebuilds; a change of the document box rebuilds unless
// it became empty while the material box is not; a change of a date box
// rebuilds only while both date boxes hold text. Showing the screen sets
// the calendars to 30 days ago and today without writing into the boxes,
// then calls opened().
class TLocMdForm : public QDialog {
    Q_OBJECT

public:
    enum class Command { OwedList, Repay, Delete, Print, PrintOwed, Close };

    QPushButton *button(Command command) const;
    QAction *action(Command command) const;

    // The date texts as the statements compare them: a box holding a date
    // gives it as "yyyy-MM-dd" (2026-3-5 compares as 2026-03-05); anything
    // else as typed.
    QString fromDate() const;
    QString toDate() const;
    // True when both date boxes hold text: the range applies.
    bool hasDateRange() const;

protected:
    TLocMdForm(const QString &objectName, const QString &caption, QWidget *parent = nullptr);

    // Caption, key and visibility of a command's button. The key keeps
    // working while the button is hidden; an empty key binds none.
    void setCommand(Command command, const QString &caption, const QKeySequence &key,
                    bool visible = true);
    void setCommandVisible(Command command, bool visible);
    // A command the screen does not have: no button, and its key does
    // nothing.
    void dropCommand(Command command);

    // The list builders; the base builds nothing.
    virtual void showDocuments() {}
    virtual void showLines() {}
    // After the calendars were set on showing.
    virtual void opened() {}

    // The commands; the base's do nothing but closing.
    virtual void owedList() {}
    virtual void repay() {}
    virtual void deleteDocument() {}
    virtual void printList() {}
    virtual void printOwed() {}
    // Asked before closing; empty closes at once.
    virtual QString closeQuestion() const { return {}; }

    // The check of the print and owed-list commands: a start date later
    // than the end date, or a start date without an end date, says
    // "结束日期不能小于开始日期", puts the focus on the end date and
    // returns false.
    bool datesInOrder();

    // Runs a list builder, showing a database failure in an error box.
    void rebuild();

    // The descendant's conditions go here, after the base's boxes.
    QHBoxLayout *conditionRow() const { return m_conditions; }
    // The status bar under the buttons, with the given hints.
    void setHints(const QStringList &hints);
    // Shows or hides a base box together with its label.
    void setBoxVisible(QWidget *box, bool visible);

    void showEvent(QShowEvent *event) override;

    QLineEdit *dedit = nullptr;
    DropDown *skf = nullptr;
    QLineEdit *sedit = nullptr;
    DateBox *Fd = nullptr;
    DateBox *Td = nullptr;
    QLabel *hint = nullptr;
    Grid *LmGrid = nullptr;
    Grid *LdGrid = nullptr;

private:
    void documentBoxChanged();
    void materialBoxChanged();
    void dateBoxChanged();
    void closeScreen();

    QHBoxLayout *m_conditions = nullptr;
    QSplitter *m_grids = nullptr;
    QStatusBar *m_status = nullptr;
    QVBoxLayout *m_outer = nullptr;
};

} // namespace mz::queries
