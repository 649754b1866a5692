#pragma once

#include "data/server.h"

#include <QString>

namespace mz {

// Why a connection to `address` failed, in the user's words, naming the
// server: the server does not answer, wants a password, refuses the user
// or the password, has no such database. Asks the server again through
// libpq to tell these apart (Qt gives only the text, in the client's or
// the server's language); `driverText` is the driver's own text, added
// when the reason is none of these.
QString postgresConnectFailure(const ServerAddress &address, const QString &driverText);

} // namespace mz
