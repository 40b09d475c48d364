// What the entry editor proposes once the tractor is known: its usual trailer and driver, and the load state
// against the pair's latest empty weighing. A proposal fills only what is empty and is said in a line of its own.
#include "EntryProposal.h"
#include "NetWeight.h"
#include "JournalEntry.h"
#include "EntryEditForm.h"
#include "VehicleFinder.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

void TJournalEntryEditForm::TractorChosen() {
    MarkModified();
    ShowTractor();
    TEntryProposal company;
    try {
        company = ProposeCompany(Entry->Tractor->Id, Entry->Id);
    } catch (const std::exception&) {
        company = {}; // no proposal is no harm: the operator chooses as before
    }
    QStringList proposed;
    if (Entry->Trailer->Id == 0 && company.TrailerId != 0 && Entry->Trailer->Load(company.TrailerId)) {
        ShowTrailer();
        proposed << QStringLiteral("прицеп");
    }
    if (Entry->Driver->Id == 0 && company.DriverId != 0 && Entry->Driver->Load(company.DriverId)) {
        ShowDriver();
        proposed << QStringLiteral("водитель");
    }
    ProposedCompany = proposed.isEmpty() ? QString()
                                         : QStringLiteral("Предложено по записи этого тягача от %1: %2")
                                               .arg(company.From.toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                                                    proposed.join(QStringLiteral(", ")));
    ProposeLoad();
    ShowProposal();
    // a tractor that came alone last time is asked about its trailer only when it has no history at all
    if (Entry->Trailer->Id == 0 && !company.From.isValid())
        TrailerFind->setFocus(Qt::TabFocusReason);
    else
        FocusWhatIsLeft();
}

void TJournalEntryEditForm::TrailerChosen() {
    MarkModified();
    ShowTrailer();
    ProposeLoad();
    ShowProposal();
    FocusWhatIsLeft();
}

void TJournalEntryEditForm::ProposeLoad() {
    if (Entry->LoadState != LOAD_NOT_STATED && Entry->LoadState != ProposedLoad)
        return; // the operator's own
    qint32 tare = 0;
    try {
        tare = LatestTare(Entry->Tractor->Id, Entry->Trailer->Id, Entry->Id);
    } catch (const std::exception&) {
        tare = 0;
    }
    const int state = LoadStateAgainstTare(Entry->Brutto, tare);
    if (state == LOAD_NOT_STATED && ProposedLoad == LOAD_NOT_STATED)
        return;
    // a proposal made for another pair is taken back when this pair gives none
    ProposedLoad = state;
    SetLoadState(state);
    ProposedLoadText =
        state == LOAD_EMPTY    ? QStringLiteral("состояние «без груза»: брутто в пределах 10 % от тары %1 т").arg(Tonnes(tare))
        : state == LOAD_LOADED ? QStringLiteral("состояние «с грузом»: брутто больше тары %1 т более чем на 10 %").arg(Tonnes(tare))
                               : QString();
}

void TJournalEntryEditForm::ShowProposal() {
    QStringList parts;
    if (!ProposedCompany.isEmpty())
        parts << ProposedCompany;
    if (!ProposedLoadText.isEmpty())
        parts << (parts.isEmpty() ? QStringLiteral("Предложено ") + ProposedLoadText : ProposedLoadText);
    ProposalLbl->setVisible(!parts.isEmpty());
    ProposalLbl->setText(parts.isEmpty() ? QString() : parts.join(QStringLiteral("; ")) + QStringLiteral(". Можно изменить."));
}

void TJournalEntryEditForm::FocusWhatIsLeft() {
    if (Entry->LoadState == LOAD_NOT_STATED)
        EmptyRadio->setFocus(Qt::TabFocusReason);
    else
        DocumentEdit->setFocus(Qt::TabFocusReason);
}
