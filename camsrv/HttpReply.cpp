/*
 * Builds and sends whole HTTP/1.1 answers: Reason turns a status into its phrase, Head joins the
 * status line and headers, Answer adds the content headers and writes everything before asking the
 * socket to close, and Text wraps a UTF-8 line in a plain-text Answer.
 */
#include "HttpReply.h"

#include <QString>
#include <QTcpSocket>

namespace Http {

QByteArray Reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 500:
        return "Internal Server Error";
    // An unlisted status still gives a well-formed line, e.g. 418 becomes "HTTP/1.1 418 Unknown".
    default:
        return "Unknown";
    }
}

QByteArray Head(int status, const THeaders& headers) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + Reason(status) + "\r\n";
    for (const auto& [name, value] : headers)
        head += name + ": " + value + "\r\n";
    return head + "\r\n";
}

void Answer(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body, const THeaders& headers) {
    // The fixed headers come first and the caller's are appended after them, so the caller cannot
    // replace them and a repeated name is sent twice.
    THeaders all{{"Content-Type", type}, {"Content-Length", QByteArray::number(body.size())}, {"Connection", "close"}};
    all += headers;
    socket->write(Head(status, all) + body);
    socket->disconnectFromHost(); // after what is written has gone out
}

void Text(QTcpSocket* socket, int status, const QString& text, const THeaders& headers) {
    Answer(socket, status, "text/plain; charset=utf-8", text.toUtf8() + '\n', headers);
}

} // namespace Http
