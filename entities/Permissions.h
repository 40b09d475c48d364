#pragma once

#include <QString>

// The roles an operator has, each allowed what the one below it is and more.
enum class TRole : int { Weigher = 1, Supervisor = 2, Administrator = 3 };

// What an operator may ask the program to do.
enum class TAct : int {
    Weigh,                // fix weights and save a measurement
    CompleteEntry,        // complete a journal entry not yet completed
    Print,                // print or preview a card the first time
    AddReference,         // add a vehicle, model or driver
    DeleteEntry,          // delete a journal entry with its measurement
    DeleteWeighing,       // discard fixed weighings
    EditCompletedEntry,   // change an entry already completed or printed
    RecomputeTare,        // work the net weight out anew
    Reprint,              // print a card again
    ChangeReferenceInUse, // change or delete a vehicle, model or driver that entries name
    ManageOperators,      // add operators, change their roles and PINs
    EditLimits,           // the limits file
    EditTemplates,        // the report templates
    EditStationSettings,  // the station's settings
};

// Whether role may do act.
bool RoleMay(TRole role, TAct act);
// The least role that may do act.
TRole RoleFor(TAct act);
// "весовщик", "старший смены", "администратор"; empty for a number that is no role.
QString RoleName(TRole role);
// A stored role number as a role; false when it is none.
bool RoleFromNumber(int number, TRole& role);
// The act in the operator's words, for refusals and the audit: "удалить запись журнала".
QString ActName(TAct act);
