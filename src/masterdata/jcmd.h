#pragma once

#include "kit/form.h"
#include "masterdata/catalog.h"
#include "masterdata/records.h"
#include "sheets/import.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

class QLineEdit;
class QTabWidget;
class QVBoxLayout;
class QWidget;

namespace mz {
class Grid;
}

namespace mz::masterdata {

class RecordList;

// The widgets' names, so a descendant with its own names (materials:
// sppct, spll, spmx, spzlgrid, syedit) keeps the base's behaviour.
struct JcMdNames {
    QString pages = QStringLiteral("jcpc");
    QString browse = QStringLiteral("llpg");
    QString detail = QStringLiteral("mxpg");
    QString grid = QStringLiteral("JcGrid");
    QString search = QStringLiteral("qkedit");
    QString searchLabel = QStringLiteral("快速查找：");
    QString toolbar = QStringLiteral("jcbar");
};

// The base of the master-data screens: a list of one table with a browse
// tab (optional quick search and the read-only grid) and a detail tab (one
// box per column), and the commands add, edit, delete, save, export and
// close. A descendant gives the description of its table and, where it
// needs to, other commands or names; it does not rebuild the layout.
//
// A row being added or edited is written by save, or silently when the
// cursor moves to another row; the list shows what is typed as it is
// typed. A new row into which nothing was typed is dropped, never written.
// A value that does not fit its column is refused with a message and the
// row stays in edit mode. A written row that the quick search would hide
// clears the search. Closing writes nothing and discards nothing: the
// screen is kept, and the row stays in edit mode until it is saved, moved
// off or deleted.
class TJcMdForm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Browse, Adding, Editing };

    using Names = JcMdNames;

    const Screen &description() const { return m_screen; }
    Mode mode() const { return m_mode; }
    RecordList *list() const { return m_list; }
    int currentRow() const;

    // The commands, callable by descendants and by the shell.
    void add();
    void edit();
    void remove();
    bool save();   // with the saved message; false when nothing was written
    void exportList();
    void importList();
    void search(); // the quick search with the box's text

protected:
    TJcMdForm(const Screen &screen, QWidget *parent, Names names = {});

    // Builds the screen; a descendant's constructor calls it once, after
    // setting up what the virtual functions below need.
    void build();

    // The command row; the base gives 增加 F2 ... 关闭 Esc (and 导入Excel
    // where the screen imports). Descendants add theirs with command().
    virtual QList<form::Button> commands();
    form::Button command(const QString &objectName, const QString &caption,
                         const QKeySequence &key, void (TJcMdForm::*run)());
    sheets::ImportKind importKind() const;
    // Where the search box sits: inside the browse tab (the default) or
    // above the tabs (materials, with a hint beside it).
    virtual bool searchAboveTabs() const { return false; }
    virtual QString searchHint() const { return {}; }
    // The detail tab's boxes laid out in this many columns.
    virtual int detailColumns() const { return 1; }
    // Extra widgets under the detail boxes (the material record buttons).
    virtual void addToDetail(QVBoxLayout *) {}
    // Extra widgets under the grid (the material footer).
    virtual void addUnderGrid(QVBoxLayout *) {}
    // The list changed (loaded, written, moved): footers follow.
    virtual void listChanged() {}
    // Sum the list keeps for the footer.
    virtual QStringList sumFields() const { return {}; }
    virtual int decimalsOf(const QString &) const { return -1; }
    // Columns a new row gets besides what was typed (member cards: the
    // shop's spending per point).
    virtual records::Values valuesForNewRow() const { return {}; }

    void showEvent(QShowEvent *event) override;

    QLineEdit *box(const QString &column) const { return m_boxes.value(column); }
    Grid *grid() const { return m_grid; }
    // Text under a column in the grid's footer; none by default.
    virtual QString footerText(const QString &) const { return {}; }
    // Declares the grid's columns again (after the footer changed).
    void applyGridColumns();
    QTabWidget *pages() const { return m_pages; }
    QLineEdit *searchBox() const { return m_search; }
    void showDetail();
    // Moves the cursor; a row being edited is written first. False when
    // that write was refused (the cursor stays).
    bool moveTo(int row);

private:
    enum class Posted { Written, Dropped, Refused };

    void openList();
    void loadList(bool withSearch);
    void showRow(int row);
    void clearBoxes();
    void startEditing();
    // Writes the row being added or edited and gives its id; Refused
    // (after a message) when a value was refused or the database failed,
    // Dropped when the row was new and nothing was typed into it.
    Posted post(qint64 *written);
    bool nothingTyped() const;
    void dropNewRow();
    // What was typed into a box, shown in the list's row at once.
    void showTyped(const QString &column, const QString &text);
    // Reads the list again and puts the cursor on `select`; a `written` row
    // the quick search would hide clears the search.
    void afterWrite(qint64 select, qint64 written = 0);
    void currentChanged(int row, int previous);
    void selectRow(int row);
    void focusFirstBox();

    const Screen &m_screen;
    Names m_names;
    RecordList *m_list = nullptr;
    QTabWidget *m_pages = nullptr;
    Grid *m_grid = nullptr;
    QLineEdit *m_search = nullptr;
    QHash<QString, QLineEdit *> m_boxes;
    Mode m_mode = Mode::Browse;
    qint64 m_editId = 0; // the row being edited (0 while adding)
    bool m_opened = false;
    // What each box showed of the row, so that saving an edited row writes
    // only what was typed: a column left alone keeps whatever another
    // workstation wrote meanwhile (a posting's stock, a gift's points).
    QHash<QString, QString> m_shown;
    bool m_filling = false; // boxes being filled by the program, not typed
    bool m_moving = false;
};

} // namespace mz::masterdata
