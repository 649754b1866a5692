#pragma once

#include <QString>

// Operator passwords are kept only as argon2id hashes (libsodium's
// crypto_pwhash_str format, which carries its own salt and costs).
//
// Blanks around a password never count: the login drops them from what is
// typed, so they are dropped here too, both when hashing and when checking.
// Letter case does count.
namespace mz::passwords {

// The hash to store in usertable.密码. Throws mz::Error when the system
// cannot spare the memory the hash needs.
QString hash(const QString &password);

// True when the password matches a stored hash. A stored value that is not
// a hash of ours (empty, plain text) matches nothing.
bool verify(const QString &password, const QString &stored);

// True for a value hash() made.
bool isHash(const QString &stored);

// Hashing at the program's cost takes a noticeable fraction of a second on
// purpose; tests that log in many times make cheaper hashes with this.
// Checking works the same for both, since a hash names its own costs.
void useMinimumCostForTests();

} // namespace mz::passwords
