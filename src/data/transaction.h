#pragma once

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

} // namespace mz
