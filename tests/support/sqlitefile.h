#pragma once

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTest>

namespace mz::test {

// Runs statements on an SQLite file through a connection of its own, to
// set up a file the way another program (or an older version) left it.
inline void onSqliteFile(const QString &path, const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        for (const QString &s : statements)
            QVERIFY2(q.exec(s), qPrintable(s));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
}

// Adds `rows` stock movements to an SQLite file of the program's schema,
// so that its stock log spans many pages.
inline void fillStockLog(const QString &path, int rows)
{
    onSqliteFile(path, {QStringLiteral("insert into stocklog (编号, 变动数量, 结存数量, 来源, 单据编号, 工号, 日期, 时间) "
                                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                       "select printf('M%05d', i), 1, i, '进货', printf('JH20260315%05d', i), '01', "
                                       "'2026-03-15', '10:30:00' from n")
                                .arg(rows)});
}

// Overwrites `pages` pages in the middle of `table`'s own pages of an
// SQLite file (kept in the file itself, not in a journal) with bytes no
// page holds, as a failing disk or a copy cut short leaves them: the file
// still opens, and only reading those pages shows the damage.
inline void damageTable(const QString &path, const QString &table, int pages)
{
    QList<qint64> numbers;
    int pageSize = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("damage"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("pragma wal_checkpoint(truncate)")));
        QVERIFY(q.exec(QStringLiteral("pragma journal_mode=delete")));
        QVERIFY(q.exec(QStringLiteral("pragma page_size")) && q.next());
        pageSize = q.value(0).toInt();
        QVERIFY(q.exec(QStringLiteral("select pageno from dbstat where name = '%1' and pagetype = 'leaf' "
                                      "order by pageno")
                           .arg(table)));
        while (q.next())
            numbers << q.value(0).toLongLong();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("damage"));
    QVERIFY2(numbers.size() >= pages + 2, qPrintable(QStringLiteral("%1 has %2 pages").arg(table).arg(numbers.size())));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qsizetype first = (numbers.size() - pages) / 2;
    for (qsizetype i = first; i < first + pages; ++i) {
        QVERIFY(file.seek((numbers[i] - 1) * pageSize));
        QByteArray garbage(pageSize, '\0');
        for (int b = 0; b < pageSize; ++b)
            garbage[b] = char((b * 37 + int(i) * 11) & 0xff);
        QVERIFY(file.write(garbage) == pageSize);
    }
    file.close();
}

} // namespace mz::test
