/*
 * Provides the load, twin search, in-use check and guarded delete shared by the reference kinds,
 * each done with the inherited TQuery statement. Every method replaces the statement text and
 * binds :id itself, so two of them must not interleave on one object. LoadRow and FindTwin read
 * through Open, Eof and Next and raise on failure. CheckInUse uses the reporting CountWithId, so a
 * failing query becomes a refusal instead of an exception. DeleteUnreferenced deletes first and
 * then counts references, all inside RunTransaction.
 */
#include "ReferenceEntity.h"

#include "Transaction.h"
#include "AuditCapture.h"
#include "StorageServices.h"

bool TReferenceEntityImpl::LoadRow(const QString& table, int id, const std::function<void()>& fill) {
    CloseQuery();
    // Cleared before the query runs, so a missing row leaves no stored values from an earlier load
    // behind.
    Loaded.clear();
    SetSQL(QStringLiteral("select * from %1 where id = :id").arg(table));
    SetParam(QStringLiteral("id"), id);
    Open();
    const bool found = !Eof();
    if (found)
        fill();
    CloseQuery();
    return found;
}

namespace {
// Rolls a refused delete back.
struct TReferenced {};
} // namespace

// countSql counts at most one reference: whether one exists is all a refusal needs, and finding it costs the same
// however long the journal grows.
bool TReferenceEntityImpl::DeleteUnreferenced(int id, const QString& table, const QString& countSql,
                                              TDeleteCheck& check) {
    // Stays 0 when the transaction raises, so neither catch branch sees a stale count.
    int deleted = 0;
    try {
        RunTransaction([&] {
            NoteRowChange(table, id);
            SetSQL(QStringLiteral("delete from %1 where id = :id").arg(table));
            SetParam(QStringLiteral("id"), id);
            Exec();
            deleted = Rows;
            // The reference count runs only when a row was really deleted; a nonzero count throws
            // TReferenced out of the transaction body, which takes the delete back with it.
            if (deleted > 0 && CountWithIdRaising(countSql, id) != 0)
                throw TReferenced();
            // Reached only once the reference check has passed, so other stations never hear of a
            // refused delete.
            AnnounceChange(table, id);
        });
    } catch (const TReferenced&) {
        check.Refusal = QStringLiteral("другая станция только что сослалась на эту запись");
        return false;
    } catch (const std::exception& error) {
        ReportStorageError(QString::fromUtf8(error.what()) + QStringLiteral("\n@ TReferenceEntityImpl::DeleteUnreferenced"),
                    QStringLiteral("Сбой при выполнении запроса к БД"));
        return false;
    }
    // Both catches return before this line, so Gone is set only on success or a missing row: 0
    // rows deleted gives Gone true and false, 1 row gives Gone false and true.
    check.Gone = deleted == 0;
    return deleted > 0;
}

int TReferenceEntityImpl::FindTwin(const QString& sql, int id, const QString& column,
                                   const std::function<bool(const QString&)>& same) {
    SetSQL(sql);
    SetParam(QStringLiteral("id"), id);
    Open();
    int twin = 0;
    // The loop stops at the first row that same accepts. For example, with rows (7, "A") and (9,
    // "B") and same accepting "B", it returns 9.
    for (; twin == 0 && !Eof(); Next())
        if (same(GetText(column)))
            twin = GetInt(QStringLiteral("id"));
    CloseQuery();
    return twin;
}

TDeleteCheck TReferenceEntityImpl::CheckInUse(const QString& table, int id, const QString& usesSql,
                                              const std::function<QString(int uses)>& refusal) {
    TDeleteCheck check;
    const int rows = CountWithId(QStringLiteral("select count(*) as cnt from %1 where id = :id").arg(table), id);
    check.Gone = rows == 0;
    // A failed existence count (−1) leaves Gone false and skips the uses count. A missing row (0)
    // is also not counted. For example, rows 1 and uses 3 give refusal(3).
    const int uses = rows > 0 ? CountWithId(usesSql, id) : 0;
    if (rows < 0 || uses < 0)
        check.Refusal = QStringLiteral("не удалось проверить, используется ли запись");
    else if (uses > 0)
        check.Refusal = refusal(uses);
    return check;
}

QString InJournalEntries(int count) {
    // For example, 1, 21 and 101 take the singular form, while 5, 11 and 111 take the plural.
    const bool one = count % 10 == 1 && count % 100 != 11;
    return QStringLiteral("в %1 %2 журнала").arg(count).arg(one ? QStringLiteral("записи") : QStringLiteral("записях"));
}
