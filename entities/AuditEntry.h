#pragma once

#include "Entity.h"

#include <QString>

// One row of the audit as a list shows it: read, never written or deleted (the audit only grows).
class TAuditEntry : public TEntity {
public:
    int TypeCode() const override { return TYPE_AUDIT; }
    bool Load(int id) override;
    // Raises: the audit is never changed by hand.
    void Save() override;
    bool Delete(int id) override;
    std::unique_ptr<TEntity> CreateInstance() const override { return std::make_unique<TAuditEntry>(); }
    void Clear() override;

    QString At, Station, Operator, Approver, Act, Table, Before, After;
    qint64 RowId = 0;
};

// What changed between the audited texts of a row, as a person reads it: "netto: 0 → 1000; document: «» → «ТТН-1»"
// for a change, the row's own lines for an insert or a delete, the event's text for an act on no row.
QString AuditChangeText(const QString& before, const QString& after);
