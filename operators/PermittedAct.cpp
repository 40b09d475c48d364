/*
 * Gates an act on the current shift's role. Permitted acts run at once. With nobody signed in, the
 * operator is told how to sign in. Otherwise the operator may ask a higher role to confirm through
 * a sign-in dialog limited to RoleFor(act); body runs only after that approval.
 */
#include "PermittedAct.h"

#include "Question.h"
#include "Shift.h"
#include "SignInDialog.h"
#include "StorageServices.h"

#include <QMessageBox>

bool RunPermitted(TAct act, QWidget* parent, const std::function<void()>& body) {
    TShift& shift = TShift::Current();
    // May is false when nobody is signed in or the person is inactive, so both cases fall through.
    if (shift.May(act)) {
        body();
        return true;
    }
    if (!shift.Operator()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Тарвис"),
                        QStringLiteral("Никто не вошёл: войдите («Смена» → «Сменить весовщика»), чтобы %1.").arg(ActName(act)),
                        QMessageBox::Ok, parent);
        box.setObjectName(QStringLiteral("nobodySignedIn"));
        box.exec();
        return false;
    }
    // least limits the approval dialog to people of this role or higher.
    const TRole least = RoleFor(act);
    if (!AskToGo(parent, QMessageBox::Warning, QStringLiteral("Тарвис"),
                 QStringLiteral("«%1» (%2) не может %3: это может %4.")
                     .arg(shift.Name(), RoleName(shift.Operator()->Role), ActName(act), RoleName(least)),
                 "refusedAct", QStringLiteral("Подтвердить старшим"), QStringLiteral("Отмена")))
        return false;
    TSignInDialog approval(parent, QStringLiteral("Подтверждение старшим"), least,
                           QStringLiteral("Подтвердите: %1 (за «%2»).").arg(ActName(act), shift.Name()));
    // Cancelling the approval runs nothing.
    if (approval.exec() != QDialog::Accepted)
        return false;
    // approved is built from the approver's name and lives until return, so it spans the whole
    // call to body.
    TAuditApproval approved(approval.SignedIn().Name);
    body();
    return true;
}
