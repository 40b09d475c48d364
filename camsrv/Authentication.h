#pragma once

#include "DigestAuth.h"

#include <QByteArray>
#include <QString>

class QHttpServerRequest;

// The camera's one user, asked for as the request's mode says: "none", "basic" or "digest".
class TAuthentication {
public:
    TAuthentication(QString user, QString password);

    static constexpr const char* kRealm = "camsrv";

    // Whether the request may have a snapshot; when not, *challenge is the WWW-Authenticate value of the 401.
    bool Check(const QHttpServerRequest& request, const QString& mode, QByteArray* challenge);
    // A challenge for the mode (Basic for "none"): what a camera that refuses everyone still sends.
    QByteArray Challenge(const QString& mode);

    // A request header by name, whatever its case.
    static QByteArray Header(const QHttpServerRequest& request, const QByteArray& name);

private:
    QString User;
    QString Password;
    TDigestAuth Digest;
};
