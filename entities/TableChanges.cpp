/*
 * One static instance relays every announcement straight to its Changed listeners.
 */
#include "TableChanges.h"

TTableChanges& TTableChanges::Instance() {
    static TTableChanges changes;
    return changes;
}

void TTableChanges::Announce(int kind, const QList<int>& ids) { emit Changed(kind, ids); }
