#pragma once

#include "app/help.h"
#include "app/locktime.h"
#include "app/rlog.h"
#include "app/stmform.h"

#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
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

    // Applies what the operator may use: menu entries are greyed, picture
    // buttons look greyed, and keys and buttons that may not be used say
    // so when pressed.
    void applyPermissions(const Session &session);
    // Whether the operator may use the menu entry, key or picture button
    // of that object name ("mi_ckpdForm", "keyHome", "hbtn").
    bool permitted(const QString &objectName) const;

    // Opens the screen with this object name (or runs the shell's own
    // entries: help, lock, lock-time settings).
    void openScreen(const QString &name);
    void lockNow();
    void confirmExit();
    // One tick of the idle clock (the timer calls it every second).
    void tick();

    Trlog_Form *lockScreen() const { return m_lock; }
    THelpForm *helpWindow() const { return m_help; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Gate {
        QAction *action;
        QStringList permissions; // every one of them is needed
    };
    struct Menu {
        QAction *top;
        QList<QAction *> items;
    };
    struct Picture {
        QToolButton *button;
        QAction *action;
        QStringList permissions;
        QIcon icon;
        QIcon greyIcon;
    };
    static constexpr int kMenuClickGraceMs = 5000;
    bool allowed(const QStringList &permissions) const;
    void gate();
    void escape();
    void buildMenu();
    void buildPictureButtons();
    void buildKeys();
    QAction *command(const QString &objectName, const QString &caption, const QString &screen,
                     const QStringList &permissions);
    void openProductionIssue();

    QList<Gate> m_gates;     // menu entries
    QList<Gate> m_keys;      // keys without a picture button
    QList<Menu> m_menus;
    QList<Picture> m_pictures;
    QHash<QString, bool> m_permissions;
    QElapsedTimer m_menuClick; // a click on the menu bar that opened nothing
    IdleMonitor *m_idle = nullptr;
    lock::LockTrigger m_trigger;
    QTimer *m_timer = nullptr;
    QLabel *m_lockTime = nullptr; // em
    QLabel *m_idleTime = nullptr; // tm
    QLabel *m_operator = nullptr;
    QPointer<Trlog_Form> m_lock;
    QPointer<Tstm_form> m_stm;
    QPointer<THelpForm> m_help;
    bool m_logged = false;
};

} // namespace mz
