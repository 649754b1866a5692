#pragma once

#include "app/locktime.h"
#include "app/rlog.h"
#include "app/stmform.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QTimer;
class QToolButton;

namespace mz {

class Session;

// The main window: picture buttons for the daily tasks, the menu bar that
// reaches every screen, the function keys, the idle lock.
class Tmain : public QMainWindow {
    Q_OBJECT
public:
    explicit Tmain(QWidget *parent = nullptr);
    ~Tmain() override;

    // Enables what the operator may use: menu items, picture buttons and
    // the keys that stand for them.
    void applyPermissions(const Session &session);

    // Opens the screen with this object name (or runs the shell's own
    // entries: help, lock, lock-time settings).
    void openScreen(const QString &name);
    void lockNow();
    void confirmExit();
    // One tick of the idle clock (the timer calls it every second).
    void tick();

    Trlog_Form *lockScreen() const { return m_lock; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Gate {
        QAction *action;
        QStringList permissions; // every one of them is needed
    };
    void buildMenu();
    void buildPictureButtons();
    void buildKeys();
    QAction *command(const QString &objectName, const QString &caption, const QString &screen,
                     const QStringList &permissions);
    void openProductionIssue();

    QList<Gate> m_gates;
    IdleMonitor *m_idle = nullptr;
    lock::LockTrigger m_trigger;
    QTimer *m_timer = nullptr;
    QLabel *m_lockTime = nullptr; // em
    QLabel *m_idleTime = nullptr; // tm
    QLabel *m_operator = nullptr;
    QPointer<Trlog_Form> m_lock;
    QPointer<Tstm_form> m_stm;
    bool m_logged = false;
};

} // namespace mz
