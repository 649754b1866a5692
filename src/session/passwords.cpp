/*
 * Hashes and checks operator passwords with libsodium's argon2id string format, initializing the
 * library once per process on first use. A process-wide flag switches new hashes to the minimum
 * costs.
 */
#include "session/passwords.h"

#include "data/error.h"

#include <sodium.h>

#include <atomic>

namespace mz::passwords {

namespace {

// Read only by hash(); verify() takes the costs from the stored string itself.
std::atomic<bool> g_minimumCost{false};

void ensureSodium()
{
    // sodium_init is safe to call again; it returns 1 when already done.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Error(QStringLiteral("密码库无法初始化。"));
}

} // namespace

QString hash(const QString &password)
{
    ensureSodium();
    // Trimmed before encoding, exactly as in verify(), so both sides hash the same bytes.
    const QByteArray utf8 = password.trimmed().toUtf8();
    const bool cheap = g_minimumCost.load();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          cheap ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          cheap ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw Error(QStringLiteral("内存不足，无法保存密码。"));
    // libsodium writes a NUL-terminated ASCII string, and fromLatin1 stops at that NUL.
    return QString::fromLatin1(out);
}

bool verify(const QString &password, const QString &stored)
{
    // Checked before initialization, so a value that is not a hash returns false without touching
    // the library.
    if (!isHash(stored))
        return false;
    ensureSodium();
    const QByteArray utf8 = password.trimmed().toUtf8();
    const QByteArray h = stored.toLatin1();
    return crypto_pwhash_str_verify(h.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size()))
        == 0;
}

bool isHash(const QString &stored)
{
    // Shorter than STRBYTES, because the string plus its terminating NUL must fit the buffer that
    // hash() fills.
    return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX))
        && stored.size() < crypto_pwhash_STRBYTES;
}

void useMinimumCostForTests() { g_minimumCost = true; }

} // namespace mz::passwords
