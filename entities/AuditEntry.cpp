/*
 * Reads one audit row into TAuditEntry for display and refuses any write. It also turns a pair of
 * audited row texts into a readable summary built from the name/value pairs AuditFields yields.
 */
#include "AuditEntry.h"

#include "AuditTrail.h"
#include "Exception.h"
#include "Query.h"

#include <QStringList>

namespace {

QString Joined(const QString& text) {
    QStringList parts;
    for (const auto& [name, value] : AuditFields(text))
        parts.append(name + QLatin1Char('=') + value);
    return parts.join(QStringLiteral("; "));
}

} // namespace

// With one side empty, every field of the other side is listed as name=value, joined by "; ".
// Otherwise only the fields of after whose value differs from before are listed. A field found
// only in after shows as «» → «value», and a field found only in before is not listed.
QString AuditChangeText(const QString& before, const QString& after) {
    if (before.isEmpty())
        return Joined(after);
    if (after.isEmpty())
        return Joined(before);
    const auto was = AuditFields(before), is = AuditFields(after);
    QStringList changes;
    for (const auto& [name, value] : is) {
        QString old;
        // If before names a field twice, the last value found is the one compared.
        for (const auto& [oldName, oldValue] : was)
            if (oldName == name)
                old = oldValue;
        if (old != value)
            changes.append(QStringLiteral("%1: «%2» → «%3»").arg(name, old, value));
    }
    return changes.join(QStringLiteral("; "));
}

bool TAuditEntry::Load(int id) {
    Clear();
    TQuery query;
    query.SetSQL(QStringLiteral("select id, at, station, operator, approver, act, tbl, row_id, before_text, after_text "
                                "from audit where id = :id"));
    query.SetParam(QStringLiteral("id"), id);
    // Returns false both when the query failed (OpenQuery has already reported it) and when no row
    // has this id.
    if (!query.OpenQuery() || query.Eof())
        return false;
    Id = query.GetInt(QStringLiteral("id"));
    At = query.GetText(QStringLiteral("at"));
    Station = query.GetText(QStringLiteral("station"));
    Operator = query.GetText(QStringLiteral("operator"));
    Approver = query.GetText(QStringLiteral("approver"));
    Act = query.GetText(QStringLiteral("act"));
    Table = query.GetText(QStringLiteral("tbl"));
    // row_id is read as text and converted, so an empty value gives 0.
    RowId = query.GetText(QStringLiteral("row_id")).toLongLong();
    Before = query.GetText(QStringLiteral("before_text"));
    After = query.GetText(QStringLiteral("after_text"));
    return true;
}

void TAuditEntry::Save() { throw Exception("Журнал изменений не изменяется."); }

bool TAuditEntry::Delete(int) { return false; }

void TAuditEntry::Clear() { *this = TAuditEntry(); }
