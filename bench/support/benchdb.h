#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace mz::bench {

// The engines a benchmark runs on: SQLite always, PostgreSQL as well when
// the environment variable MZ_BENCH_POSTGRESQL names a server:
// postgresql://USER@HOST:PORT/DB, a database there that USER may create
// databases from (the password from PGPASSWORD or ~/.pgpass). `./mz bench`
// starts a throwaway cluster for it, as `./mz test` does.
enum class Engine { Sqlite, Postgres };
QString benchServer();
QList<Engine> engines();
// How a benchmark's name ends for the engine: "sqlite", "postgresql".
const char *engineName(Engine engine);

// One shop database per engine, filled by `fill` (with the database open
// and migrated) the first time a benchmark asks for it, kept for the whole
// run and removed at its end (the server's database dropped). Only one is
// open at a time, as the program holds one connection: use() opens the
// engine's shop, closing the other.
class Shops {
public:
    explicit Shops(std::function<void()> fill);
    ~Shops();
    Shops(const Shops &) = delete;
    Shops &operator=(const Shops &) = delete;

    // Opens the engine's shop, building it first when needed; returns what
    // Db::open takes for it (the file, or the server database's address).
    QString use(Engine engine);
    // Closes the shop and removes the server's database; main() calls it
    // before the application object goes.
    void finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace mz::bench
