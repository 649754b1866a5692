#pragma once

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace mz {

// Makes the statements of one user action atomic: they all stay, on
// commit(), or none does, when the guard goes out of scope without it
// (an exception, an early return). Guards nest; an inner guard is a
// savepoint of the outer one.
//
// On its own it is for work that runs alone (the schema's steps at start,
// the copy onto an empty server): on PostgreSQL another workstation's
// change can make the engine end it (DbFault::Conflict), and only
// atomically() runs the work again. Every action of the shop's data is
// written through atomically().
class Transaction {
public:
    // Its turn among the write transactions of the program on PostgreSQL
    // (Dialect::writeTurn): none (work that runs alone anyway), beside the
    // others (a unit of work's first run), or alone (its run after a
    // collision). Only the outermost transaction takes one.
    enum class Turn { None, Shared, Alone };

    explicit Transaction(Turn turn = Turn::None);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    void rollBack();

    int m_level = 0;
    bool m_open = false;
};

namespace detail {
void runAtomically(const std::function<void()> &work);
} // namespace detail

// Runs `work` (and returns its result) as one transaction: every action
// that writes, so that what it checks before it writes (points left, the
// last administrator, a code already in use, the amount owed) still holds
// when it commits, on either engine, whatever other workstations do
// meanwhile. It runs as if alone (Dialect::beginWrite). When the engine
// ends it because another workstation's transaction collided with it
// (PostgreSQL's serialization failure or deadlock), or `work` meets a
// value a unique index keeps single (a number another workstation stored
// a moment earlier), everything is undone and `work` runs again, without
// the user seeing it, now seeing the other's change and this time alone
// among the writers (Dialect::writeTurn), so that it does not collide
// again. `work` must therefore only read and write the database (no
// messages, no changes to the program's own state until it returns). A
// collision that persists throws DbError saying that nothing was saved.
// Inside another transaction `work` simply runs as part of it; the
// outermost one decides.
template <typename Work>
auto atomically(Work &&work) -> std::invoke_result_t<Work &>
{
    using Result = std::invoke_result_t<Work &>;
    if constexpr (std::is_void_v<Result>) {
        detail::runAtomically([&] { work(); });
    } else {
        std::optional<Result> result;
        detail::runAtomically([&] { result.emplace(work()); });
        return std::move(*result);
    }
}

} // namespace mz
