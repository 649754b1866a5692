#include "app/exitsignals.h"
#include "app/shell.h"
#include "app/startup.h"
#include "data/database.h"
#include "data/dbpath.h"
#include "kit/language.h"
#include "kit/look.h"
#include "kit/messages.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

bool hasArgument(int argc, char **argv, const char *name)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}

// With --init there is nobody to click a message box: messages go to stderr.
class ConsoleMessages final : public mz::MessageService {
public:
    void show(const mz::Message &message, QWidget *) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(message.text));
    }
    bool ask(const mz::Message &message, QWidget *parent) override
    {
        show(message, parent);
        return false;
    }
};

void printUsage()
{
    std::puts("用法: mozhou [--database 文件] [--init] [--version]\n"
              "  --database 文件  使用指定的数据库文件（也可用环境变量 MZ_DATABASE 指定）\n"
              "  --init           建立或升级数据库后退出\n"
              "  --version        显示版本后退出");
}

} // namespace

int main(int argc, char **argv)
{
    if (hasArgument(argc, argv, "--version")) {
        std::printf("mozhou %s (墨舟广告招牌制作管理软件 V090916)\n", MZ_VERSION);
        return 0;
    }
    if (hasArgument(argc, argv, "--help") || hasArgument(argc, argv, "-h")) {
        printUsage();
        return 0;
    }
    const bool initOnly = hasArgument(argc, argv, "--init");
    if (initOnly && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mozhou"));
    QApplication::setApplicationVersion(QStringLiteral(MZ_VERSION));
    mz::applyLook(app);
    mz::installChineseTranslations(app);
    mz::quitOnTerminationSignals(app);

    ConsoleMessages console;
    if (initOnly)
        mz::msg::install(&console);
    const QString path = mz::databasePath(mz::currentDatabaseLocation());
    const bool opened = mz::openProgramDatabase(path);
    if (initOnly) {
        mz::Db::close();
        if (opened)
            std::printf("%s\n", qPrintable(path));
        return opened ? 0 : 1;
    }

    const int code = mz::runShell(app, opened);
    mz::Db::close();
    return code;
}
