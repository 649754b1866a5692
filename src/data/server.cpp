#include "data/server.h"

#include "data/applog.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace mz {

namespace {

// libpq settings a workstation may add to the address; anything else
// (a password above all) is refused rather than passed on.
bool allowedOption(const QString &key)
{
    // host, port, user and dbname are allowed too, but parse moves them into the address's fields
    // rather than into `options`; password is not listed.
    static const QStringList allowed = {
        QStringLiteral("sslmode"),        QStringLiteral("sslrootcert"), QStringLiteral("sslcert"),
        QStringLiteral("sslkey"),         QStringLiteral("connect_timeout"), QStringLiteral("host"),
        QStringLiteral("hostaddr"),       QStringLiteral("port"),        QStringLiteral("user"),
        QStringLiteral("dbname"),         QStringLiteral("application_name"),
        QStringLiteral("target_session_attrs"), QStringLiteral("keepalives"),
        QStringLiteral("gssencmode"),     QStringLiteral("passfile")};
    return allowed.contains(key);
}

// The address as a message may show it: a password written into it,
// by mistake, is not repeated on the screen or in a log.
QString withoutPassword(QString text)
{
    static const QRegularExpression inUserInfo(QStringLiteral("(://[^/@:]*):[^/@]*@"));
    static const QRegularExpression inQuery(QStringLiteral("([?&]password=)[^&]*"),
                                            QRegularExpression::CaseInsensitiveOption);
    text.replace(inUserInfo, QStringLiteral("\\1:***@"));
    text.replace(inQuery, QStringLiteral("\\1***"));
    return text;
}

// What is wrong with an address QUrl cannot read, in the user's words
// (QUrl says it in English).
QString addressProblem(const QString &text)
{
    // Captures the host and port after an optional user part; withPort then splits off a bracketed
    // IPv6 host or everything up to the first colon.
    static const QRegularExpression authority(QStringLiteral("^[A-Za-z]+://(?:[^/?#@]*@)?([^/?#]*)"));
    const QString hostPort = authority.match(text).captured(1);
    static const QRegularExpression withPort(QStringLiteral("^(\\[[^\\]]*\\]|[^:]*)(?::(.*))?$"));
    const QRegularExpressionMatch m = withPort.match(hostPort);
    const QString host = m.captured(1);
    const QString port = m.captured(2);
    // A colon with nothing after it still counts as a port: "db:" gives an empty port, which fails
    // toInt and is reported. "db:99999" is reported as out of range.
    if (m.hasCaptured(2)) {
        bool ok = false;
        const int n = port.toInt(&ok);
        if (!ok || n < 1 || n > 65535)
            return QStringLiteral("端口“%1”应是 1 到 65535 之间的数字").arg(port);
    }
    // An empty host passes; the port is checked before the host, and only when both look right is
    // the general format message given.
    static const QRegularExpression hostName(QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[\\p{L}\\p{N}._~%-]*)$"));
    if (!hostName.match(host).hasMatch())
        return QStringLiteral("服务器名“%1”中有不能用的字符").arg(host);
    return QStringLiteral("写法不对，应写成 postgresql://用户@服务器:端口/数据库名称（用户名或数据库名称中的特殊字符要写成 %xx）");
}

} // namespace

bool ServerAddress::isServerAddress(const QString &text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

bool ServerAddress::parse(const QString &text, ServerAddress *address, QString *error)
{
    // Writes the message with any password masked, only when `error` is given, and returns false
    // so each check can `return fail(...)`.
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("数据库地址 %1 不对：%2。").arg(withoutPassword(text), why);
        return false;
    };
    if (!isServerAddress(text))
        return fail(QStringLiteral("应以 postgresql:// 开头"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) {
        applog::write(QStringLiteral("address %1: %2").arg(withoutPassword(text), withoutPassword(url.errorString())));
        return fail(addressProblem(text));
    }
    // A colon in the user part means a password was written into the address.
    if (url.userInfo(QUrl::FullyEncoded).contains(QLatin1Char(':')))
        return fail(QStringLiteral("密码不能写在地址里，请用环境变量 PGPASSWORD 或 ~/.pgpass 文件"));
    ServerAddress a;
    a.user = url.userName(QUrl::FullyDecoded);
    a.host = url.host(QUrl::FullyDecoded);
    a.port = url.port(-1);
    // The path without its leading slash; a deeper path is refused below.
    a.database = url.path(QUrl::FullyDecoded).mid(1);
    if (a.database.contains(QLatin1Char('/')))
        return fail(QStringLiteral("数据库名称中不能有 /"));
    const QUrlQuery query(url);
    // Query items override the URL's parts, and a later item overrides an earlier one. A port that
    // does not read as a number becomes 0, which server() and keywords() treat as no port.
    for (const auto &[key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("password"))
            return fail(QStringLiteral("密码不能写在地址里，请用环境变量 PGPASSWORD 或 ~/.pgpass 文件"));
        if (!allowedOption(key))
            return fail(QStringLiteral("不认识的设置 %1").arg(key));
        if (key == QLatin1String("host"))
            a.host = value;
        else if (key == QLatin1String("port"))
            a.port = value.toInt();
        else if (key == QLatin1String("user"))
            a.user = value;
        else if (key == QLatin1String("dbname"))
            a.database = value;
        else
            a.options.append({key, value});
    }
    // The database may come from the path or from dbname, but one of them must give it.
    if (a.database.isEmpty())
        return fail(QStringLiteral("没有数据库名称（postgresql://用户@服务器:端口/数据库名称）"));
    // `address` is written only when every check has passed.
    if (address)
        *address = a;
    return true;
}

QString ServerAddress::url() const
{
    QUrl u;
    u.setScheme(QStringLiteral("postgresql"));
    u.setUserName(user);
    // A socket folder goes in the query, as libpq writes it.
    const bool socket = host.startsWith(QLatin1Char('/'));
    if (!socket)
        u.setHost(host);
    u.setPort(port);
    u.setPath(QLatin1Char('/') + database);
    QUrlQuery q;
    if (socket)
        q.addQueryItem(QStringLiteral("host"), host);
    for (const auto &[key, value] : options)
        q.addQueryItem(key, value);
    if (!q.isEmpty())
        u.setQuery(q);
    return u.toString();
}

QString ServerAddress::server() const
{
    // An empty host is shown as localhost.
    const QString h = host.isEmpty() ? QStringLiteral("localhost") : host;
    return port > 0 ? QStringLiteral("%1:%2").arg(h).arg(port) : h;
}

QString ServerAddress::description() const
{
    return QStringLiteral("数据库服务器 %1 上的数据库 %2").arg(server(), database);
}

// `otherDatabase` replaces only dbname, which lets the probes reach a maintenance database with
// the same settings. The order is host, port, user, dbname, the options, a 10-second
// connect_timeout when the options give none, and client_encoding last.
QList<QPair<QByteArray, QByteArray>> ServerAddress::keywords(const QString &otherDatabase) const
{
    QList<QPair<QByteArray, QByteArray>> k;
    if (!host.isEmpty())
        k.append(qMakePair(QByteArray("host"), host.toUtf8()));
    if (port > 0)
        k.append(qMakePair(QByteArray("port"), QByteArray::number(port)));
    if (!user.isEmpty())
        k.append(qMakePair(QByteArray("user"), user.toUtf8()));
    k.append(qMakePair(QByteArray("dbname"), (otherDatabase.isEmpty() ? database : otherDatabase).toUtf8()));
    bool timeout = false;
    for (const auto &[key, value] : options) {
        k.append(qMakePair(key.toUtf8(), value.toUtf8()));
        timeout = timeout || key == QLatin1String("connect_timeout");
    }
    // A server that does not answer is reported in seconds, not minutes.
    if (!timeout)
        k.append(qMakePair(QByteArray("connect_timeout"), QByteArray("10")));
    k.append(qMakePair(QByteArray("client_encoding"), QByteArray("UTF8")));
    return k;
}

// host, port, user and dbname go through the QSqlDatabase setters; every other keyword is joined
// with ';', for example "sslmode=require;connect_timeout=10;client_encoding=UTF8".
void ServerAddress::applyTo(QSqlDatabase &db) const
{
    db.setHostName(host);
    if (port > 0)
        db.setPort(port);
    db.setUserName(user);
    db.setDatabaseName(database);
    QStringList connectOptions;
    for (const auto &[key, value] : keywords()) {
        if (key != "host" && key != "port" && key != "user" && key != "dbname")
            connectOptions << QString::fromUtf8(key + '=' + value);
    }
    db.setConnectOptions(connectOptions.join(QLatin1Char(';')));
}

} // namespace mz
