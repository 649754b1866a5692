/*
 * Runs an integrity::FileCheck on a low-priority thread started in the constructor. That thread
 * fills either m_problems or m_failure. When it finishes, report() runs queued on this object's
 * thread. A failure is only logged, while problems are shown over the window. The destructor
 * cancels the check and waits for the thread, so the thread's lambda never outlives the object.
 */
#include "app/filecheck.h"

#include "data/applog.h"
#include "data/error.h"
#include "kit/messages.h"

#include <QThread>
#include <QWidget>

namespace mz {

BackgroundFileCheck::BackgroundFileCheck(const QString &file, QWidget *window)
    : m_file(file), m_window(window), m_check(file)
{
    m_thread = QThread::create([this] {
        try {
            m_problems = m_check.run();
        } catch (const Error &e) {
            m_failure = e.message();
        }
    });
    // Reported on this object's thread, the windows' own.
    connect(m_thread, &QThread::finished, this, &BackgroundFileCheck::report, Qt::QueuedConnection);
    m_thread->start(QThread::LowPriority);
}

BackgroundFileCheck::~BackgroundFileCheck()
{
    m_check.cancel();
    m_thread->wait();
    delete m_thread;
}

void BackgroundFileCheck::report()
{
    if (!m_failure.isEmpty())
        applog::write(m_failure);
    else if (!m_problems.isEmpty())
        msg::warning(integrity::damagedWarning(m_file, m_problems), m_window, msg::kPromptCaption);
    emit finished();
}

} // namespace mz
