#include "app/shell.h"

#include "app/exitsignals.h"
#include "app/firstoperator.h"
#include "app/login.h"
#include "app/logincheck.h"
#include "app/posmain.h"
#include "app/screenlist.h"
#include "session/session.h"
#include "data/error.h"
#include "kit/keys.h"
#include "kit/messages.h"

#include <QApplication>

namespace mz {

int runShell(QApplication &app, bool databaseOpened)
{
    installScreenKeys();
    registerProgramScreens();
    if (databaseOpened) {
        try {
            if (login::needsFirstOperator()) {
                TFirstOperatorForm first;
                if (first.exec() != QDialog::Accepted)
                    return 0;
            }
        } catch (const DbError &e) {
            msg::error(e.message());
        }
    }
    // Without a database the login still shows; its list reports the
    // error, no login can succeed, and Esc leaves.
    TLoginForm login;
    if (login.exec() != QDialog::Accepted || terminationRequested())
        return 0;

    Tmain main;
    main.applyPermissions(Session::current());
    main.showMaximized();
    return app.exec();
}

} // namespace mz
