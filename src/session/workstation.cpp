#include "session/workstation.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QSysInfo>

#include <memory>

namespace mz::workstation {

namespace {

constexpr int kSlots = 256;

struct Slot {
    std::unique_ptr<QLockFile> lock;
    QString name;
};

Slot claim()
{
    const QString host = QSysInfo::machineHostName().isEmpty() ? QStringLiteral("pc")
                                                               : QSysInfo::machineHostName();
    for (int n = 1; n <= kSlots; ++n) {
        auto lock = std::make_unique<QLockFile>(
            QDir::temp().filePath(QStringLiteral("mozhou-workstation-%1.lock").arg(n)));
        // A lock left by a copy that died is taken over at once: Qt sees
        // that its process is gone.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0))
            return {std::move(lock), QStringLiteral("%1#%2").arg(host).arg(n)};
    }
    // Every slot held (or the temporary folder not writable): a name of
    // this process alone still keeps copies apart.
    return {nullptr, QStringLiteral("%1#p%2").arg(host).arg(QCoreApplication::applicationPid())};
}

Slot &current()
{
    static Slot slot = claim();
    return slot;
}

QString &testName()
{
    static QString name;
    return name;
}

} // namespace

QString id()
{
    if (!testName().isEmpty())
        return testName();
    return current().name;
}

void setIdForTest(const QString &name) { testName() = name; }

} // namespace mz::workstation
