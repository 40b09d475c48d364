#pragma once

class QObject;

// SIGTERM and SIGINT end the event loop, so a stand-in server closes its sockets as on any other way out. The
// signal only writes a byte; the loop quits when it reads it, under context.
void QuitOnTerminate(QObject* context);
