/*
 * Implements the query-backed drop-down. open runs the builder through the owned QueryModel and
 * shows its key column. With list fields set, the popup becomes a table of the key plus those
 * columns. refresh and applyListFields find columns by field name, so both re-locate the key
 * column and lay out the popup again after each run of the statement. The popup can re-read the
 * query before it shows and can open itself when Tab lands on the box. A user's choice leaves
 * through picked as the row's key text.
 */
#include "kit/dropdown.h"

#include "data/error.h"
#include "kit/keys.h"
#include "kit/messages.h"

#include <QAction>
#include <QFocusEvent>
#include <QTimer>
#include <QHeaderView>
#include <QTableView>

namespace mz {

DropDown::DropDown(QWidget *parent) : QComboBox(parent), m_model(new QueryModel(this))
{
    setModel(m_model);
    setMaxVisibleItems(15);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(6);
    // QComboBox::activated fires only on a user's choice, not on the setCurrentIndex calls in open
    // and refresh, so a reload never emits picked.
    connect(this, &QComboBox::activated, this, [this](int) { emit picked(currentKey()); });
}

DropDown::~DropDown() = default;

void DropDown::open(const QString &keyField, QueryModel::Builder builder)
{
    m_keyField = keyField;
    m_model->open(std::move(builder));
    // An unknown key field closes the model again before throwing, so the list is left empty
    // rather than showing rows without their key.
    const int key = m_model->fieldIndex(keyField);
    if (key < 0) {
        m_model->close();
        throw DbError(QStringLiteral("没有这个字段: %1").arg(keyField));
    }
    setModelColumn(key);
    // Nothing is chosen after opening; the box stays empty until the user picks a row.
    setCurrentIndex(-1);
    applyListFields();
}

void DropDown::refresh()
{
    // The key is kept as text and looked up again after the reload because rows can shift; if that
    // row is gone, findText gives -1 and the box ends up empty.
    const QString key = currentKey();
    m_model->refresh();
    // std::max falls back to column 0 when the key field is no longer in the result, instead of
    // passing -1.
    setModelColumn(std::max(0, m_model->fieldIndex(m_keyField)));
    setCurrentIndex(key.isEmpty() ? -1 : findText(key));
    applyListFields();
}

void DropDown::setListFields(const QStringList &fields)
{
    m_listFields = fields;
    if (m_listFields.isEmpty())
        return;
    // The table replaces the popup's list view; setView gives the combo box ownership of it.
    auto *table = new QTableView;
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->hide();
    table->setShowGrid(false);
    table->setWordWrap(false);
    table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setView(table);
    applyListFields();
}

void DropDown::applyListFields()
{
    auto *table = qobject_cast<QTableView *>(view());
    if (!table || m_listFields.isEmpty() || !m_model->isOpen())
        return;
    QHeaderView *header = table->horizontalHeader();
    const int key = m_model->fieldIndex(m_keyField);
    // The key always comes first, then each listed field in the given order; unknown fields and a
    // repeat of the key are skipped.
    QList<int> shown{key};
    for (const QString &field : std::as_const(m_listFields))
        if (const int column = m_model->fieldIndex(field); column >= 0 && column != key)
            shown.append(column);
    for (int c = 0; c < m_model->columnCount(); ++c)
        table->setColumnHidden(c, !shown.contains(c));
    int width = 0;
    for (int visual = 0; visual < shown.size(); ++visual) {
        // Each shown column is moved to the next visual slot, e.g. shown {2, 5} puts column 2 at
        // visual 0 and column 5 at visual 1.
        header->moveSection(header->visualIndex(shown[visual]), visual);
        table->resizeColumnToContents(shown[visual]);
        table->setColumnWidth(shown[visual], table->columnWidth(shown[visual]) + 16);
        width += table->columnWidth(shown[visual]);
    }
    // The popup is at least the sum of the shown widths (each already 16 pixels wider than its
    // contents) plus 24.
    table->setMinimumWidth(width + 24);
}

QAction *DropDown::bindKey(QWidget *screen, const QKeySequence &key)
{
    return addCommand(screen, keyText(key), key, [this] { dropDown(); });
}

void DropDown::dropDown()
{
    setFocus(Qt::ShortcutFocusReason);
    showPopup();
}

void DropDown::showPopup()
{
    // A failed re-read shows the error and keeps the list closed rather than dropping down stale
    // rows.
    if (m_refreshOnDrop && m_model->isOpen()) {
        try {
            refresh();
        } catch (const Error &e) {
            msg::error(e.message(), this);
            return;
        }
    }
    QComboBox::showPopup();
}

void DropDown::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Only focus that arrives by Tab or Shift+Tab drops the list; clicks and shortcuts do not.
    if (m_dropOnFocus && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
        // After the focus change has finished, not inside it.
        QTimer::singleShot(0, this, [this] {
            // Checked again when the timer fires: the focus may have moved on, or the list may
            // already be open.
            if (hasFocus() && !view()->isVisible())
                showPopup();
        });
    }
}

QString DropDown::currentKey() const
{
    const int row = currentIndex();
    if (row < 0)
        return {};
    // The key is read by field name from the model, not from the shown column.
    return m_model->value(row, m_keyField).toString();
}

} // namespace mz
