// Makes up a shop in a new database, for trying the program or a check at
// scale by hand:
//     mozhou-shopgen [--screens] [--documents N] [--seed N] DATABASE
// DATABASE is an SQLite file that does not exist yet, or the postgresql://
// address of an empty database. Ten years of a busy shop by default
// (shopgen.h), the lists and documents screen tests use with --screens.
#include "data/database.h"
#include "data/error.h"
#include "data/migrations.h"
#include "data/server.h"
#include "data/sql.h"
#include "support/shopgen.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Makes up a shop's data in a new database."));
    parser.addHelpOption();
    const QCommandLineOption screens(QStringLiteral("screens"), QStringLiteral("A few hundred rows a list, for screen tests."));
    const QCommandLineOption documents(QStringLiteral("documents"), QStringLiteral("Documents over the ten years."),
                                       QStringLiteral("N"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("The seed (20260315)."), QStringLiteral("N"),
                                  QStringLiteral("20260315"));
    parser.addOptions({screens, documents, seed});
    parser.addPositionalArgument(QStringLiteral("DATABASE"), QStringLiteral("A new SQLite file or a postgresql:// address."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);
    const QString target = parser.positionalArguments().first();
    if (!mz::ServerAddress::isServerAddress(target) && QFileInfo::exists(target)) {
        std::fprintf(stderr, "%s already exists\n", qPrintable(target));
        return 1;
    }
    mz::shopgen::Size size = parser.isSet(screens) ? mz::shopgen::Size::screens() : mz::shopgen::Size::tenYears();
    if (parser.isSet(documents))
        size = size.withDocuments(parser.value(documents).toInt());
    try {
        QElapsedTimer timer;
        timer.start();
        mz::Db::open(target);
        mz::migrate();
        if (mz::Db::tableNames().size() > 0
            && mz::Sql(QStringLiteral("select count(*) from goods")).scalar().toLongLong() > 0) {
            std::fprintf(stderr, "%s already holds a shop\n", qPrintable(mz::Db::description()));
            return 1;
        }
        const mz::shopgen::Summary s = mz::shopgen::generate(size, parser.value(seed).toULongLong());
        mz::Db::close();
        std::printf("%s: %lld documents, %lld lines, busiest day %s with %d documents, in %.1f s\n",
                    qPrintable(target), static_cast<long long>(s.documents), static_cast<long long>(s.lines),
                    qPrintable(s.busiestDay.toString(Qt::ISODate)), s.busiestDayDocuments,
                    double(timer.elapsed()) / 1000.0);
        for (auto it = s.rows.cbegin(); it != s.rows.cend(); ++it)
            std::printf("  %-10s %lld\n", qPrintable(it.key()), static_cast<long long>(it.value()));
    } catch (const mz::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
