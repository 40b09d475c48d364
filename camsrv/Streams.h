#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QTcpSocket;

// Bodies that never end as promised. Each lives as a child of its connection, so it goes with it: a client that
// gives up mid-answer ends the stream, and nothing is written to a connection that is gone.

// One byte a second of a body that was announced far longer: a camera whose link has all but died.
class TDrip : public QObject {
    Q_OBJECT
public:
    TDrip(QTcpSocket* socket, QByteArray bytes);

private:
    void Next();

    QPointer<QTcpSocket> Socket;
    QByteArray Bytes; // sent round and round
    qsizetype Sent = 0;
    QTimer Timer;
};

// A body of total bytes that starts with start and goes on with zeros, written a chunk at a time as the
// connection drains: the client is flooded, the camera never holds more than a chunk or two.
class THugeStream : public QObject {
    Q_OBJECT
public:
    THugeStream(QTcpSocket* socket, QByteArray start, qint64 total);

    static constexpr qint64 kChunk = 64 * 1024;

private:
    void Fill();

    QPointer<QTcpSocket> Socket;
    QByteArray Start;
    qint64 Total;
    qint64 Sent = 0;
};
