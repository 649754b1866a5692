#pragma once

#include "admin/operators.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QStandardItemModel;

namespace mz {

class Grid;

// Adds, saves and deletes the operators who may log in; each is picked
// from the staff and given a password.
class TAddczForm : public QDialog {
    Q_OBJECT

public:
    explicit TAddczForm(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reload(qint64 selectRowId = 0);
    void showRow(int row);
    void selectRow(int row);
    void rowChanged(int row, int previous);
    void startAdd();
    void save();
    void remove();
    void pickStaff(int index);
    void idEdited(const QString &text);
    bool unsaved() const { return m_adding || m_editing; }
    bool passwordsDiffer() const;
    const operators::Operator *currentOperator() const;

    Grid *m_list = nullptr;
    QStandardItemModel *m_rows = nullptr;
    QLineEdit *m_id = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_staffPicker = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirm = nullptr;

    QList<operators::Operator> m_operators;
    QList<operators::StaffMember> m_staff;
    bool m_adding = false;  // the last row of the list is new, not yet saved
    bool m_editing = false; // the current operator was changed, not yet saved
    int m_pickedStaff = -1; // staff picked for the row being added or edited
};

} // namespace mz
