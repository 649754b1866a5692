#include "app/startup.h"

#include "app/shell.h"
#include "data/database.h"
#include "data/error.h"
#include "data/integrity.h"
#include "data/materialcodes.h"
#include "data/migrations.h"
#include "data/server.h"
#include "kit/messages.h"
#include "session/workstation.h"

#include <QDir>
#include <QFileInfo>

namespace mz {

namespace {

// A file that exists and holds nothing, its journal included: SQLite
// would take it for a new database.
bool emptyFile(const QString &path)
{
    const QFileInfo file(path);
    return file.isFile() && file.size() == 0 && QFileInfo(path + QStringLiteral("-wal")).size() == 0;
}

bool setUpEmptyFile(const QString &path)
{
    return msg::askNoByDefault(
        QStringLiteral("数据库文件 %1 是空的（0 字节），其中没有任何数据。\n\n"
                       "如果本店的数据原来就在这个文件里，它可能在复制或保存时出了错：请选“否”，"
                       "再把最近一次备份的数据库文件复制为这个文件，然后重新启动程序。\n\n"
                       "是否在这个文件中建立一个新的空数据库？")
            .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
        nullptr, msg::kPromptCaption);
}

} // namespace

OpenedDatabase openProgramDatabase(const QString &path, const StartOptions &options)
{
    const bool file = !ServerAddress::isServerAddress(path);
    if (file && !options.init && emptyFile(path) && !setUpEmptyFile(path))
        return {};
    try {
        Db::open(path);
        OpenedDatabase opened{true, {}};
        if (file) {
            // Before anything is written to it. A large file would keep the
            // shop waiting at every start: it is checked after the login.
            if (options.init || integrity::checkedSize(Db::path()) <= options.checkBeforeLoginUpTo) {
                const QStringList problems = integrity::FileCheck(Db::path()).run();
                if (!problems.isEmpty())
                    throw DbError(integrity::damagedRefusal(Db::path(), problems));
            } else {
                opened.checkLater = Db::path();
            }
        }
        migrate();
        materialcodes::makeUnique();
        // The working rows this copy enters carry its id from the first
        // screen on; held for as long as the connection is open.
        workstation::claim();
        return opened;
    } catch (const Error &e) {
        Db::close();
        msg::error(e.message());
        return {};
    }
}

int startProgram(QApplication &app, const QString &path, const StartOptions &options)
{
    const OpenedDatabase database = openProgramDatabase(path, options);
    if (!database.opened)
        return 1;
    return runShell(app, database.checkLater);
}

} // namespace mz
