#include "app/exitsignals.h"
#include "app/shell.h"
#include "app/startup.h"
#include "data/applog.h"
#include "data/copy.h"
#include "data/database.h"
#include "data/dbpath.h"
#include "data/error.h"
#include "kit/language.h"
#include "kit/look.h"
#include "kit/messages.h"
#include "session/workstation.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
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

// An option that takes a value, given as `--name VALUE` or `--name=VALUE`.
bool hasOption(int argc, char **argv, const char *name)
{
    const std::size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, n) == 0 && (argv[i][n] == '\0' || argv[i][n] == '='))
            return true;
    }
    return false;
}

// In the console commands the user reads our messages on the terminal;
// Qt's and the database drivers' own warnings (a driver's "Unable to free
// statement" after the server went away, say) go to the log instead.
void logQtMessages(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // A warning while the log is written goes to the terminal after all.
    thread_local bool writing = false;
    if (writing) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    } else {
        writing = true;
        mz::applog::write(QStringLiteral("Qt: ") + text);
        writing = false;
    }
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        std::abort();
    }
}

// --copy-to: the program's database file (found as for a start) goes onto
// a server; nothing to show on a screen, so it runs without one.
int copyToServer()
{
    const QStringList arguments = QCoreApplication::arguments();
    const QString target = mz::optionValue(arguments, QStringLiteral("--copy-to"));
    if (target.isEmpty()) {
        std::fprintf(stderr, "--copy-to 后面应写服务器上数据库的地址：postgresql://用户@服务器:端口/数据库名称\n");
        return 2;
    }
    const QString source = mz::databasePath(mz::currentDatabaseLocation());
    try {
        const mz::CopySummary summary = mz::copyToServer(source, target);
        for (const auto &[table, rows] : summary.tables)
            std::printf("  %-14s %lld 行\n", qPrintable(table), static_cast<long long>(rows));
        std::printf("%s\n", qPrintable(summary.text()));
        return 0;
    } catch (const mz::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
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
              "      mozhou --copy-to postgresql://用户@服务器:端口/数据库名称 [--database 文件]\n"
              "  --database 文件  使用指定的数据库文件（也可用环境变量 MZ_DATABASE 指定）\n"
              "  --init           建立或升级数据库后退出\n"
              "  --copy-to 地址   把数据库文件的全部数据复制到服务器上的空数据库后退出\n"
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
    if (hasOption(argc, argv, "--copy-to")) {
        qInstallMessageHandler(logQtMessages);
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("mozhou"));
        return copyToServer();
    }
    const bool initOnly = hasArgument(argc, argv, "--init");
    if (initOnly)
        qInstallMessageHandler(logQtMessages);
    if (initOnly && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mozhou"));
    QApplication::setApplicationVersion(QStringLiteral(MZ_VERSION));
    mz::applyLook(app);
    mz::installChineseTranslations(app);
    mz::quitOnTerminationSignals(app);

    const QString path = mz::databasePath(mz::currentDatabaseLocation());
    if (initOnly) {
        ConsoleMessages console;
        mz::msg::install(&console);
        mz::StartOptions options;
        options.init = true;
        const bool opened = mz::openProgramDatabase(path, options).opened;
        mz::workstation::release();
        mz::Db::close();
        mz::msg::install(nullptr);
        if (opened)
            std::printf("%s\n", qPrintable(path));
        return opened ? 0 : 1;
    }

    const int code = mz::startProgram(app, path);
    mz::workstation::release();
    mz::Db::close();
    return code;
}
