#pragma once

#include "Operators.h"

#include <QObject>
#include <optional>

// Who works the station now. Every act is checked against this person's role; the audit names them.
class TShift : public QObject {
    Q_OBJECT
public:
    static TShift& Current();

    const std::optional<TOperator>& Operator() const { return SignedIn; }
    // The name on the status bar and on every card; empty when nobody is signed in.
    QString Name() const { return SignedIn ? SignedIn->Name : QString(); }
    // Whether the person signed in may do act (nobody signed in may do nothing).
    bool May(TAct act) const { return SignedIn && SignedIn->Active && RoleMay(SignedIn->Role, act); }

    // who signed in (the PIN was checked by Operators::SignIn): the audit and the cards name them from now on.
    void Begin(const TOperator& who);
    // The person signed in leaves (the sign-out is in the audit); nobody may act until the next sign-in.
    void End();

signals:
    void Changed();

private:
    std::optional<TOperator> SignedIn;
};
