/*
 * Decides whether a request carries the one configured user's credentials, by mode. "none" lets
 * every request through, and "basic" compares the header with the expected Base64. Any other mode
 * goes to the digest checker, whose nonces are kept in Digest from one request to the next.
 */
#include "Authentication.h"

#include <QHttpServerRequest>

TAuthentication::TAuthentication(QString user, QString password)
    : User(std::move(user)), Password(std::move(password)), Digest(QString::fromLatin1(kRealm)) {}

QByteArray TAuthentication::Header(const QHttpServerRequest& request, const QByteArray& name) {
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QByteArray TAuthentication::Challenge(const QString& mode) {
    if (mode == QLatin1String("digest"))
        return Digest.Challenge();
    return QByteArray("Basic realm=\"") + kRealm + "\", charset=\"UTF-8\"";
}

bool TAuthentication::Check(const QHttpServerRequest& request, const QString& mode, QByteArray* challenge) {
    if (mode == QLatin1String("none"))
        return true;
    const QByteArray authorization = Header(request, "Authorization").trimmed();
    if (mode == QLatin1String("basic")) {
        const QByteArray expected = (User + QLatin1Char(':') + Password).toUtf8().toBase64();
        // For user u and password p the expected value is the Base64 of u:p, which is dTpw. The
        // scheme word may be in any case.
        if (authorization.left(6).toLower() == "basic " && authorization.mid(6).trimmed() == expected)
            return true;
        *challenge = Challenge(mode);
        return false;
    }
    // snapshots are only ever fetched with GET: other methods are refused before this
    switch (Digest.Check(authorization, "GET", request.url(), User, Password)) {
    case TDigestAuth::TResult::Accepted:
        return true;
    // Stale means the password was right but the nonce is unknown or its count was reused, so the
    // new challenge carries stale=true.
    case TDigestAuth::TResult::Stale:
        *challenge = Digest.Challenge(true);
        return false;
    case TDigestAuth::TResult::Refused:
        break;
    }
    *challenge = Digest.Challenge();
    return false;
}
