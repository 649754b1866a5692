#pragma once

#include "documents/kinds.h"
#include "documents/posting.h"
#include "printing/reportprint.h"

#include <QDialog>

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace mz {
class DateBox;
class DropDown;
class Grid;
class QueryModel;
} // namespace mz

namespace mz::documents {

class TSeleSpForm;

// The base of the six material document screens: a header (number,
// operator, date, warehouse with its list F7, partner with its list F8), a
// line strip (material, quantity, price), the grid of the lines entered
// with their sums, and the commands 删除 F4, 预览打印 F5, the kind's posting
// (PgDn) and 退出 Esc, with F10 for the material picker. A descendant names
// its kind and changes what differs; it does not rebuild the layout.
//
// The lines are rows of the kind's working table owned by this
// workstation; what another copy of the program enters is never seen
// here. Posting stores them as one document in one transaction.
class Tmdform : public QDialog {
    Q_OBJECT
public:
    const KindInfo &kind() const { return *m_kind; }

    // The commands, for descendants and tests.
    void lookUpMaterial();  // leaving sp
    void completeLine();    // leaving jg
    void pickMaterial();    // F10
    void deleteLine();      // F4
    void printPreview();    // F5
    // The kind's print of the lines entered, with the header's texts.
    report::ReportPrint documentPrint() const;
    void postDocument();    // PgDn
    void askToClose();      // Esc

    // The picker this screen opens (one for the program).
    static TSeleSpForm *picker(QWidget *parent);

protected:
    Tmdform(Kind kind, QWidget *parent);

    // Builds the screen; a descendant's constructor calls it once.
    void build();

    // Places extra controls: beside the header and lines (the production
    // issue's work-order panel), or under the header grid.
    virtual void addBeside(QHBoxLayout *) {}
    virtual void addToHeader(QGridLayout *) {}

    // What opening the screen does (each time it is shown).
    virtual void opening();
    // Opens the list beside the partner box (F8) for this kind.
    virtual void openPartnerList();
    // The user picked `key` in the partner list.
    virtual void partnerPicked(const QString &key);
    // F7 and F8.
    virtual void warehouseKey();
    virtual void partnerKey();
    // Checked before the lookup when the cursor leaves sp; false skips it.
    virtual bool beforeLookup() { return true; }
    // The boxes checked, in order, before a line is completed; the first
    // empty one is reported. Returns false when the step stops.
    virtual bool checkLineBoxes();
    // Whether the line step takes only a material whose code equals sp.
    virtual bool exactMaterial() const { return false; }
    // The header of the document being posted.
    virtual HeaderInput headerInput() const;
    // After a successful posting: boxes emptied and the cursor placed.
    virtual void afterPosting();
    // Whether PgDn may post here (the quotation reference mode may not).
    virtual bool postingAllowed() const { return true; }
    // The text objects set on the print.
    virtual QList<QPair<QString, QString>> printTexts() const;
    // Where a refused posting puts the cursor.
    virtual QWidget *fieldOf(PostingRefused::Field field) const;
    // Called whenever the lines change (sums, hidden totals).
    virtual void linesChanged();

    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void done(int result) override;

    void refreshLines();
    // Stores what an open cell of the grid holds before a command reads the
    // lines; false when the cell's text was refused (and said so).
    bool commitCell();
    QString owner() const;
    // Says `text` in an information box and puts the cursor into `box`.
    void tell(const QString &text, QWidget *box);

    const KindInfo *m_kind;
    QLabel *m_title = nullptr;  // Label1
    QLineEdit *m_number = nullptr; // rkbh
    QLineEdit *m_operator = nullptr; // czy
    DateBox *m_date = nullptr;   // rq
    QLineEdit *m_warehouse = nullptr; // ck
    DropDown *m_warehouses = nullptr; // sck
    QLineEdit *m_partner = nullptr;   // gys
    DropDown *m_partners = nullptr;   // sgys
    QLineEdit *m_discount = nullptr;  // zk
    QLineEdit *m_material = nullptr;  // sp
    QLabel *m_materialHint = nullptr;
    QLineEdit *m_quantity = nullptr;  // sl
    QLineEdit *m_price = nullptr;     // jg
    QLabel *m_priceLabel = nullptr;
    Grid *m_grid = nullptr;           // spgrid
    QueryModel *m_lines = nullptr;
    QWidget *m_totals = nullptr;      // panel of slhj and je
    QLineEdit *m_quantityTotal = nullptr; // slhj
    QLineEdit *m_amountTotal = nullptr;   // je
    QLineEdit *m_costTotal = nullptr;     // hjcb
    QWidget *m_header = nullptr;      // the header panel
    QPushButton *m_postButton = nullptr;  // gzbtn
    QPushButton *m_printButton = nullptr; // prnbtn
    QGridLayout *m_headerGrid = nullptr;
    QVBoxLayout *m_column = nullptr;
    // Set by a grid cell whose text is refused.
    bool m_cellRefused = false;

private:
    void openLists();
    bool m_inStep = false;
    bool m_closing = false;
};

} // namespace mz::documents
