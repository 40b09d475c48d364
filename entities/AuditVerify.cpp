/*
 * Verifies the audit in two ways: the hash chain itself, and the audited tables against the last
 * state the audit recorded for each row. WalkAudit streams the audit once in id order. It checks
 * that ids are consecutive, that each record links to the previous hash and that its hash matches
 * its content. Optionally it keeps, per table and row id, a 64-bit mark of the row's last
 * after_text. CheckHead then compares audit_head with where the walk ended. CompareRows streams
 * each audited table, rebuilds the same text from its bytes and compares marks, reporting changed
 * and inserted rows. It marks the rows it sees so that audited rows never seen are reported as
 * deleted. The public functions combine these passes, and AuditToolChanges turns the row
 * differences into new audit records.
 */
#include "AuditVerify.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "Exception.h"
#include "AuditRowReader.h"
#include "Photos.h"
#include "Schema.h"
#include "SqlDialect.h"
#include "StorageServices.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstring>
#include <limits>
#include <sodium.h>
#include <unordered_map>
#include <vector>

namespace {

// Raises with the name of what was being read and the driver's text.
void Run(QSqlQuery& query, const QString& what) {
    if (!RunWatched(query))
        throw Exception(QStringLiteral("%1 не читается: %2").arg(what, DriverText(query.lastError())).toStdString());
}

// Fields are compared by position, not by name. Example: "a=10" audited against "a=12" stored
// gives "a: … «10» … «12»". An extra stored field appears with an empty audited value, and an
// extra audited field with an empty table value.
QString Differences(const QString& audited, const QString& stored) {
    const auto was = AuditFields(audited), is = AuditFields(stored);
    QStringList differences;
    for (qsizetype i = 0; i < std::max(was.size(), is.size()); ++i) {
        const auto field = i < was.size() ? was[i] : std::pair<QString, QString>{is[i].first, QString()};
        const QString now = i < is.size() ? is[i].second : QString();
        if (field.second != now)
            differences.append(QStringLiteral("%1: в журнале изменений «%2», в таблице «%3»").arg(field.first, field.second, now));
    }
    return differences.join(QStringLiteral("; "));
}

// Index order used by WalkAudit: 0 id, 6 tbl, 7 row_id, 9 after_text, 10 prev_hash, 11 hash.
const QString kAuditColumns = QStringLiteral("id, at, station, operator, approver, act, tbl, row_id, before_text, "
                                             "after_text, prev_hash, hash");

// A row's audited text by a 64-bit mark of a cryptographic hash (BLAKE2b): nobody can make a changed row give the
// same mark, as they could with a checksum.
quint64 Mark(QByteArrayView text) {
    // sodium_init runs once, on the first mark.
    static const bool ready = sodium_init() >= 0;
    static_cast<void>(ready);
    unsigned char digest[crypto_generichash_BYTES_MIN];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), size_t(text.size()),
                       nullptr, 0);
    quint64 mark = 0;
    std::memcpy(&mark, digest, sizeof mark);
    // Clearing the two low bits and setting bit 0 means a present state is never 0, since 0 stands
    // for no row. Comparisons mask both low bits, so 62 digest bits count.
    return (mark & ~quint64(3)) | 1; // bit 0: a state is there; bit 1: its row was seen in the table
}

// The last audited state of each row of one table, by id: ids as the program gives them are dense, so a vector
// holds them (8 bytes a row); an id far beyond the others goes to a map.
class TRowStates {
public:
    // The pointer points into storage and is valid until a Set grows Dense or rehashes Sparse. A
    // Dense slot holding 0 is returned as a pointer to 0, not as null.
    quint64* Find(qint64 id) {
        if (id >= 0 && id < qint64(Dense.size()))
            return &Dense[size_t(id)];
        const auto found = Sparse.find(id);
        return found == Sparse.end() ? nullptr : &found->second;
    }
    // A 0 state for an id beyond Dense needs no slot, because an absent slot already reads as
    // none. Growth leaves a quarter of headroom: id 100 resizes to 126. Negative ids and ids of
    // 64,000,000 or more go to Sparse.
    void Set(qint64 id, quint64 state) {
        if (id >= 0 && id < kDenseLimit) {
            if (id >= qint64(Dense.size())) {
                if (state == 0)
                    return;
                Dense.resize(size_t(id + 1 + id / 4), 0);
            }
            Dense[size_t(id)] = state;
        } else {
            Sparse[id] = state;
        }
    }
    // Dense ids come in ascending order, Sparse ids in hash order; zero states are skipped.
    template <typename Each> void ForEach(Each each) {
        for (size_t id = 0; id < Dense.size(); ++id)
            if (Dense[id] != 0)
                each(qint64(id), Dense[id]);
        for (const auto& [id, state] : Sparse)
            if (state != 0)
                each(id, state);
    }

private:
    static constexpr qint64 kDenseLimit = 64'000'000;
    std::vector<quint64> Dense;
    std::unordered_map<qint64, quint64> Sparse;
};

using TTableStates = std::vector<TRowStates>; // in the order of AuditedTables()

// One pass over the audit from the row after from: the links (when fault is given) and the last state of every
// row (when states is given). Returns the last row.
TAuditHead WalkAudit(const QSqlDatabase& db, const TAuditFaultSink* fault, const TAuditHead& from, TTableStates* states) {
    // Table names as UTF-8, so they compare directly with the raw tbl bytes.
    std::vector<QByteArray> tables;
    for (const QString& table : AuditedTables())
        tables.push_back(table.toUtf8());
    // Only records with id above from.Id, in ascending id order.
    const auto reader = TAuditRowReader::Open(db, kAuditColumns, QStringLiteral("audit"), QStringLiteral("id"), {}, from.Id);
    qint64 lastId = from.Id;
    // The hex hash is ASCII, so Latin-1 gives its exact bytes.
    QByteArray lastHash = from.Hash.toLatin1(), canonical;
    while (reader->Next()) {
        const qint64 id = reader->Int(0);
        if (fault) {
            const QByteArrayView previous = reader->Bytes(10);
            // Example: last id 5, next id 8 gives "records 6–7 deleted"; next id 7 gives the
            // single-record text. After a gap, the link is not checked for that record.
            if (id != lastId + 1)
                (*fault)({TAuditFault::MissingRows, QStringLiteral("audit"), lastId + 1,
                          id == lastId + 2 ? QStringLiteral("запись удалена из журнала изменений")
                                           : QStringLiteral("записи №%1–%2 удалены из журнала изменений").arg(lastId + 1).arg(id - 1)});
            else if (previous != lastHash)
                (*fault)({TAuditFault::BrokenLink, QStringLiteral("audit"), id,
                          QStringLiteral("звено цепочки нарушено: хеш предыдущей записи не совпадает")});
            // The hash is recomputed from the record's own stored prev_hash, not lastHash, so a
            // broken link and altered content are reported separately.
            canonical.clear();
            for (int column = 0; column <= 10; ++column)
                AppendAuditField(canonical, reader->Bytes(column));
            if (AuditHashOfBytes(previous, canonical) != reader->Bytes(11))
                (*fault)({TAuditFault::AlteredRow, QStringLiteral("audit"), id,
                          QStringLiteral("запись журнала изменений изменена: её хеш не совпадает с её содержимым")});
        }
        if (states) {
            // Records whose tbl matches no audited table, such as acts on no row, leave no state.
            // Later records overwrite earlier ones, and an empty after_text (a deletion) sets 0.
            const QByteArrayView table = reader->Bytes(6);
            for (size_t t = 0; t < tables.size(); ++t)
                if (table == tables[t]) {
                    const QByteArrayView after = reader->Bytes(9);
                    (*states)[t].Set(reader->Int(7), after.isEmpty() ? 0 : Mark(after));
                }
        }
        lastId = id;
        // Copied because the reader's views end at the next Next.
        lastHash = reader->Bytes(11).toByteArray();
    }
    // With no records after from, from itself is returned.
    return {lastId, QString::fromLatin1(lastHash)};
}

// The head row must name the chain's last row: ahead of it is a tail cut off, behind it rows appended outside.
void CheckHead(const QSqlDatabase& db, const TAuditFaultSink& fault, const TAuditHead& last) {
    // Example: head 12 but the walk ended at 10 means records after 10 were removed; head 9 with
    // the walk at 10 means record 10 was appended outside.
    const TAuditHead head = ReadAuditHead(db);
    if (head.Id != last.Id || head.Hash != last.Hash)
        fault({TAuditFault::HeadMismatch, QStringLiteral("audit"), head.Id,
               head.Id > last.Id ? QStringLiteral("последние записи журнала изменений (после №%1) удалены").arg(last.Id)
                                 : QStringLiteral("последняя запись журнала изменений №%1 не та, что записала программа (после неё №%2)")
                                       .arg(head.Id)
                                       .arg(last.Id)});
}

// The newest after_text for the row, or an empty string when the audit has none. This runs one
// query per fault, only where a fault is reported.
QString LastAuditedText(const QSqlDatabase& db, const QString& table, qint64 id) {
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select after_text from audit where tbl = ? and row_id = ? order by id desc limit 1"));
    query.addBindValue(table);
    query.addBindValue(id);
    Run(query, QStringLiteral("Журнал изменений"));
    return query.next() ? query.value(0).toString() : QString();
}

// Every row of the audited tables against the states: changed, inserted and (rows never seen) deleted outside.
qint64 CompareRows(const QSqlDatabase& db, const TAuditFaultSink& fault, TTableStates& states) {
    qint64 compared = 0;
    QByteArray text;
    for (qsizetype t = 0; t < AuditedTables().size(); ++t) {
        const QString& table = AuditedTables()[t];
        TRowStates& rows = states[size_t(t)];
        // rows audited in a table that is gone are found below as deleted
        if (TSqlDialect::Of(db).TableExists(db, table)) {
            const QStringList& columns = AuditedColumns(table);
            std::vector<QByteArray> prefixes;
            QStringList quoted;
            for (const QString& column : columns) {
                // The bytes built here match AuditRowText for the same row. A NULL column reads as
                // empty bytes, just as AuditRowText writes a NULL as the empty text.
                prefixes.push_back(column.toUtf8() + '=');
                quoted.append(QLatin1Char('"') + column + QLatin1Char('"'));
            }
            const auto reader = TAuditRowReader::Open(db, quoted.join(QStringLiteral(", ")), table, QStringLiteral("id"));
            while (reader->Next()) {
                ++compared;
                text.clear();
                for (size_t column = 0; column < prefixes.size(); ++column) {
                    text += prefixes[column];
                    AppendAuditField(text, reader->Bytes(int(column)));
                }
                const qint64 id = reader->Int(0);
                // No state, or a 0 state because the last audited act deleted the row, means the
                // row was inserted outside.
                quint64* state = rows.Find(id);
                if (!state || *state == 0) {
                    fault({TAuditFault::InsertedOutside, table, id, QStringLiteral("добавлено вне программы"), {}, QString::fromUtf8(text)});
                    continue;
                }
                // Both low bits are masked: bit 1 may already be set in the stored state, and bit
                // 0 is always set in Mark.
                if ((*state & ~quint64(3)) != (Mark(text) & ~quint64(3))) {
                    const QString audited = LastAuditedText(db, table, id), stored = QString::fromUtf8(text);
                    fault({TAuditFault::ChangedOutside, table, id, QStringLiteral("изменено вне программы: ") + Differences(audited, stored),
                           audited, stored});
                }
                *state |= 2;
            }
        }
        // Rows still without bit 1 were audited as present but not found in the table.
        rows.ForEach([&](qint64 id, quint64 state) {
            if ((state & 2) == 0)
                fault({TAuditFault::DeletedOutside, table, id, QStringLiteral("удалено вне программы"),
                       LastAuditedText(db, table, id), {}});
        });
    }
    return compared;
}

} // namespace

TAuditHead CheckAuditChain(const QSqlDatabase& db, const TAuditFaultSink& fault, const TAuditHead& from) {
    // No state tables are passed, so only the chain and the head are checked.
    const TAuditHead last = WalkAudit(db, &fault, from, nullptr);
    CheckHead(db, fault, last);
    return last;
}

qint64 VerifyAudit(const QSqlDatabase& db, const TAuditFaultSink& fault, TAuditHead& last) {
    // One TRowStates per audited table, in AuditedTables order.
    TTableStates states(size_t(AuditedTables().size()));
    last = WalkAudit(db, &fault, {0, kAuditGenesis}, &states);
    CheckHead(db, fault, last);
    const qint64 compared = CompareRows(db, fault, states);
    // Each report from the photo image check becomes a ChangedOutside fault on photos.
    CheckPhotoImages(db, [&](qint64 id, const QString& text) {
        fault({TAuditFault::ChangedOutside, QStringLiteral("photos"), id, text});
    });
    return compared;
}

bool AuditChainHolds(const QSqlDatabase& db, const TAuditHead& seen) {
    // An Id of 0 means the station saw no record yet, so any chain holds.
    if (seen.Id == 0)
        return true;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select hash from audit where id = ?"));
    query.addBindValue(seen.Id);
    Run(query, QStringLiteral("Журнал изменений"));
    // False when the record is missing or its hash differs from the one seen.
    return query.next() && query.value(0).toString() == seen.Hash;
}

qint64 CheckAuditedRows(const QSqlDatabase& db, const TAuditFaultSink& fault) {
    TTableStates states(size_t(AuditedTables().size()));
    // No fault sink is passed for the walk: the chain is not checked here, only states are
    // gathered.
    WalkAudit(db, nullptr, {0, kAuditGenesis}, &states);
    return CompareRows(db, fault, states);
}

QSet<QString> RowsOutOfAudit(const QSqlDatabase& db) {
    QSet<QString> rows;
    // The "table id" key must match the one AuditToolChanges looks up.
    CheckAuditedRows(db, [&](const TAuditFault& fault) { rows.insert(fault.Table + QLatin1Char(' ') + QString::number(fault.Id)); });
    return rows;
}

qint64 AuditToolChanges(const QSqlDatabase& db, const QString& act, const QString& operatorName,
                        const QSet<QString>& before) {
    QList<TAuditRecord> records;
    const TAuditActor actor = AuditActor();
    // Before is the last audited text and After the stored text. An inserted row therefore gets an
    // empty Before, and a deleted row an empty After. Only the station is taken from the actor.
    CheckAuditedRows(db, [&](const TAuditFault& fault) {
        if (before.contains(fault.Table + QLatin1Char(' ') + QString::number(fault.Id)))
            return;
        TAuditRecord record;
        record.At = AuditMoment();
        record.Station = actor.Station;
        record.Operator = operatorName;
        record.Act = act;
        record.Table = fault.Table;
        record.RowId = fault.Id;
        record.Before = fault.Audited;
        record.After = fault.Stored;
        records.append(std::move(record));
    });
    // An empty list leaves the audit untouched. The count returned is taken after AppendAudit has
    // numbered the records.
    AppendAudit(db, records);
    return records.size();
}

QString AuditFaultLine(const TAuditFault& fault) {
    return QStringLiteral("%1 №%2: %3").arg(fault.Table).arg(fault.Id).arg(fault.Text);
}
