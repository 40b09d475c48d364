/*
 * Keeps a copy of the names a journal entry's card printed, one record_names row per entry id.
 * Each function first asks AuditAvailable and does nothing, or returns no names, without the audit
 * tables, because the names table comes with them. Store replaces by deleting and then inserting.
 * FillStatement fills the table once, from the reference rows as they are at that moment.
 */
#include "EntryNames.h"

#include "AuditCapture.h"
#include "Query.h"

namespace EntryNames {

namespace {
// A name not there is the empty text: a null one would bind as NULL
QString Text(const QString& name) { return name.isNull() ? QStringLiteral("") : name; }
} // namespace

// Returns none both when the table is missing and when the entry has no row, for example an entry
// completed before names were kept.
std::optional<TEntryNames> Load(TQuery& query, int id) {
    if (!AuditAvailable()) // the table comes with the audit's
        return std::nullopt;
    query.SetSQL(QStringLiteral("select * from record_names where id = :id"));
    query.SetParam(QStringLiteral("id"), id);
    query.Open();
    std::optional<TEntryNames> names;
    // An empty result leaves names empty, so a caller cannot tell a missing row from a missing
    // table.
    if (!query.Eof())
        names = TEntryNames{query.GetInt(QStringLiteral("tractor_id")),  query.GetText(QStringLiteral("tractor_model")),
                            query.GetText(QStringLiteral("tractor_plate")), query.GetInt(QStringLiteral("trailer_id")),
                            query.GetText(QStringLiteral("trailer_model")), query.GetText(QStringLiteral("trailer_plate")),
                            query.GetInt(QStringLiteral("driver_id")),   query.GetText(QStringLiteral("driver"))};
    // The query is closed before returning, so the caller can run its next statement on the same
    // query.
    query.CloseQuery();
    return names;
}

void Delete(TQuery& query, int id) {
    if (!AuditAvailable())
        return;
    // Deleting an id without a row changes nothing, so Store can call this before every insert.
    query.SetSQL(QStringLiteral("delete from record_names where id = :id"));
    query.SetParam(QStringLiteral("id"), id);
    query.Exec();
}

void Store(TQuery& query, int id, const TEntryNames& names) {
    if (!AuditAvailable())
        return;
    // Delete, then insert, so a second Store of the same entry replaces its row instead of adding
    // a second one with the same id.
    Delete(query, id);
    query.SetSQL(QStringLiteral("insert into record_names (id, tractor_id, tractor_model, tractor_plate, trailer_id, "
                                "trailer_model, trailer_plate, driver_id, driver) values (:id, :tractor_id, :tractor_model, "
                                ":tractor_plate, :trailer_id, :trailer_model, :trailer_plate, :driver_id, :driver)"));
    query.SetParam(QStringLiteral("id"), id);
    query.SetParam(QStringLiteral("tractor_id"), names.TractorId);
    // Every text goes through Text, so a model, plate or driver that was never filled is stored as
    // '' and not as NULL.
    query.SetParam(QStringLiteral("tractor_model"), Text(names.TractorModel));
    query.SetParam(QStringLiteral("tractor_plate"), Text(names.TractorPlate));
    query.SetParam(QStringLiteral("trailer_id"), names.TrailerId);
    query.SetParam(QStringLiteral("trailer_model"), Text(names.TrailerModel));
    query.SetParam(QStringLiteral("trailer_plate"), Text(names.TrailerPlate));
    query.SetParam(QStringLiteral("driver_id"), names.DriverId);
    query.SetParam(QStringLiteral("driver"), Text(names.Driver));
    query.Exec();
}

// Left joins keep every journal row, even one whose vehicle, model or driver is gone. Such a row
// gets id 0 and empty texts, as BookNames gives for a part not chosen. A driver with surname S, no
// first name and patronymic P gives "S  P", with two blanks. A missing driver row gives ''.
QString FillStatement() {
    // the driver's name as the card writes it: surname, first name and patronymic with one blank each
    return QStringLiteral(
        "insert into record_names (id, tractor_id, tractor_model, tractor_plate, trailer_id, trailer_model, trailer_plate, "
        "driver_id, driver) select r.id, coalesce(t.id, 0), coalesce(tm.printlabel, ''), coalesce(t.regnum, ''), "
        "coalesce(tr.id, 0), coalesce(trm.printlabel, ''), coalesce(tr.regnum, ''), coalesce(d.id, 0), "
        "case when d.id is null then '' else coalesce(d.surname, '') || ' ' || coalesce(d.name, '') || ' ' || "
        "coalesce(d.patronimyc, '') end from records r left join vehicles t on t.id = r.tractor_id left join models tm "
        "on tm.id = t.model_id left join vehicles tr on tr.id = r.trailer_id left join models trm on trm.id = tr.model_id "
        "left join drivers d on d.id = r.driver_id");
}

} // namespace EntryNames
