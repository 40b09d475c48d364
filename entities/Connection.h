#pragma once

#include "AnswerBound.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

// The program's database connection after it is open: which opening it is (statements are prepared on one), a
// bound on how long a single statement waits for a server that took the connection and then fell silent, and
// noticing that a server connection was lost so that the next use opens it anew.

class QSqlDriver;
struct pg_conn;
// The PostgreSQL connection behind a driver, also one that broke; null on another driver or a closed one.
pg_conn* PostgresHandle(const QSqlDriver* driver);

// The program's connection, never opened by asking for it: Qt would open a PostgreSQL connection that broke anew
// behind the program's back, without its session settings, under statements prepared on the old one.
QSqlDatabase ProgramDatabase();

// A value of a libpq connection string ("dbname='…'"), quoted so that spaces and quotes in it stay its own.
QString QuotedConnectionValue(const QString& value);

// The program's connection was opened: whatever loss was noted belonged to the connection before.
void NoteConnectionOpened();

// Runs query (the prepared one when statement is empty) on its connection under a TAnswerBound of the given
// time, so a silent server gives a connection failure instead of a wait for ever.
bool RunWatched(QSqlQuery& query, const QString& statement = {}, int milliseconds = kAnswerSeconds * 1000);

// A bound expired: the last statement timed out, and on the program's connection the connection is lost.
void NoteAnswerTimedOut(bool programConnection);
// After a failed statement: when the server connection itself is gone (or was cut by the bound above), notes it
// lost; the next TQuery statement opens it anew first.
void NoteConnectionFailure(const QSqlDatabase& db, const QSqlError& error);
bool ConnectionLost();
// Another part of the program saw the server go (the change listener): the next statement reopens first.
void MarkConnectionLost();
// Whether the last watched statement was cut because the server stayed silent.
bool LastStatementTimedOut();
// Opens a lost connection again (close, open, the session settings); true when it is usable. Without a loss
// nothing happens and true is returned; within kReopenPauseMs of a failed attempt it fails at once.
bool ReopenLostConnection();
// Opens the program's connection anew at once, whatever its state, waiting for the server at most
// connectSeconds (2 at least: libpq's smallest time-out); true when it is usable.
bool ReopenConnectionNow(int connectSeconds);
// After a failed attempt, the next is made no sooner than this.
constexpr int kReopenPauseMs = 3000;
