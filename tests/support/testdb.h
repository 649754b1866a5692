#pragma once

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

namespace mz::test {

// A fresh database with the program's schema in a temporary folder, the
// clock pinned to a known moment; all undone when it goes out of scope.
class TestDatabase {
public:
    static QDateTime defaultMoment() { return QDateTime(QDate(2026, 3, 15), QTime(10, 30, 0)); }

    explicit TestDatabase(const QDateTime &moment = defaultMoment());
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

} // namespace mz::test
