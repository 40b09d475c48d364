#pragma once

#include <QByteArray>
#include <QList>
#include <utility>

class QTcpSocket;

// HTTP/1.1 answers written straight onto the socket: the camera's faults need every byte in its own hands.
// Every answer says "Connection: close" and the connection ends when it has been sent; a camera needs no more.
namespace Http {

using THeaders = QList<std::pair<QByteArray, QByteArray>>;

QByteArray Reason(int status);
// The status line and the headers, with the blank line that ends them.
QByteArray Head(int status, const THeaders& headers);
// A whole answer with its Content-Type and Content-Length; the connection closes once it is out.
void Answer(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body,
            const THeaders& headers = {});
// A short plain text, as /control, /stats and the errors answer.
void Text(QTcpSocket* socket, int status, const QString& text, const THeaders& headers = {});

} // namespace Http
