#include "app/startup.h"

#include "data/database.h"
#include "data/error.h"
#include "data/materialcodes.h"
#include "data/migrations.h"
#include "kit/messages.h"
#include "session/workstation.h"

namespace mz {

bool openProgramDatabase(const QString &path)
{
    try {
        Db::open(path);
        migrate();
        materialcodes::makeUnique();
        // The working rows this copy enters carry its id from the first
        // screen on; held for as long as the connection is open.
        workstation::claim();
        return true;
    } catch (const DbError &e) {
        Db::close();
        msg::error(e.message());
        return false;
    }
}

} // namespace mz
