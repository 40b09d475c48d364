/*
 * Sends the two fault bodies that never finish as announced. TDrip writes one byte per timer tick
 * from a buffer it repeats. THugeStream tops up the socket each time it drains, until the promised
 * total is sent, then closes. Both are children of the socket and hold it through QPointer, so
 * they stop once it disconnects or is destroyed.
 */
#include "Streams.h"

#include <QTcpSocket>

TDrip::TDrip(QTcpSocket* socket, QByteArray bytes) : QObject(socket), Socket(socket), Bytes(std::move(bytes)) {
    // One byte per second; the direct Next() call below sends the first byte at once instead of
    // waiting for the first tick.
    Timer.setInterval(1000);
    connect(&Timer, &QTimer::timeout, this, &TDrip::Next);
    connect(socket, &QAbstractSocket::disconnected, &Timer, &QTimer::stop);
    Timer.start();
    Next();
}

void TDrip::Next() {
    // Stops for good when the socket is gone, the connection has closed or there is nothing to
    // send; the empty check also keeps the modulo below from dividing by zero.
    if (!Socket || Socket->state() != QAbstractSocket::ConnectedState || Bytes.isEmpty()) {
        Timer.stop();
        return;
    }
    // Sent wraps around Bytes: with 3 bytes, the ticks send indices 0, 1, 2, 0, 1 and so on.
    Socket->write(Bytes.constData() + Sent % Bytes.size(), 1);
    ++Sent;
}

THugeStream::THugeStream(QTcpSocket* socket, QByteArray start, qint64 total)
    : QObject(socket), Socket(socket), Start(std::move(start)), Total(total) {
    // Each bytesWritten means the socket has drained some data, so Fill tops it up again.
    connect(socket, &QIODevice::bytesWritten, this, &THugeStream::Fill);
    Fill();
}

void THugeStream::Fill() {
    static const QByteArray zeros(kChunk, '\0');
    // two chunks in flight keep the connection busy without piling the body up in memory
    while (Socket && Socket->state() == QAbstractSocket::ConnectedState && Sent < Total &&
           Socket->bytesToWrite() < 2 * kChunk) {
        const qint64 size = qMin(kChunk, Total - Sent);
        // Start's bytes first, then zeros. A chunk that crosses the end of Start is cut there by
        // mid, and Sent grows by the real chunk size, so the zeros begin exactly where Start ends.
        const QByteArray chunk = Sent < Start.size() ? Start.mid(Sent, size) : zeros.left(size);
        Socket->write(chunk);
        Sent += chunk.size();
    }
    if (Socket && Sent >= Total) { // all of it is on its way: the answer is complete
        // Cuts the bytesWritten link so later drain signals cannot call Fill again after the close
        // has been asked.
        disconnect(Socket, nullptr, this, nullptr);
        Socket->disconnectFromHost();
    }
}
