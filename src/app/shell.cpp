#include "app/shell.h"

#include "app/exitsignals.h"
#include "app/filecheck.h"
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

#include <memory>

namespace mz {

int runShell(QApplication &app, const QString &checkFile)
{
    installScreenKeys();
    registerProgramScreens();
    try {
        if (login::needsFirstOperator()) {
            TFirstOperatorForm first;
            if (first.exec() != QDialog::Accepted)
                return 0;
        }
    } catch (const DbError &e) {
        // The database failed at its first read: one message, and the
        // program ends rather than show a login that cannot succeed.
        msg::error(e.message());
        return 1;
    }
    TLoginForm login;
    if (login.exec() != QDialog::Accepted || terminationRequested())
        return 0;

    Tmain main;
    main.applyPermissions(Session::current());
    main.showMaximized();
    // Ends (and stops the check) before the main window goes.
    std::unique_ptr<BackgroundFileCheck> check;
    if (!checkFile.isEmpty())
        check = std::make_unique<BackgroundFileCheck>(checkFile, &main);
    return app.exec();
}

} // namespace mz
