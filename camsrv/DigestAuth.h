#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

class QUrl;

// HTTP Digest access authentication (RFC 7616) with MD5 and qop="auth", as IP cameras and Qt's QAuthenticator
// speak it. Every challenge carries a fresh nonce; only nonces this camera issued are taken, each request count
// (nc) once, so a captured answer cannot be replayed.
class TDigestAuth {
public:
    explicit TDigestAuth(QString realm);

    enum class TResult {
        Accepted,
        Stale,   // the right credentials on a nonce that is unknown or used up: challenge again, stale=true
        Refused, // wrong or missing credentials
    };

    // The WWW-Authenticate value of a new challenge.
    QByteArray Challenge(bool stale = false);
    // Checks an Authorization header value against the request's method and target.
    TResult Check(const QByteArray& authorization, const QByteArray& method, const QUrl& target, const QString& user,
                  const QString& password);

    // The parameters of an authentication header (after its scheme): name=value or name="quoted value", names in
    // lower case. Empty for a header that does not parse.
    static QHash<QByteArray, QByteArray> Parameters(const QByteArray& text);
    static QByteArray Md5Hex(const QByteArray& data);

    static constexpr int kRememberedNonces = 1024; // the oldest are forgotten: a client then gets a stale challenge

private:
    QString Realm;
    QByteArray Opaque;
    QHash<QByteArray, quint32> LastCount; // issued nonce → the highest nc used with it
    QList<QByteArray> Issued;             // oldest first
};
