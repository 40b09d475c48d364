/*
 * HTTP Digest with qop auth and MD5 for one realm. Challenge issues a fresh random nonce with a
 * last-used count of zero and remembers only the newest kRememberedNonces. Check parses the header
 * with Parameters, matches user, realm, algorithm, target and opaque, and recomputes the response.
 * It then accepts a known nonce only with a count above the last one used. Opaque stays the same
 * for the whole instance.
 */
#include "DigestAuth.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

namespace {

QByteArray RandomHex(int bytes) {
    QByteArray data(bytes, Qt::Uninitialized);
    // Sixteen random bytes come back as 32 hex characters.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(data.data()), bytes / 4);
    return data.toHex();
}

// The same resource: clients differ in what they percent-encode, so the decoded forms are compared.
bool SameTarget(const QByteArray& uri, const QUrl& target) {
    const QUrl given = QUrl::fromEncoded(uri);
    // Both path and query must match, so a snapshot URL with parameters must carry the same query
    // in the digest uri.
    return given.path(QUrl::FullyDecoded) == target.path(QUrl::FullyDecoded) &&
           given.query(QUrl::FullyDecoded) == target.query(QUrl::FullyDecoded);
}

} // namespace

TDigestAuth::TDigestAuth(QString realm) : Realm(std::move(realm)), Opaque(RandomHex(16)) {}

QByteArray TDigestAuth::Md5Hex(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

QByteArray TDigestAuth::Challenge(bool stale) {
    const QByteArray nonce = RandomHex(16);
    LastCount.insert(nonce, 0);
    Issued.append(nonce);
    // Issued keeps the order nonces were issued in, so the oldest is forgotten first; a client
    // still using it then gets Stale.
    while (Issued.size() > kRememberedNonces)
        LastCount.remove(Issued.takeFirst());
    QByteArray challenge = "Digest realm=\"" + Realm.toUtf8() + "\", qop=\"auth\", algorithm=MD5, nonce=\"" + nonce +
                           "\", opaque=\"" + Opaque + '"';
    if (stale)
        challenge += ", stale=true";
    return challenge;
}

QHash<QByteArray, QByteArray> TDigestAuth::Parameters(const QByteArray& text) {
    QHash<QByteArray, QByteArray> parameters;
    qsizetype i = 0;
    const qsizetype size = text.size();
    const auto skipBlanks = [&] {
        // Blanks and commas between pairs are skipped alike, so a separator may be repeated, or
        // missing after a quoted value.
        while (i < size && (text[i] == ' ' || text[i] == '\t' || text[i] == ','))
            ++i;
    };
    for (skipBlanks(); i < size; skipBlanks()) {
        const qsizetype nameStart = i;
        while (i < size && text[i] != '=' && text[i] != ',' && text[i] != ' ')
            ++i;
        const QByteArray name = text.mid(nameStart, i - nameStart).toLower();
        while (i < size && text[i] == ' ')
            ++i;
        // A name with no = after it spoils the whole header: the empty map that comes back makes
        // Check refuse.
        if (name.isEmpty() || i >= size || text[i] != '=')
            return {};
        ++i;
        while (i < size && text[i] == ' ')
            ++i;
        QByteArray value;
        if (i < size && text[i] == '"') {
            for (++i; i < size && text[i] != '"'; ++i) {
                // Inside quotes a backslash is dropped and the character after it is kept as is,
                // so an escaped quote does not end the value.
                if (text[i] == '\\' && i + 1 < size)
                    ++i;
                value += text[i];
            }
            if (i >= size)
                return {}; // the quote never closes
            ++i;
        } else {
            const qsizetype valueStart = i;
            while (i < size && text[i] != ',' && text[i] != ' ')
                ++i;
            value = text.mid(valueStart, i - valueStart);
        }
        // A repeated name keeps its last value.
        parameters.insert(name, value);
    }
    return parameters;
}

TDigestAuth::TResult TDigestAuth::Check(const QByteArray& authorization, const QByteArray& method, const QUrl& target,
                                        const QString& user, const QString& password) {
    const QByteArray header = authorization.trimmed();
    if (!header.toLower().startsWith("digest "))
        return TResult::Refused;
    const auto parameters = Parameters(header.mid(7));
    // nc must be exactly eight hex digits, for example 00000001.
    static const QRegularExpression countPattern(QStringLiteral("^[0-9a-fA-F]{8}$"));
    const QByteArray nonce = parameters.value("nonce");
    const QByteArray count = parameters.value("nc");
    const QByteArray clientNonce = parameters.value("cnonce");
    const QByteArray qop = parameters.value("qop");
    const QByteArray uri = parameters.value("uri");
    // A missing algorithm counts as MD5, and opaque is checked only when the client sends one.
    const QByteArray algorithm = parameters.value("algorithm", "MD5");
    if (parameters.value("username") != user.toUtf8() || parameters.value("realm") != Realm.toUtf8() || qop != "auth" ||
        algorithm.toUpper() != "MD5" || clientNonce.isEmpty() || nonce.isEmpty() ||
        !countPattern.match(QString::fromLatin1(count)).hasMatch() || !SameTarget(uri, target) ||
        (parameters.contains("opaque") && parameters.value("opaque") != Opaque))
        return TResult::Refused;
    // HA1 is MD5 of user:realm:password, and HA2 is MD5 of method:uri with the uri as the client
    // wrote it. The response is MD5 over HA1, nonce, nc, cnonce, qop and HA2 joined by colons,
    // compared in lower case.
    const QByteArray ha1 = Md5Hex(user.toUtf8() + ':' + Realm.toUtf8() + ':' + password.toUtf8());
    const QByteArray ha2 = Md5Hex(method + ':' + uri);
    const QByteArray expected = Md5Hex(ha1 + ':' + nonce + ':' + count + ':' + clientNonce + ':' + qop + ':' + ha2);
    if (parameters.value("response").toLower() != expected)
        return TResult::Refused;
    // the password is right; the nonce must be one of ours, and each count used once
    const quint32 used = count.toUInt(nullptr, 16);
    const auto issued = LastCount.find(nonce);
    // Counts start at zero for a new nonce, so nc 00000001 is accepted once. The same or a lower
    // count again, or a nonce never issued or already forgotten, gets Stale rather than Refused.
    if (issued == LastCount.end() || used <= issued.value())
        return TResult::Stale;
    issued.value() = used;
    return TResult::Accepted;
}
