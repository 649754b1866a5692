#pragma once

#include "kit/querymodel.h"

#include <QComboBox>
#include <QKeySequence>
#include <QStringList>

class QAction;

namespace mz {

// A drop-down list over a query (warehouses, suppliers, staff...). It
// shows the key column (and optionally more columns beside it) and hands
// the key of the row the user picks to the screen, which copies it where
// it belongs (e.g. the warehouse name into the box `ck`).
class DropDown : public QComboBox {
    Q_OBJECT

public:
    explicit DropDown(QWidget *parent = nullptr);
    ~DropDown() override;

    // Runs the list's statement; keyField names the key column. Throws
    // DbError and the list is then empty.
    void open(const QString &keyField, QueryModel::Builder builder);
    // Runs the statement again (new rows appear, gone ones drop out).
    void refresh();
    bool isOpen() const { return m_model->isOpen(); }
    QueryModel *listModel() const { return m_model; }

    // More columns shown beside the key in the open list (e.g. 姓名 beside
    // 工号), in the given order.
    void setListFields(const QStringList &fields);
    // Re-read the list each time it drops down.
    void setRefreshOnDropDown(bool on) { m_refreshOnDrop = on; }
    // Drop down as soon as the focus arrives by Tab or Enter (a unit box
    // that opens its list at once).
    void setDropDownOnFocus(bool on) { m_dropOnFocus = on; }

    // Binds a key on the screen that drops the list down and focuses it
    // (F7, F8...); the key works while the screen is active.
    QAction *bindKey(QWidget *screen, const QKeySequence &key);

    // Drops the list down and gives it the focus.
    void dropDown();

    QString currentKey() const;

    void showPopup() override;

protected:
    void focusInEvent(QFocusEvent *event) override;

signals:
    // The user picked a row (click, or Enter in the open list).
    void picked(const QString &key);

private:
    void applyListFields();

    QueryModel *m_model;
    QString m_keyField;
    QStringList m_listFields;
    bool m_refreshOnDrop = false;
    bool m_dropOnFocus = false;
};

} // namespace mz
