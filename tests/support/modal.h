#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace mz::test {

// Runs `act` on the next modal dialog called `name` once it is up (a
// screen opened from the main window, the picker, the quantity dialog),
// while the code under test waits in its exec().
inline void whenModal(const QString &name, std::function<void(QWidget *)> act)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [name, act, poll] {
        QWidget *w = QApplication::activeModalWidget();
        if (w && w->objectName() == name && w->isVisible()) {
            w->activateWindow();
            QApplication::setActiveWindow(w);
            if (!QTest::qWaitForWindowActive(w))
                qWarning("%s not active", qPrintable(name));
            // The offscreen platform leaves the keyboard focus in the window
            // below; a desktop gives it to the dialog's own focus widget.
            if (QWidget *own = w->focusWidget(); own && !own->hasFocus())
                own->setFocus(Qt::ActiveWindowFocusReason);
            act(w);
            // A failed check inside `act` must not leave the test waiting.
            if (w->isVisible() && QApplication::activeModalWidget() == w) {
                qWarning("%s left open", qPrintable(name));
                static_cast<QDialog *>(w)->done(QDialog::Rejected);
            }
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

} // namespace mz::test
