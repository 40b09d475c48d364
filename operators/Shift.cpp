#include "Shift.h"

#include "StorageServices.h"

TShift& TShift::Current() {
    static TShift shift;
    return shift;
}

void TShift::Begin(const TOperator& who) {
    SignedIn = who;
    TAuditActor actor = AuditActor();
    actor.Operator = who.Name;
    SetAuditActor(actor);
    emit Changed();
}

void TShift::End() {
    if (!SignedIn)
        return;
    const TOperator who = *SignedIn;
    SignedIn.reset();
    TAuditActor actor = AuditActor();
    actor.Operator.clear();
    SetAuditActor(actor);
    try {
        Operators::SignOut(who);
    } catch (const std::exception&) {
        // the database is away: the person leaves all the same, and storage has said why
    }
    emit Changed();
}
