#include "AnswerBound.h"

#include "Connection.h"

#include <QSqlDriver>
#include <chrono>
#include <condition_variable>
#include <libpq-fe.h>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// One thread for the program: it shuts the socket of a round trip that outlived its bound. Arm and Disarm hold
// the same lock as the shutting, so a socket is never shut after its last bound ended.
class TAnswerWatchdog {
public:
    static TAnswerWatchdog& Instance() {
        static TAnswerWatchdog watchdog;
        return watchdog;
    }
    void Arm(int socket, int milliseconds) {
        std::lock_guard lock(Mutex);
        TWatch& watch = Watched[socket];
        ++watch.Depth;
        watch.Deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        Wake.notify_one();
    }
    void Disarm(int socket) {
        std::lock_guard lock(Mutex);
        const auto found = Watched.find(socket);
        if (found != Watched.end() && --found->second.Depth <= 0)
            Watched.erase(found);
    }
    bool Expired(int socket) {
        std::lock_guard lock(Mutex);
        const auto found = Watched.find(socket);
        return found != Watched.end() && found->second.Expired;
    }
    ~TAnswerWatchdog() {
        {
            std::lock_guard lock(Mutex);
            Stopping = true;
            Wake.notify_one();
        }
        Thread.join();
    }

private:
    struct TWatch {
        int Depth = 0;
        Clock::time_point Deadline;
        bool Expired = false;
    };
    TAnswerWatchdog() : Thread([this] { Watch(); }) {}
    void Watch() {
        std::unique_lock lock(Mutex);
        while (!Stopping) {
            auto next = Clock::time_point::max();
            for (auto& [socket, watch] : Watched) {
                if (watch.Expired)
                    continue;
                if (Clock::now() >= watch.Deadline) {
                    ::shutdown(socket, SHUT_RDWR); // the waiting poll() returns, the driver reports the connection lost
                    watch.Expired = true;
                } else {
                    next = std::min(next, watch.Deadline);
                }
            }
            if (next == Clock::time_point::max())
                Wake.wait(lock);
            else
                Wake.wait_until(lock, next);
        }
    }
    std::mutex Mutex;
    std::condition_variable Wake;
    std::map<int, TWatch> Watched; // by socket
    bool Stopping = false;
    std::thread Thread;
};

} // namespace

TAnswerBound::TAnswerBound(const QSqlDatabase& db, int milliseconds) : TAnswerBound(db.driver(), milliseconds) {}

TAnswerBound::TAnswerBound(const QSqlDriver* driver, int milliseconds) {
    const PGconn* connection = PostgresHandle(driver);
    Socket = connection ? PQsocket(connection) : -1;
    ProgramConnection = driver && driver == ProgramDatabase().driver();
    if (Socket >= 0)
        TAnswerWatchdog::Instance().Arm(Socket, milliseconds);
}

TAnswerBound::~TAnswerBound() {
    if (Socket < 0)
        return;
    if (Expired())
        NoteAnswerTimedOut(ProgramConnection); // shut at the very moment the answer came: the connection is gone all the same
    TAnswerWatchdog::Instance().Disarm(Socket);
}

bool TAnswerBound::Expired() const { return Socket >= 0 && TAnswerWatchdog::Instance().Expired(Socket); }
