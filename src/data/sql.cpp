#include "data/sql.h"

#include "data/database.h"
#include "data/error.h"

#include <QSqlError>
#include <QSqlQuery>

namespace mz {

namespace {

QString errorText(const QSqlError &error)
{
    const QString db = error.databaseText().trimmed();
    return db.isEmpty() ? error.text().trimmed() : db;
}

bool isAsciiName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('_'))
            return false;
    }
    return true;
}

} // namespace

Sql::~Sql() { release(); }

void Sql::release()
{
    if (m_query) {
        Db::returnStatement(m_text, m_query, m_generation);
        m_query = nullptr;
    }
    m_fields.clear();
}

Sql &Sql::add(const QString &line)
{
    m_lines.append(line);
    return *this;
}

Sql &Sql::bind(const QString &name, const QVariant &value)
{
    if (!isAsciiName(name))
        throw DbError(QStringLiteral("参数名必须是英文字母: %1").arg(name), text());
    for (auto &param : m_params) {
        if (param.first == name) {
            param.second = value;
            return *this;
        }
    }
    m_params.emplace_back(name, value);
    return *this;
}

Sql &Sql::exec()
{
    const QString statement = text();
    if (m_query && statement != m_text)
        release();
    if (!m_query) {
        m_text = statement;
        m_query = Db::takeStatement(m_text, &m_generation);
    } else {
        m_query->finish();
    }
    m_fields.clear();
    for (const auto &[name, value] : m_params)
        m_query->bindValue(QLatin1Char(':') + name, value);
    if (!m_query->exec())
        throw DbError(errorText(m_query->lastError()), m_text);
    return *this;
}

bool Sql::next()
{
    if (!m_query)
        return false;
    if (m_query->next())
        return true;
    if (m_query->lastError().isValid())
        throw DbError(errorText(m_query->lastError()), m_text);
    return false;
}

QVariant Sql::value(int column) const
{
    return m_query ? m_query->value(column) : QVariant();
}

QVariant Sql::value(const QString &field) const
{
    if (!m_query)
        return {};
    auto it = m_fields.constFind(field);
    if (it == m_fields.constEnd()) {
        const int index = m_query->record().indexOf(field);
        if (index < 0)
            throw DbError(QStringLiteral("没有这个字段: %1").arg(field), m_text);
        it = m_fields.insert(field, index);
    }
    return m_query->value(*it);
}

QSqlRecord Sql::record() const { return m_query ? m_query->record() : QSqlRecord(); }

int Sql::rowsAffected() const { return m_query ? m_query->numRowsAffected() : 0; }

QVariant Sql::lastInsertId() const { return m_query ? m_query->lastInsertId() : QVariant(); }

QVariant Sql::scalar()
{
    exec();
    return next() ? value(0) : QVariant();
}

} // namespace mz
