/*
 * Maps each act to the least role that may do it and lets a role do an act when its number is at
 * least that role's. It also gives the operator-facing Russian names of roles and acts, and turns
 * a stored number back into a role.
 */
#include "Permissions.h"

// Acts are grouped by the least role that may do them: four for the weigher, six for the
// supervisor and four for the administrator.
TRole RoleFor(TAct act) {
    switch (act) {
    case TAct::Weigh:
    case TAct::CompleteEntry:
    case TAct::Print:
    case TAct::AddReference:
        return TRole::Weigher;
    case TAct::DeleteEntry:
    case TAct::DeleteWeighing:
    case TAct::EditCompletedEntry:
    case TAct::RecomputeTare:
    case TAct::Reprint:
    case TAct::ChangeReferenceInUse:
        return TRole::Supervisor;
    case TAct::ManageOperators:
    case TAct::EditLimits:
    case TAct::EditTemplates:
    case TAct::EditStationSettings:
        return TRole::Administrator;
    }
    return TRole::Administrator; // an act not listed is the administrator's
}

// Roles compare by their numbers, so each role may do all the acts of the roles below it: a
// supervisor (2) may weigh (needs 1), a weigher (1) may not delete an entry (needs 2).
bool RoleMay(TRole role, TAct act) { return int(role) >= int(RoleFor(act)); }

QString RoleName(TRole role) {
    switch (role) {
    case TRole::Weigher:
        return QStringLiteral("весовщик");
    case TRole::Supervisor:
        return QStringLiteral("старший смены");
    case TRole::Administrator:
        return QStringLiteral("администратор");
    }
    // Reached only for a value outside the three listed roles, such as a role cast from a stored
    // number.
    return {};
}

// Accepts only 1 to 3; for 0, 4 or a negative number it returns false and leaves role as it was.
bool RoleFromNumber(int number, TRole& role) {
    if (number < int(TRole::Weigher) || number > int(TRole::Administrator))
        return false;
    role = TRole(number);
    return true;
}

QString ActName(TAct act) {
    switch (act) {
    case TAct::Weigh:
        return QStringLiteral("взвесить");
    case TAct::CompleteEntry:
        return QStringLiteral("заполнить запись журнала");
    case TAct::Print:
        return QStringLiteral("напечатать карточку");
    case TAct::AddReference:
        return QStringLiteral("добавить в справочник");
    case TAct::DeleteEntry:
        return QStringLiteral("удалить запись журнала");
    case TAct::DeleteWeighing:
        return QStringLiteral("сбросить взвешивания");
    case TAct::EditCompletedEntry:
        return QStringLiteral("изменить заполненную запись");
    case TAct::RecomputeTare:
        return QStringLiteral("пересчитать тару");
    case TAct::Reprint:
        return QStringLiteral("напечатать дубликат");
    case TAct::ChangeReferenceInUse:
        return QStringLiteral("изменить используемую запись справочника");
    case TAct::ManageOperators:
        return QStringLiteral("управлять весовщиками");
    case TAct::EditLimits:
        return QStringLiteral("изменить допустимые нагрузки");
    case TAct::EditTemplates:
        return QStringLiteral("изменить шаблоны");
    case TAct::EditStationSettings:
        return QStringLiteral("изменить настройки станции");
    }
    // Reached only for a value that is none of the listed acts.
    return {};
}
