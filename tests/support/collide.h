#pragma once

#include <QList>
#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace mz::test {

class TestDatabase;

// Makes copies of the program (processes of their own on the test's
// database) collide in their units of work for certain, so that a test
// shows what two workstations doing the same thing at the same moment
// leave behind.
//
// On PostgreSQL a transaction that changed one of `tables` waits at its
// commit while the gate is closed (a deferred trigger that waits for a
// lock the gate holds): each copy has made every check and every change
// of its unit of work, none has committed, when open() lets them all go.
// waitForWaiting() tells when that point is reached, counting the copies
// that wait for a lock: at the gate, or for a row another copy has
// changed and not yet committed.
//
// SQLite lets one writer in at a time, so there the gate holds the write
// lock: the copies queue for it and run one after the other when it
// opens, as the program's design has it.
class CommitGate {
public:
    CommitGate(const TestDatabase &db, const QStringList &tables);
    ~CommitGate();
    CommitGate(const CommitGate &) = delete;
    CommitGate &operator=(const CommitGate &) = delete;

    // True once `count` copies wait (PostgreSQL); on SQLite once they
    // have had a moment to queue. False when that does not happen within
    // half a minute.
    bool waitForWaiting(int count);
    void open();

private:
    QSqlDatabase m_gate;
    QStringList m_tables;
    bool m_postgres = false;
    bool m_closed = false;
};

// One copy: this test program run again with `arguments`; it prints
// "ready" before its unit of work and then one line with its outcome.
class Copy {
public:
    explicit Copy(const QStringList &arguments);
    ~Copy();
    Copy(const Copy &) = delete;
    Copy &operator=(const Copy &) = delete;

    // Waits for "ready" (false after half a minute).
    bool waitReady();
    // Waits for the end; gives the outcome line (empty when the copy
    // failed, with what it wrote on its error channel in *errors).
    QString finish(QString *errors);

private:
    QProcess m_process;
    QByteArray m_out;
};

} // namespace mz::test
