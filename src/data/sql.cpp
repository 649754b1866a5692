/*
 * Sql gathers lines and named parameters, then on exec joins the lines into text, takes a prepared
 * Statement for that text from Db, binds every parameter and runs it. Rows and counts are then
 * read through that held Statement. The Statement is kept across runs of the same text and handed
 * back to Db when the text changes or the Sql is destroyed. Field-name lookups are cached in
 * m_fields, which each run clears.
 */
#include "data/sql.h"

#include "data/database.h"
#include "data/error.h"
#include "data/statement.h"

namespace mz {

namespace {

// Accepts only ASCII letters, digits and underscore: "mc" and "a_1" pass, while "名称" fails because
// its code points are 128 or above. An empty name fails too.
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
    if (m_statement) {
        Db::returnStatement(m_text, m_statement);
        m_statement = nullptr;
    }
    m_fields.clear();
}

Sql &Sql::add(const QString &line)
{
    m_lines.append(line);
    return *this;
}

QString Sql::text() const
{
    // A one-line statement keeps sharing its text: no copy per run.
    if (m_lines.size() == 1)
        return m_lines.first();
    QString joined = m_lines.first();
    for (qsizetype i = 1; i < m_lines.size(); ++i)
        joined += QLatin1Char('\n') + m_lines[i];
    return joined;
}

Sql &Sql::bind(const QString &name, const QVariant &value)
{
    for (auto &param : m_params) {
        // Stored names carry their colon, so mid(1) compares ":mc" against "mc". Binding a known
        // name again replaces its value instead of adding a second pair.
        if (QStringView(param.first).mid(1) == name) {
            param.second = value;
            return *this;
        }
    }
    // Only names not bound before are checked, so a repeated bind never throws here.
    if (!isAsciiName(name))
        throw DbError(QStringLiteral("参数名必须是英文字母: %1").arg(name), text());
    m_params.emplace_back(QLatin1Char(':') + name, value);
    return *this;
}

Sql &Sql::exec()
{
    const QString statement = text();
    // Lines added since the last run change the text, so the old statement is released and a fresh
    // one is taken.
    if (m_statement && statement != m_text)
        release();
    if (!m_statement) {
        m_text = statement;
        m_statement = Db::takeStatement(m_text);
    } else {
        m_statement->reset();
    }
    // Cached field indexes belong to the previous run and are looked up again.
    m_fields.clear();
    for (const auto &[placeholder, value] : m_params)
        m_statement->bind(placeholder, value);
    m_statement->exec();
    return *this;
}

bool Sql::next() { return m_statement && m_statement->next(); }

QVariant Sql::value(int column) const
{
    return m_statement ? m_statement->value(column) : QVariant();
}

QVariant Sql::value(const QString &field) const
{
    if (!m_statement)
        return {};
    // A name's column index is found once and cached; an unknown name throws with the statement's
    // text.
    auto it = m_fields.constFind(field);
    if (it == m_fields.constEnd()) {
        const int index = m_statement->indexOf(field);
        if (index < 0)
            throw DbError(QStringLiteral("没有这个字段: %1").arg(field), m_text);
        it = m_fields.insert(field, index);
    }
    return m_statement->value(*it);
}

QSqlRecord Sql::record() const { return m_statement ? m_statement->record() : QSqlRecord(); }

int Sql::rowsAffected() const { return m_statement ? m_statement->rowsAffected() : 0; }

QVariant Sql::lastInsertId() const
{
    return m_statement ? m_statement->lastInsertId() : QVariant();
}

QVariant Sql::scalar()
{
    exec();
    // A null value comes back both when the query yields no row and when the first column is NULL.
    return next() ? value(0) : QVariant();
}

} // namespace mz
