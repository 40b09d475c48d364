#pragma once

#include <QList>
#include <QObject>

// The one voice of "a table changed": the station's saves and the watcher of other stations announce, the lists
// of that kind listen and read their rows anew.
class TTableChanges : public QObject {
    Q_OBJECT
public:
    static TTableChanges& Instance();

    // kind: the TEntityType whose table changed; ids: the rows, where they are known (empty: any).
    void Announce(int kind, const QList<int>& ids = {});

signals:
    void Changed(int kind, const QList<int>& ids);
};
