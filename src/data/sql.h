#pragma once

#include <QHash>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QVariant>

#include <utility>
#include <vector>

namespace mz {

class Statement;

// A statement built from lines, with named parameters, run on the
// program's connection:
//
//     Sql q("select * from goods");
//     q.add("where (1=1)");
//     if (!name.isEmpty())
//         q.add("and 名称 like :mc").bind("mc", "%" + name + "%");
//     q.exec();
//     while (q.next()) ... q.value("编号") ...
//
// Parameter names are ASCII and written with a leading colon in the text.
// Every failure throws DbError carrying the database's message.
class Sql {
public:
    Sql() = default;
    explicit Sql(const QString &firstLine) { add(firstLine); }
    ~Sql();
    Sql(const Sql &) = delete;
    Sql &operator=(const Sql &) = delete;

    Sql &add(const QString &line);
    Sql &bind(const QString &name, const QVariant &value);

    Sql &exec();
    bool next();

    QVariant value(int column) const;
    QVariant value(const QString &field) const;
    QSqlRecord record() const;
    int rowsAffected() const;
    QVariant lastInsertId() const;
    QString text() const;

    // Runs the statement and returns the first column of its first row,
    // or a null value when there is no row.
    QVariant scalar();

private:
    void release();

    QVarLengthArray<QString, 4> m_lines; // most statements are a few lines
    // Names with their colon; kept inline, as most statements have a few.
    QVarLengthArray<std::pair<QString, QVariant>, 4> m_params;
    QString m_text;
    Statement *m_statement = nullptr;
    mutable QHash<QString, int> m_fields;
};

} // namespace mz
