#pragma once

#include "data/integrity.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QThread;
class QWidget;

namespace mz {

// The check of a database file too large to check before the login,
// done after it on a thread of its own (with its own read-only
// connection), so the windows stay responsive and the shop works on. A
// damaged file is then reported over `window`, naming the file and what to
// do; a check that could not be done goes to the log only. Deleting it
// stops the check.
class BackgroundFileCheck : public QObject {
    Q_OBJECT
public:
    BackgroundFileCheck(const QString &file, QWidget *window);
    ~BackgroundFileCheck() override;

signals:
    // After the check and its warning, if any.
    void finished();

private:
    void report();

    QString m_file;
    QPointer<QWidget> m_window;
    integrity::FileCheck m_check;
    QStringList m_problems;
    QString m_failure;
    QThread *m_thread = nullptr;
};

} // namespace mz
