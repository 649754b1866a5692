#pragma once

#include <QDir>
#include <QProcess>
#include <QTest>

#include <csignal>

namespace mz::test {

// A copy of the program at work on the test database in a process of its
// own (tests/support/workstationcopy.cpp), with the settings folder and the
// temporary folder of the computer it stands for.
class WorkstationCopy {
public:
    WorkstationCopy(const QString &database, const QString &tag, const QString &settings,
                    const QString &temp)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings);
        env.insert(QStringLiteral("TMPDIR"), temp);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(MZ_WORKSTATION_COPY), {database, tag});
        const QString first = reply();
        if (first.startsWith(QLatin1String("id ")))
            m_id = first.mid(3);
        else
            qWarning("the copy %s did not start: %s", qPrintable(tag), qPrintable(first));
    }
    ~WorkstationCopy()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(60000))
                m_process.kill();
        }
    }
    WorkstationCopy(const WorkstationCopy &) = delete;
    WorkstationCopy &operator=(const WorkstationCopy &) = delete;

    // The id the copy took at its start (empty when it did not start).
    QString id() const { return m_id; }

    // Sends one command and gives the copy's one-line answer.
    QString ask(const QString &command)
    {
        m_process.write(command.toUtf8() + '\n');
        return reply();
    }

    // Ends the copy as kill -9 would: nothing of it runs on.
    void kill()
    {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished(60000);
    }

private:
    QString reply()
    {
        while (!m_process.canReadLine()) {
            if (m_process.state() == QProcess::NotRunning || !m_process.waitForReadyRead(120000))
                return QStringLiteral("error the copy is gone");
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
    QString m_id;
};

// Empties a folder as a cleaner of temporary files does.
inline void emptyFolder(const QString &path)
{
    QDir dir(path);
    for (const QFileInfo &entry : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace mz::test
