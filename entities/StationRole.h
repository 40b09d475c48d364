#pragma once

#include <QSqlDatabase>
#include <QString>

// On PostgreSQL, the role the stations' logins belong to: it may read and write the six tables and the operators,
// and append to the audit, but never change or delete an audit row. The audit's head row it may only move on
// (every append updates it); a head set back is a chain that no longer holds what the stations saw.
constexpr const char* kStationRole = "tarvis_station";

// Creates the role when the server has none (roles belong to the whole server) and grants it what a station needs
// on db's schema, revoking the rest. Raises with the server's reason (the user running it may not create roles).
void GrantStationRole(const QSqlDatabase& db);
