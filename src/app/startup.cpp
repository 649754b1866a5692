#include "app/startup.h"

#include "data/database.h"
#include "data/error.h"
#include "data/materialcodes.h"
#include "data/migrations.h"
#include "kit/messages.h"

namespace mz {

bool openProgramDatabase(const QString &path)
{
    try {
        Db::open(path);
        migrate();
        materialcodes::makeUnique();
        return true;
    } catch (const DbError &e) {
        Db::close();
        msg::error(e.message());
        return false;
    }
}

} // namespace mz
