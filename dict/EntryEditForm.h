#pragma once

#include "EntityEditForm.h"

#include <memory>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TPlateBox;
class TVehicleFinder;
class TJournalEntry;
class TDriverView;
class TVehicleView;

// Where the operator completes a journal entry: tractor, trailer and driver from their reference books, the load
// state, the waybill; the gross weight and the net weight against the latest empty weighing; the weighing card.
class TJournalEntryEditForm : public TEntityEditForm {
    Q_OBJECT
public:
    explicit TJournalEntryEditForm(TJournalEntry* entry);
    ~TJournalEntryEditForm() override;
    void LoadControls() override;
    void SaveEntity() override;
    TAct SaveAct() const override;
    bool HasHistory() const override { return true; }
    bool HasPhotos() const override { return true; }

    void ShowTractor();
    void ShowTrailer();
    void ShowDriver();
    void ShowNetto();
    void LoadStateClick(int index);
    // The load state a letter key sets while the load state has the focus ("П" empty, "Г" loaded, on either
    // layout), else LOAD_NOT_STATED.
    static int LoadStateOfKey(const QString& text);
    bool MoveOnFrom(QWidget* from) override;
    // Works the net weight out against the latest empty weighing, as the operator asked.
    void RecomputeClick();
    void MakeCard(quint8 action);
    // Ctrl+P: saves the entry and prints its card; nothing prints when the save did not go through.
    void SaveAndPrint();
    // A tractor was chosen: the trailer and driver of its latest entry are proposed where the entry has none yet,
    // then the load state, and the focus goes on to what is left (the waybill).
    void TractorChosen();
    // A trailer was chosen: the load state is proposed anew against this pair's tare, unless the operator set it.
    void TrailerChosen();

    // Kilograms as tonnes with two decimals (half away from zero) and the system's decimal separator.
    static QString Tonnes(qint64 kilograms);

    QLabel* TimeStampLbl = nullptr;
    QLabel* TractorLbl = nullptr;
    TPlateBox* TractorPlate = nullptr;
    QPushButton* SelectTractorBtn = nullptr;
    QPushButton* ResetTractorBtn = nullptr;
    TVehicleFinder* TractorFind = nullptr; // part of the plate → the tractor
    TVehicleFinder* TrailerFind = nullptr;
    QLabel* TrailerLbl = nullptr;
    TPlateBox* TrailerPlate = nullptr;
    QPushButton* SelectTrailerBtn = nullptr;
    QPushButton* ResetTrailerBtn = nullptr;
    QLabel* DriverLbl = nullptr;
    QPushButton* SelectDriverBtn = nullptr;
    QPushButton* ResetDriverBtn = nullptr;
    QRadioButton* EmptyRadio = nullptr;  // "без груза", index 0
    QRadioButton* LoadedRadio = nullptr; // "с грузом", index 1
    QButtonGroup* LoadRadioGroup = nullptr;
    QLabel* BruttoLbl = nullptr;
    QLabel* NettoLbl = nullptr;
    QLabel* NettoCommentLbl = nullptr;
    // Shown only while the stored net weight is kept and a newer empty weighing of the same pair exists.
    QPushButton* RecomputeBtn = nullptr;
    QLabel* NewerTareLbl = nullptr;
    QLineEdit* DocumentEdit = nullptr;
    QPushButton* PreviewBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
    QPushButton* RefreshNamesBtn = nullptr; // "обновить из справочника", while the books name things otherwise
    QLabel* PrintStatusLbl = nullptr; // which queue took the card printed last
    QLabel* ProposalLbl = nullptr;    // what was proposed from the tractor's latest entry

protected:
    // "П" and "Г" on the load state set it and move on to the waybill.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Validate();
    void SetTabOrder();
    void SetLoadState(int state);
    // The load state from the gross weight against the pair's latest tare, while the entry has none or the one
    // proposed before (a proposal for another pair is taken back).
    void ProposeLoad();
    // Says in the proposal line what was proposed.
    void ShowProposal();
    // Where the focus goes after a choice: the first thing still missing, else the waybill.
    void FocusWhatIsLeft();
    int ProposedLoad = 0;      // the load state proposed and not changed by the operator since
    QString ProposedCompany;   // "Предложено по записи этого тягача от …: прицеп, водитель"
    QString ProposedLoadText;  // "состояние «с грузом»: …"
    QWidget* LoadGroup = nullptr;
    TJournalEntry* Entry;

public:
    // The lists the tractor, trailer and driver are chosen in.
    std::unique_ptr<TVehicleView> TractorView, TrailerView;
    std::unique_ptr<TDriverView> DriverView;
};
