#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

// One row of the audit: who did what, when, at which station, to which row, and the row before and after as text a
// person can read ("column=value" lines in the table's column order; empty where there was no row).
struct TAuditRecord {
    qint64 Id = 0;
    QString At;       // "yyyy.MM.dd hh:mm:ss.zzz", the station's clock
    QString Station;  // the station's name
    QString Operator; // who was signed in; for the tools, the system user who ran them
    QString Approver; // the supervisor who confirmed this one act in place; empty when none
    QString Act;      // see the kAct… names
    QString Table;    // one of the six tables (or operators); empty for an act on no row
    qint64 RowId = 0;
    QString Before, After;
    QString PrevHash, Hash;
};

// The acts as the audit names them.
namespace AuditAct {
inline const QString Inserted = QStringLiteral("добавлено");
inline const QString Updated = QStringLiteral("изменено");
inline const QString Deleted = QStringLiteral("удалено");
inline const QString Baseline = QStringLiteral("принято на учёт");
inline const QString SignIn = QStringLiteral("вход");
inline const QString SignOut = QStringLiteral("выход");
inline const QString PinRefused = QStringLiteral("неверный ПИН");
inline const QString NameLocked = QStringLiteral("имя заблокировано");
inline const QString Print = QStringLiteral("печать");
inline const QString Reprint = QStringLiteral("дубликат");
inline const QString Export = QStringLiteral("экспорт");
inline const QString Import = QStringLiteral("импорт");
inline const QString Restore = QStringLiteral("восстановление");
inline const QString Repair = QStringLiteral("исправление");
inline const QString Limits = QStringLiteral("допустимые нагрузки");
inline const QString Template = QStringLiteral("шаблон");
inline const QString Settings = QStringLiteral("настройки станции");
inline const QString Operators = QStringLiteral("весовщики");
inline const QString PhotoPurge = QStringLiteral("удаление старых снимков");
} // namespace AuditAct

// The chain's start: the previous hash of the first row.
extern const QString kAuditGenesis;

// The text a row's hash covers: every field but the hash, each on a line of its own, line breaks and backslashes
// escaped, so that no two different rows give one text.
QString AuditCanonicalText(const TAuditRecord& record);
// SHA-256 of the previous hash and the canonical text, in lower-case hex.
QString AuditHash(const QString& previousHash, const QString& canonicalText);
// The moment of an act as the audit writes it.
QString AuditMoment();

// The same texts built from fields already in UTF-8, as the check reads them: a field escaped and ended by a line
// break; the hash in lower-case hex. Byte for byte what the texts above give.
void AppendAuditField(QByteArray& text, QByteArrayView field);
QByteArray AuditHashOfBytes(QByteArrayView previousHash, QByteArrayView canonicalText);

// The tables whose rows the audit keeps: the six and the photos. A table may be missing from a database (photos of an
// older installation before a station of this version opened it): the audit's readers skip it.
const QStringList& AuditedTables();
// The audited columns of one of them in the schema's order: the six tables' all, the photos' all but the images
// (their hash stands for them).
const QStringList& AuditedColumns(const QString& table);

// A row of an audited table as the audit keeps it: "column=value" lines in the schema's column order, a NULL
// as the empty text, line breaks in a value escaped.
QString AuditRowText(const QString& table, const QSqlRecord& row);
// The "column=value" lines of such a text as (column, value) pairs, in their order.
QList<std::pair<QString, QString>> AuditFields(const QString& text);
// The select of a table's audited columns in the schema's order ("select "id", … from table"), for AuditRowText.
QString AuditRowSelect(const QString& table);

// Appends records to the chain inside the transaction running on db: locks the head row (so that the stations of
// one database append in one order), numbers and chains the records, writes them and the new head, and fills in
// their Id, PrevHash and Hash. Raises on failure: the caller's transaction then rolls back the change with its
// record.
void AppendAudit(const QSqlDatabase& db, QList<TAuditRecord>& records);

// The newest row of the chain: its id and hash (0 and the genesis for an empty chain).
struct TAuditHead {
    qint64 Id = 0;
    QString Hash;
};
// Reads the head row; raises when it cannot be read.
TAuditHead ReadAuditHead(const QSqlDatabase& db);
