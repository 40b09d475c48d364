#include "AuditVerify.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "Exception.h"
#include "Schema.h"
#include "StorageServices.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <limits>

namespace {

constexpr int kPageRows = 20000;

void Run(QSqlQuery& query, const QString& what) {
    if (!RunWatched(query))
        throw Exception(QStringLiteral("%1 не читается: %2").arg(what, DriverText(query.lastError())).toStdString());
}

// "column=value" lines as (column, value) pairs, in their order.
QList<std::pair<QString, QString>> Fields(const QString& text) {
    QList<std::pair<QString, QString>> fields;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        fields.append({line.left(equals), equals < 0 ? QString() : line.mid(equals + 1)});
    }
    return fields;
}

QString Differences(const QString& audited, const QString& stored) {
    const auto was = Fields(audited), is = Fields(stored);
    QStringList differences;
    for (qsizetype i = 0; i < std::max(was.size(), is.size()); ++i) {
        const auto field = i < was.size() ? was[i] : std::pair<QString, QString>{is[i].first, QString()};
        const QString now = i < is.size() ? is[i].second : QString();
        if (field.second != now)
            differences.append(QStringLiteral("%1: в журнале изменений «%2», в таблице «%3»").arg(field.first, field.second, now));
    }
    return differences.join(QStringLiteral("; "));
}

} // namespace

TAuditHead CheckAuditChain(const QSqlDatabase& db, const TAuditFaultSink& fault, const TAuditHead& from) {
    QSqlQuery page(db);
    page.setForwardOnly(true);
    page.prepare(QStringLiteral("select id, at, station, operator, approver, act, tbl, row_id, before_text, after_text, "
                                "prev_hash, hash from audit where id > ? order by id limit %1")
                     .arg(kPageRows));
    TAuditHead last = from;
    for (;;) {
        page.bindValue(0, last.Id);
        Run(page, QStringLiteral("Журнал изменений"));
        int rows = 0;
        while (page.next()) {
            ++rows;
            TAuditRecord r;
            r.Id = page.value(0).toLongLong();
            r.At = page.value(1).toString();
            r.Station = page.value(2).toString();
            r.Operator = page.value(3).toString();
            r.Approver = page.value(4).toString();
            r.Act = page.value(5).toString();
            r.Table = page.value(6).toString();
            r.RowId = page.value(7).toLongLong();
            r.Before = page.value(8).toString();
            r.After = page.value(9).toString();
            r.PrevHash = page.value(10).toString();
            r.Hash = page.value(11).toString();
            if (r.Id != last.Id + 1)
                fault({TAuditFault::MissingRows, QStringLiteral("audit"), last.Id + 1,
                       r.Id == last.Id + 2 ? QStringLiteral("запись удалена из журнала изменений")
                                           : QStringLiteral("записи №%1–%2 удалены из журнала изменений").arg(last.Id + 1).arg(r.Id - 1)});
            else if (r.PrevHash != last.Hash)
                fault({TAuditFault::BrokenLink, QStringLiteral("audit"), r.Id,
                       QStringLiteral("звено цепочки нарушено: хеш предыдущей записи не совпадает")});
            if (AuditHash(r.PrevHash, AuditCanonicalText(r)) != r.Hash)
                fault({TAuditFault::AlteredRow, QStringLiteral("audit"), r.Id,
                       QStringLiteral("запись журнала изменений изменена: её хеш не совпадает с её содержимым")});
            last = {r.Id, r.Hash};
        }
        page.finish();
        if (rows < kPageRows)
            break;
    }
    // the head row is written with every append: a head ahead of the rows is a tail cut off, a head behind them rows
    // appended outside the program
    const TAuditHead head = ReadAuditHead(db);
    if (head.Id != last.Id || head.Hash != last.Hash)
        fault({TAuditFault::HeadMismatch, QStringLiteral("audit"), head.Id,
               head.Id > last.Id ? QStringLiteral("последние записи журнала изменений (после №%1) удалены").arg(last.Id)
                                 : QStringLiteral("последняя запись журнала изменений №%1 не та, что записала программа (после неё №%2)")
                                       .arg(head.Id)
                                       .arg(last.Id)});
    return last;
}

bool AuditChainHolds(const QSqlDatabase& db, const TAuditHead& seen) {
    if (seen.Id == 0)
        return true;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select hash from audit where id = ?"));
    query.addBindValue(seen.Id);
    Run(query, QStringLiteral("Журнал изменений"));
    return query.next() && query.value(0).toString() == seen.Hash;
}

qint64 CheckAuditedRows(const QSqlDatabase& db, const TAuditFaultSink& fault) {
    qint64 compared = 0;
    for (const QString& table : SchemaTables()) {
        QSqlQuery stored(db), audited(db);
        stored.setForwardOnly(true);
        audited.setForwardOnly(true);
        // bigint: the first page starts below every id, beyond the range of an integer column
        stored.prepare(AuditRowSelect(table) + QStringLiteral(" where id > cast(? as bigint) order by id limit %1").arg(kPageRows));
        audited.prepare(QStringLiteral("select row_id, after_text from audit where tbl = ? and row_id > ? and row_id <= ? "
                                       "order by row_id, id"));
        qint64 above = std::numeric_limits<qint64>::min();
        for (bool more = true; more;) {
            // a page of the table, then the audit of the same id range: a merge that holds one page of each
            QList<std::pair<qint64, QString>> rows;
            stored.bindValue(0, above);
            Run(stored, QStringLiteral("Таблица ") + table);
            while (stored.next())
                rows.append({stored.value(0).toLongLong(), AuditRowText(table, stored.record())});
            stored.finish();
            more = rows.size() == kPageRows;
            const qint64 upTo = more ? rows.last().first : std::numeric_limits<qint64>::max();
            audited.bindValue(0, table);
            audited.bindValue(1, above);
            audited.bindValue(2, upTo);
            Run(audited, QStringLiteral("Журнал изменений"));
            qsizetype next = 0;
            qint64 rowId = 0;
            QString state;
            bool have = false;
            const auto settle = [&] { // the last audited state of rowId against the table's rows up to it
                for (; next < rows.size() && rows[next].first < rowId; ++next)
                    fault({TAuditFault::InsertedOutside, table, rows[next].first, QStringLiteral("добавлено вне программы"),
                           {}, rows[next].second});
                const bool there = next < rows.size() && rows[next].first == rowId;
                const QString stored = there ? rows[next].second : QString();
                if (there && state.isEmpty())
                    fault({TAuditFault::InsertedOutside, table, rowId, QStringLiteral("добавлено вне программы"), state, stored});
                else if (there && stored != state)
                    fault({TAuditFault::ChangedOutside, table, rowId,
                           QStringLiteral("изменено вне программы: ") + Differences(state, stored), state, stored});
                else if (!there && !state.isEmpty())
                    fault({TAuditFault::DeletedOutside, table, rowId, QStringLiteral("удалено вне программы"), state, {}});
                if (there)
                    ++next;
            };
            while (audited.next()) {
                const qint64 id = audited.value(0).toLongLong();
                if (have && id != rowId)
                    settle();
                rowId = id;
                state = audited.value(1).toString();
                have = true;
            }
            audited.finish();
            if (have)
                settle();
            for (; next < rows.size(); ++next)
                fault({TAuditFault::InsertedOutside, table, rows[next].first, QStringLiteral("добавлено вне программы"),
                       {}, rows[next].second});
            compared += rows.size();
            above = upTo;
        }
    }
    return compared;
}

QSet<QString> RowsOutOfAudit(const QSqlDatabase& db) {
    QSet<QString> rows;
    CheckAuditedRows(db, [&](const TAuditFault& fault) { rows.insert(fault.Table + QLatin1Char(' ') + QString::number(fault.Id)); });
    return rows;
}

qint64 AuditToolChanges(const QSqlDatabase& db, const QString& act, const QString& operatorName,
                        const QSet<QString>& before) {
    QList<TAuditRecord> records;
    const TAuditActor actor = AuditActor();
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
    AppendAudit(db, records);
    return records.size();
}

QString AuditFaultLine(const TAuditFault& fault) {
    return QStringLiteral("%1 №%2: %3").arg(fault.Table).arg(fault.Id).arg(fault.Text);
}
