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
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    int m_level = 0;
    bool m_open = false;
};

namespace detail {
void runAtomically(const std::function<void()> &work);
} // namespace detail

// Runs `work` (and returns its result) as one transaction for an action
// whose writes may collide with another workstation's: posting,
// numbering, confirming, receipts, repayments, stock-take. When the engine
// ends the transaction because of such a collision (PostgreSQL's
// serialization failure or deadlock), or `work` meets a value a unique
// index keeps single (a number another workstation stored a moment
// earlier), everything is undone and `work` runs again, up to a few times,
// without the user seeing it; `work` must
// therefore only read and write the database. A collision that persists
// throws DbError saying that nothing was saved. Inside another transaction
// `work` simply runs as part of it; the outermost one decides.
//
// Writers take the counter row (djno) or the rows they change first, so on
// PostgreSQL a second writer waits for the first rather than colliding.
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
