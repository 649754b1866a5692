#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace mz {

class Sql;

// A model over the result of one statement. Rows are read from the
// database in chunks as the view scrolls to them, so a grid over a hundred
// thousand rows opens at once. Column sums are taken over the whole result
// without keeping its rows. It is read-only unless a writer is set for
// some of its fields.
class QueryModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Fills a statement (lines and bound values). It is kept and run again
    // by refresh() and for the sums, so it captures values, not boxes.
    using Builder = std::function<void(Sql &)>;

    // The field name of a column, for headerData.
    static constexpr int FieldRole = Qt::UserRole + 1;

    explicit QueryModel(QObject *parent = nullptr);
    ~QueryModel() override;

    // Runs the statement and reads its first rows. Throws DbError; the
    // model is then empty.
    void open(Builder builder);
    void refresh();
    void close();
    bool isOpen() const { return bool(m_builder); }

    void setChunkSize(int rows) { m_chunk = rows > 0 ? rows : 1; }

    // Stores what was typed into a cell of `field` on `row`: returns the
    // row's fields that changed with their new values (the cell's own and
    // any computed from it), or nothing when the text is refused (the
    // writer says why); the cell then keeps its value.
    using Writer = std::function<std::optional<QVariantMap>(int row, const QString &field,
                                                            const QString &text)>;
    // Makes the cells of `fields` editable through `write`. They are
    // edited as text (a number as fmt::plain shows it), so the writer reads
    // every number by its own rule.
    void setWriter(const QStringList &fields, Writer write);
    bool isEditable() const { return bool(m_write); }

    QStringList fields() const { return m_fields; }
    int fieldIndex(const QString &field) const { return m_fields.indexOf(field); }
    QVariant value(int row, const QString &field) const;
    bool allFetched() const { return !m_cursor; }

    // Sums of the given columns over every row of the result, each value
    // taken to four decimals (mz::fmt::FooterSum). Reads the rest of the
    // result with a second run of the statement when not all rows are here.
    QList<double> sums(const QList<int> &columns) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // Reads the whole result, then orders it (nulls first, numbers as
    // numbers, text by character code). Stable, so equal keys keep their
    // previous order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    int read(int rows, std::vector<QVariant> &into); // rows read
    void append(int rows);                           // read and announce
    void fetchAll();

    Builder m_builder;
    Writer m_write;
    QStringList m_writable;
    std::unique_ptr<Sql> m_cursor; // null once the result is read to its end
    QStringList m_fields;
    std::vector<QVariant> m_cells; // row after row
    int m_rows = 0;
    int m_chunk = 256;
    bool m_inserting = false;
};

} // namespace mz
