#pragma once

#include "support/shopgen.h"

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

// The seed of the shops benchmarks run on.
inline constexpr quint64 kShopSeed = 20260315;

// One shop database per engine, the first time a benchmark asks for it,
// kept for the whole run and removed at its end (the server's database
// dropped). Only one is open at a time, as the program holds one
// connection: use() opens the engine's shop, closing any other.
//
// A shop of the generator (shopgen.h) is made once and kept, named by its
// fingerprint and by the schema a new database gets, so that a shop made
// by other code or for another schema is never taken: on SQLite a file in
// the cache folder (MZ_BENCH_CACHE, else shop-cache beside the build's
// bin/), copied for each run; on the server a database of its own
// (mzshop_...), cloned for each run. The clock stands on the shop's last
// day while it is in use.
class Shops {
public:
    // A shop filled by `fill`, with the database open and migrated.
    explicit Shops(std::function<void()> fill);
    explicit Shops(const shopgen::Size &size, quint64 seed = kShopSeed);
    ~Shops();
    Shops(const Shops &) = delete;
    Shops &operator=(const Shops &) = delete;

    // Opens the engine's shop, building it first when needed; returns what
    // Db::open takes for it (the file, or the server database's address).
    QString use(Engine engine);
    // Closes the shop and removes the server's database; main() calls it
    // before the application object goes.
    void finish();
    // The generator's size of the shop; null for a filled one.
    const shopgen::Size *size() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace mz::bench
