/*
 * Stores single weights in the weighs table. Load reads one row by id and reports any row count
 * other than one. Save binds every stored field and leaves insert versus update to SaveRow by Id.
 * Delete removes all weighings of a measurement inside one transaction, noting the rows for the
 * audit before they go.
 */
#include "Weighing.h"

#include "TimeStamps.h"
#include "AuditCapture.h"
#include "Transaction.h"
#include "StorageServices.h"

void TVYKWeighing::Clear() {
    Calc = false;
    Type = 0;
    TimeStamp = QDateTime();
    AxleCount = 0;
    Num = 0;
    Weight = 0;
    Error = 0;
    Limit = 0;
    // Not stored, but reset too, so a reused object carries no bogie index from its last use.
    BogieIndex = 0;
    Id = 0;
}

TVYKWeighingImpl::TVYKWeighingImpl() { Clear(); }

bool TVYKWeighingImpl::Load(int id) {
    Clear();
    if (id == 0)
        return false;
    SetSQL(QStringLiteral("select * from weighs where id = :id"));
    SetParam(QStringLiteral("id"), id);
    Open();
    // A missing row (Rows 0) is reported as a failure as well, and Id stays 0, so Load returns
    // false.
    if (Rows == 1) {
        Weight = GetInt(QStringLiteral("weight"));
        TimeStamp = GetTimeStamp(QStringLiteral("time_stamp"));
        Type = GetInt(QStringLiteral("type"));
        Error = GetInt(QStringLiteral("error"));
        AxleCount = GetInt(QStringLiteral("axes_cnt"));
        Num = GetInt(QStringLiteral("num"));
        Limit = GetInt(QStringLiteral("limit"));
        Calc = GetInt(QStringLiteral("calc")) != 0;
        Id = id;
    } else {
        ReportStorageError(QStringLiteral("[ id %1, cnt %2 ]").arg(id).arg(Rows) + QStringLiteral("\n@ TVYKWeighingImpl::Load"),
                    QStringLiteral("Сбой при загрузке взвешивания из БД"));
    }
    // Reached on both branches, so the query is closed whether or not the row was found.
    CloseQuery();
    return Id != 0;
}

void TVYKWeighingImpl::Save() {
    SaveRow(Id, QStringLiteral("weighs"),
            QStringLiteral("INSERT INTO weighs (id, time_stamp, type, num, calc, axes_cnt, weight, error, \"limit\") "
                           "VALUES (:id, :time_stamp, :type, :num, :calc, :axes_cnt, :weight, :error, :limit)"),
            QStringLiteral("UPDATE weighs SET time_stamp = :time_stamp, type = :type, weight = :weight, "
                           "error = :error, \"limit\" = :limit, axes_cnt = :axes_cnt, num = :num, calc = :calc "
                           "WHERE id = :id"),
            [this] {
                // Formatted by FormatTimeStamp, as Load reads it back through GetTimeStamp.
                SetParam(QStringLiteral("time_stamp"), FormatTimeStamp(TimeStamp));
                SetParam(QStringLiteral("type"), Type);
                SetParam(QStringLiteral("num"), Num);
                SetParam(QStringLiteral("calc"), Calc);
                SetParam(QStringLiteral("axes_cnt"), AxleCount);
                SetParam(QStringLiteral("error"), Error);
                SetParam(QStringLiteral("limit"), Limit);
                SetParam(QStringLiteral("weight"), Weight);
            });
}

bool TVYKWeighingImpl::Delete(int measurementId) {
    int deleted = 0;
    try {
        RunTransaction([&] { // the weighings with their audit
            // Noted before the delete, while the rows can still be read.
            NoteRowsChange(QStringLiteral("weighs"), QStringLiteral("msr_id"), measurementId);
            SetSQL(QStringLiteral("delete from weighs where msr_id = :id"));
            SetParam(QStringLiteral("id"), measurementId);
            Exec();
            // Set inside the body, so if the transaction runs again it holds the count of the run
            // that committed; three weighings give 3 and true, none give 0 and false.
            deleted = Rows;
        });
    } catch (const std::exception& error) {
        ReportStorageError(QString::fromUtf8(error.what()) + QStringLiteral("\n@ TVYKWeighingImpl::Delete"),
                           QStringLiteral("Сбой при выполнении запроса к БД"));
        return false;
    }
    return deleted > 0;
}

std::unique_ptr<TEntity> TVYKWeighingImpl::CreateInstance() const { return std::make_unique<TVYKWeighingImpl>(); }
