#pragma once

#include <QString>
#include <functional>
#include <utility>

// A transaction on statements the owner runs itself (vykdb's whole-database changes and reads at one moment, the
// schema's creation): begun here, committed or ended by the owner, rolled back when the scope is left without
// either (a raise on the way).
class TTransactionScope {
public:
    // run raises on a failure; rollback never does.
    TTransactionScope(std::function<void(const QString&)> run, std::function<void()> rollback, const QString& begin)
        : Run(std::move(run)), Rollback(std::move(rollback)) {
        Run(begin);
        Open = true;
    }
    TTransactionScope(TTransactionScope&& other) noexcept
        : Run(std::move(other.Run)), Rollback(std::move(other.Rollback)), Open(std::exchange(other.Open, false)) {}
    TTransactionScope(const TTransactionScope&) = delete;
    TTransactionScope& operator=(const TTransactionScope&) = delete;
    TTransactionScope& operator=(TTransactionScope&&) = delete;
    ~TTransactionScope() {
        if (Open)
            Rollback();
    }

    void Commit() { Finish(QStringLiteral("COMMIT")); }
    // Ends a transaction that changed nothing worth keeping; a failure raises as any statement's.
    void End() { Finish(QStringLiteral("ROLLBACK")); }
    // Runs a statement inside the transaction.
    void Exec(const QString& statement) { Run(statement); }

private:
    void Finish(const QString& statement) {
        Open = false;
        try {
            Run(statement);
        } catch (...) {
            Rollback(); // a COMMIT refused (a busy SQLite database) leaves the transaction open: it is not kept
            throw;
        }
    }

    std::function<void(const QString&)> Run;
    std::function<void()> Rollback;
    bool Open = false;
};
