/*
 * Builds and drives the journal-entry editor. The constructor lays out the tractor, trailer and
 * driver choices, the load state, the weights, the waybill and the card buttons, and wires each
 * control to the entry it edits. Rows chosen in the list windows arrive through their views'
 * OnSelected, and the plate finders load a vehicle straight into the entry. LoadControls copies
 * the entry into the controls; after that every change writes to the entry at once and redraws
 * what depends on it, the net weight through ShowNetto and the validity through Validate. Cards
 * are made by MakeCard, and Ctrl+P saves before it prints.
 */
#include "EntryEditForm.h"

#include "PermittedAct.h"

#include "Fonts.h"
#include "PlateBox.h"
#include "LengthLimit.h"
#include "JournalEntry.h"
#include "ReferenceViews.h"
#include "Reporter.h"
#include "VYKInterfaceForm.h"
#include "VehicleFinder.h"
#include "WeighingCard.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QStatusBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// A group box of one chosen reference: its text, an optional plate, and the two buttons.
QGroupBox* ChoiceGroup(QWidget* parent, const char* name, const QString& title, QLabel*& label, TPlateBox** plate,
                       QPushButton*& select, QPushButton*& reset, const char* labelName, const char* selectName,
                       const char* resetName, TVehicleFinder** finder = nullptr, bool trailers = false) {
    // The plate and the finder are made only when their out-pointer is given. The driver group
    // passes neither, so it holds just the label and the two buttons. The finder sits between the
    // plate and the buttons, and its object name follows trailers.
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(group);
    label = new QLabel(group);
    label->setObjectName(QString::fromLatin1(labelName));
    label->setMinimumWidth(0); // a long model name is cut in the label, never pushes the plate over the buttons
    // The Ignored horizontal policy gives the label only the width left by the fixed-size plate,
    // finder and buttons, and its stretch of 1 takes all of that width.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    row->addWidget(label, 1);
    if (plate) {
        *plate = new TPlateBox(group);
        (*plate)->setFixedSize(120, 26);
        row->addWidget(*plate);
    }
    if (finder) {
        *finder = new TVehicleFinder(trailers, group);
        (*finder)->setObjectName(QString::fromLatin1(trailers ? "TrailerFind" : "TractorFind"));
        (*finder)->setFixedWidth(90);
        row->addWidget(*finder);
    }
    select = new QPushButton(QStringLiteral("выбрать..."), group);
    select->setObjectName(QString::fromLatin1(selectName));
    reset = new QPushButton(QStringLiteral("сброс"), group);
    reset->setObjectName(QString::fromLatin1(resetName));
    row->addWidget(select);
    row->addWidget(reset);
    return group;
}

// The model name and the plate are joined by a tab. Model is dereferenced without a check, so the
// vehicle's Model must be set even when nothing is chosen.
QString VehicleText(const TVYKVehicle& vehicle) { return vehicle.Model->ModelName + u'\t' + vehicle.RegNum; }

} // namespace

// The three views wrap the entry's own Tractor, Trailer and Driver by reference, so a row chosen
// in a selector lands in the entry itself. The entry must therefore outlive this form and its
// views.
TJournalEntryEditForm::TJournalEntryEditForm(TJournalEntry* entry)
    : Entry(entry), TractorView(std::make_unique<TVehicleView>(*entry->Tractor)),
      TrailerView(std::make_unique<TVehicleView>(*entry->Trailer)), DriverView(std::make_unique<TDriverView>(*entry->Driver)) {
    setObjectName(QStringLiteral("JournalEntryEditForm"));
    setWindowTitle(QStringLiteral("Измерение"));
    auto* layout = new QVBoxLayout(this);
    TimeStampLbl = new QLabel(this);
    TimeStampLbl->setObjectName(QStringLiteral("TimeStampLbl"));
    QFont bold = TimeStampLbl->font();
    bold.setBold(true);
    TimeStampLbl->setFont(bold);
    layout->addWidget(TimeStampLbl);
    // The tractor and trailer groups get a plate and a finder, and the trailer's finder looks for
    // trailers. The driver group gets neither.
    layout->addWidget(ChoiceGroup(this, "TractorGroupBox", QStringLiteral(" тягач "), TractorLbl, &TractorPlate,
                                  SelectTractorBtn, ResetTractorBtn, "TractorLbl", "SelectTractorBtn", "ResetTractorBtn",
                                  &TractorFind, false));
    layout->addWidget(ChoiceGroup(this, "TrailerGroupBox", QStringLiteral(" прицеп / полуприцеп "), TrailerLbl, &TrailerPlate,
                                  SelectTrailerBtn, ResetTrailerBtn, "TrailerLbl", "SelectTrailerBtn", "ResetTrailerBtn",
                                  &TrailerFind, true));
    layout->addWidget(ChoiceGroup(this, "DriverGroupBox", QStringLiteral(" водитель "), DriverLbl, nullptr, SelectDriverBtn,
                                  ResetDriverBtn, "DriverLbl", "SelectDriverBtn", "ResetDriverBtn"));

    // The label stays hidden until ShowProposal has something to say, and its dark blue text sets
    // it apart from the entry's own data.
    ProposalLbl = new QLabel(this);
    ProposalLbl->setObjectName(QStringLiteral("ProposalLbl"));
    ProposalLbl->setWordWrap(true);
    QPalette proposal = ProposalLbl->palette();
    proposal.setColor(QPalette::WindowText, QColor(0, 0, 160));
    ProposalLbl->setPalette(proposal);
    ProposalLbl->hide();
    layout->addWidget(ProposalLbl);

    auto* middle = new QHBoxLayout();
    auto* loadGroup = new QGroupBox(QStringLiteral(" состояние [П/Г] "), this);
    loadGroup->setObjectName(QStringLiteral("LoadRadioGroup"));
    LoadGroup = loadGroup;
    auto* loadColumn = new QVBoxLayout(loadGroup);
    EmptyRadio = new QRadioButton(QStringLiteral("без груза"), loadGroup);
    LoadedRadio = new QRadioButton(QStringLiteral("с грузом"), loadGroup);
    EmptyRadio->setObjectName(QStringLiteral("EmptyRadio"));
    LoadedRadio->setObjectName(QStringLiteral("LoadedRadio"));
    // The button ids 0 and 1 are the index LoadStateClick receives; the load state stored in the
    // entry is that index plus one.
    LoadRadioGroup = new QButtonGroup(this);
    LoadRadioGroup->addButton(EmptyRadio, 0);
    LoadRadioGroup->addButton(LoadedRadio, 1);
    loadColumn->addWidget(EmptyRadio);
    loadColumn->addWidget(LoadedRadio);
    EmptyRadio->setToolTip(QStringLiteral("без груза: клавиша П"));
    LoadedRadio->setToolTip(QStringLiteral("с грузом: клавиша Г"));
    // The form filters key presses on both radios, so the load state can be set from the keyboard
    // in eventFilter.
    EmptyRadio->installEventFilter(this);
    LoadedRadio->installEventFilter(this);
    middle->addWidget(loadGroup);
    auto* weightGroup = new QGroupBox(QStringLiteral(" вес, т  "), this);
    weightGroup->setObjectName(QStringLiteral("WeightGroupBox"));
    auto* weights = new QGridLayout(weightGroup);
    const QFont weightFont = DesignPixelFont(QStringLiteral("Tahoma"), 13, true);
    BruttoLbl = new QLabel(weightGroup);
    BruttoLbl->setObjectName(QStringLiteral("BruttoLbl"));
    NettoLbl = new QLabel(weightGroup);
    NettoLbl->setObjectName(QStringLiteral("NettoLbl"));
    for (QLabel* label : {BruttoLbl, NettoLbl}) {
        label->setFont(weightFont);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    weights->addWidget(new QLabel(QStringLiteral("брутто"), weightGroup), 0, 0);
    weights->addWidget(BruttoLbl, 0, 1);
    weights->addWidget(new QLabel(QStringLiteral("нетто"), weightGroup), 1, 0);
    weights->addWidget(NettoLbl, 1, 1);
    middle->addWidget(weightGroup, 1);
    layout->addLayout(middle);
    NettoCommentLbl = new QLabel(this);
    NettoCommentLbl->setObjectName(QStringLiteral("NettoCommentLbl"));
    NettoCommentLbl->setWordWrap(true);
    layout->addWidget(NettoCommentLbl);
    auto* newerRow = new QHBoxLayout();
    NewerTareLbl = new QLabel(this);
    NewerTareLbl->setObjectName(QStringLiteral("NewerTareLbl"));
    NewerTareLbl->setWordWrap(true);
    // The recompute button shares a row with the newer-tare label, and ShowNetto shows both only
    // while a newer empty weighing exists.
    RecomputeBtn = new QPushButton(QStringLiteral("пересчитать"), this);
    RecomputeBtn->setObjectName(QStringLiteral("RecomputeBtn"));
    RecomputeBtn->setToolTip(QStringLiteral("вычислить нетто по последнему пустому взвешиванию"));
    newerRow->addWidget(NewerTareLbl, 1);
    newerRow->addWidget(RecomputeBtn);
    layout->addLayout(newerRow);

    auto* documentGroup = new QGroupBox(QStringLiteral(" путевой лист "), this);
    documentGroup->setObjectName(QStringLiteral("DocumentGroupBox"));
    auto* documentRow = new QHBoxLayout(documentGroup);
    DocumentEdit = new QLineEdit(documentGroup);
    DocumentEdit->setObjectName(QStringLiteral("DocumentEdit"));
    LimitLength(DocumentEdit, 20);
    documentRow->addWidget(DocumentEdit, 1);
    PreviewBtn = new QPushButton(QStringLiteral("просмотр"), documentGroup);
    PreviewBtn->setObjectName(QStringLiteral("PreviewBtn"));
    PrintBtn = new QPushButton(QStringLiteral("печать"), documentGroup);
    PrintBtn->setObjectName(QStringLiteral("PrintBtn"));
    documentRow->addWidget(PreviewBtn);
    documentRow->addWidget(PrintBtn);
    RefreshNamesBtn = new QPushButton(QStringLiteral("обновить из справочника"), this);
    RefreshNamesBtn->setObjectName(QStringLiteral("RefreshNamesBtn"));
    RefreshNamesBtn->setToolTip(QStringLiteral("карточка записи печатает имена, с которыми запись заполнена; "
                                               "справочник с тех пор изменён"));
    // The names button is created with the waybill group but is placed at the end of the
    // newer-tare row.
    newerRow->addWidget(RefreshNamesBtn);
    layout->addWidget(documentGroup);
    PrintStatusLbl = new QLabel(this);
    PrintStatusLbl->setObjectName(QStringLiteral("PrintStatusLbl"));
    layout->addWidget(PrintStatusLbl);
    layout->addStretch(1);

    // The views run these handlers once their selector window has returned, not while it is still
    // open.
    TractorView->OnSelected = [this] { TractorChosen(); };
    TrailerView->OnSelected = [this] { TrailerChosen(); };
    DriverView->OnSelected = [this] {
        MarkModified();
        ShowDriver();
        FocusWhatIsLeft(); // the load state if nobody said it yet, else the waybill
    };
    // A finder reports an id, and the entry changes only when Load succeeds; otherwise the
    // controls stay as they were.
    connect(TractorFind, &TVehicleFinder::Chosen, this, [this](int id) {
        if (Entry->Tractor->Load(id))
            TractorChosen();
    });
    connect(TrailerFind, &TVehicleFinder::Chosen, this, [this](int id) {
        if (Entry->Trailer->Load(id))
            TrailerChosen();
    });
    connect(SelectTractorBtn, &QPushButton::clicked, this, [this] { TractorView->ShowSelector(); });
    connect(SelectTrailerBtn, &QPushButton::clicked, this, [this] { TrailerView->ShowSelector(); });
    connect(SelectDriverBtn, &QPushButton::clicked, this, [this] { DriverView->ShowSelector(); });
    connect(ResetTractorBtn, &QPushButton::clicked, this, [this] {
        Entry->Tractor->Clear();
        MarkModified();
        ShowTractor();
    });
    // A trailer reset asks for the load state again, because the tare is looked up by the tractor
    // and trailer pair and the pair has changed.
    connect(ResetTrailerBtn, &QPushButton::clicked, this, [this] {
        Entry->Trailer->Clear();
        MarkModified();
        ShowTrailer();
        ProposeLoad();
        ShowProposal();
    });
    connect(ResetDriverBtn, &QPushButton::clicked, this, [this] {
        Entry->Driver->Clear();
        MarkModified();
        ShowDriver();
    });
    connect(LoadRadioGroup, &QButtonGroup::idClicked, this, &TJournalEntryEditForm::LoadStateClick);
    connect(RecomputeBtn, &QPushButton::clicked, this, &TJournalEntryEditForm::RecomputeClick);
    // The waybill text goes into the entry on every keystroke, so the entry never lags behind the
    // field.
    connect(DocumentEdit, &QLineEdit::textChanged, this, [this](const QString& text) { Entry->Document = text; });
    connect(PreviewBtn, &QPushButton::clicked, this, [this] { MakeCard(REPORT_PREVIEW); });
    connect(PrintBtn, &QPushButton::clicked, this, [this] { MakeCard(REPORT_PRINT); });
    connect(RefreshNamesBtn, &QPushButton::clicked, this, [this] {
        // Refreshing the names needs the EditCompletedEntry permission. Once it is granted, the
        // entry is marked to take the book's names, and the button hides; LoadControls keeps it
        // hidden while RefreshNames is set.
        RunPermitted(TAct::EditCompletedEntry, this, [this] {
            Entry->RefreshNames = true;
            MarkModified();
            RefreshNamesBtn->hide();
        });
    });
    PreviewBtn->setToolTip(QStringLiteral("просмотр карточки"));
    PrintBtn->setToolTip(QStringLiteral("печать карточки; Ctrl+P записывает и печатает"));
    // With this context Ctrl+P fires only while the focus is in this form or one of its children.
    auto* savePrint = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this, this, &TJournalEntryEditForm::SaveAndPrint);
    savePrint->setContext(Qt::WidgetWithChildrenShortcut);
    SetTabOrder();
    setFocusProxy(TractorFind); // a new entry starts with its tractor
}

void TJournalEntryEditForm::SetTabOrder() {
    // top to bottom, left to right, as the form reads
    const QList<QWidget*> order = {TractorFind, SelectTractorBtn, ResetTractorBtn, TrailerFind,  SelectTrailerBtn,
                                   ResetTrailerBtn, SelectDriverBtn, ResetDriverBtn, EmptyRadio, LoadedRadio,
                                   RecomputeBtn, DocumentEdit, PreviewBtn, PrintBtn};
    // Each step links one widget to the next, so the list forms a single chain. Labels, plates and
    // the names button are left out of it.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TJournalEntryEditForm::SaveAndPrint() {
    // With no save callback set, Ctrl+P does nothing at all, not even print.
    if (!SaveRequested)
        return;
    SaveRequested([this] {
        // MakeCard runs only inside the callback passed to the save, and the status message stays
        // in the main window for 15 000 ms.
        MakeCard(REPORT_PRINT);
        // the editor closes now: the main window's status line tells which queue took the card
        if (auto* main = qobject_cast<QMainWindow*>(window()); main && !PrintStatusLbl->text().isEmpty())
            main->statusBar()->showMessage(PrintStatusLbl->text(), 15000);
    });
}

TJournalEntryEditForm::~TJournalEntryEditForm() = default;

QString TJournalEntryEditForm::Tonnes(qint64 kilograms) {
    // in whole numbers, rounded half away from zero as the card rounds: 40 025 kg is 40,03 t, not 40,02
    const qint64 tens = ((kilograms < 0 ? -kilograms : kilograms) + 5) / 10; // tens of kilograms: hundredths of a tonne
    // Example: -40 025 kg gives tens 4003, so the result is "-", then 40, the separator and 03.
    // For -4 kg tens is 0 and no sign is added, so the result is 0,00 rather than -0,00.
    const QLocale locale;
    // The hundredths are padded to two digits: 40 005 kg gives tens 4001 and prints 40,01, not
    // 40,1.
    return (kilograms < 0 && tens > 0 ? QStringLiteral("-") : QString()) + locale.toString(tens / 100) +
           locale.decimalPoint() + QStringLiteral("%1").arg(tens % 100, 2, 10, QLatin1Char('0'));
}

void TJournalEntryEditForm::LoadControls() {
    NettoLbl->setText(Tonnes(Entry->Netto));
    BruttoLbl->setText(Tonnes(Entry->Brutto));
    LoadRadioGroup->setExclusive(false); // so that "not stated" can show no choice
    EmptyRadio->setChecked(Entry->LoadState == LOAD_EMPTY);
    LoadedRadio->setChecked(Entry->LoadState == LOAD_LOADED);
    LoadRadioGroup->setExclusive(true);
    // Forgetting the proposal makes a stored load state count as the operator's own, so
    // ProposeLoad will not overwrite it.
    ProposedLoad = LOAD_NOT_STATED;
    ProposalLbl->hide();
    DocumentEdit->setText(Entry->Document);
    ShowTractor();
    ShowTrailer();
    ShowDriver();
    // The time stamp is shown only when the entry's measurement has a nonzero id.
    if (Entry->Measurement->Id != 0)
        TimeStampLbl->setText(Entry->Measurement->TimeStamp.toString(QStringLiteral("dd.MM.yyyy      HH:mm:ss")));
    // a book renamed since the entry was completed: its card keeps the old name until a supervisor says otherwise
    RefreshNamesBtn->setVisible(Entry->CompletedNames && !Entry->RefreshNames && Entry->PrintedNames() != Entry->BookNames());
    // Validate runs last, after the load state is on the radios.
    Validate();
}

void TJournalEntryEditForm::ShowTractor() {
    TractorLbl->setText(VehicleText(*Entry->Tractor));
    TractorPlate->SetPlate(Entry->Tractor->RegNum);
    ShowNetto();
}

void TJournalEntryEditForm::ShowTrailer() {
    TrailerLbl->setText(VehicleText(*Entry->Trailer));
    TrailerPlate->SetPlate(Entry->Trailer->RegNum);
    ShowNetto();
}

void TJournalEntryEditForm::ShowDriver() {
    DriverLbl->setText(Entry->Driver->Id != 0 ? Entry->Driver->FullName() : QString());
    DriverLbl->setToolTip(DriverLbl->text()); // a long name is cut in the label, whole in its tool tip
}

void TJournalEntryEditForm::ShowNetto() {
    // ComputeNetto runs first, so Netto matches the current pair and load state before anything is
    // shown. The label starts as "-" and keeps it unless a case below replaces it: an unstated
    // load shows "-", an empty one shows 0, and a loaded one shows the weight only when its tare
    // is known or was deleted.
    Entry->ComputeNetto();
    NettoLbl->setText(QStringLiteral("-"));
    NettoCommentLbl->clear();
    const QDateTime newer = Entry->NewerTareTime();
    NewerTareLbl->setText(newer.isValid() ? QStringLiteral("есть более новое пустое взвешивание от ") +
                                                newer.toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                                          : QString());
    NewerTareLbl->setVisible(newer.isValid());
    RecomputeBtn->setVisible(newer.isValid());
    if (Entry->LoadState == LOAD_LOADED) {
        // A deleted tare still shows the stored net weight, with a note that its basis is gone.
        // This case is checked before the tare's id.
        if (Entry->TareGone) {
            NettoLbl->setText(Tonnes(Entry->Netto));
            NettoCommentLbl->setText(QStringLiteral("пустое взвешивание, по которому вычислено нетто, удалено из журнала"));
        } else if (Entry->TareMeasurement->Id != 0) {
            NettoLbl->setText(Tonnes(Entry->Netto));
            NettoCommentLbl->setText(QStringLiteral("информация о пустом ТС от ") +
                                     Entry->TareMeasurement->TimeStamp.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
        } else {
            NettoCommentLbl->setText(QStringLiteral("информация о пустом ТС отсутствует"));
        }
    } else if (Entry->LoadState == LOAD_EMPTY) {
        NettoLbl->setText(QStringLiteral("0"));
    }
}

int TJournalEntryEditForm::LoadStateOfKey(const QString& text) {
    // the letter on either layout: the key marked П is G on the Latin one, Г is U
    const QString key = text.toUpper();
    // Uppercasing first makes Caps Lock and Shift give the same result.
    if (key == QStringLiteral("П") || key == QStringLiteral("G"))
        return LOAD_EMPTY;
    if (key == QStringLiteral("Г") || key == QStringLiteral("U"))
        return LOAD_LOADED;
    return LOAD_NOT_STATED;
}

bool TJournalEntryEditForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == EmptyRadio || watched == LoadedRadio)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift is ignored so that capitals work, but any other modifier, such as Ctrl or Alt,
        // leaves the key to the radio.
        const int state = (key->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier ? LoadStateOfKey(key->text())
                                                                                       : LOAD_NOT_STATED;
        if (state != LOAD_NOT_STATED) {
            // The state minus one is the radio index LoadStateClick expects. The filter then marks
            // the form modified and moves to the waybill, and returning true keeps the radio from
            // seeing the key.
            LoadStateClick(state - 1);
            MarkModified();
            DocumentEdit->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    // Every other event goes to the base filter.
    return TEntityEditForm::eventFilter(watched, event);
}

// Returns true when it took over moving the focus after Enter, and false to leave the move to the
// base form. A box holding only spaces counts as empty.
bool TJournalEntryEditForm::MoveOnFrom(QWidget* from) {
    // Enter in an empty trailer box: the lorry came alone, go on to what is left
    if (from != TrailerFind || !TrailerFind->text().trimmed().isEmpty())
        return false;
    FocusWhatIsLeft();
    return true;
}

// Gets radio index 0 or 1, from a click or from the keys. Clearing the proposal and its text makes
// later tractor or trailer choices leave this state alone.
void TJournalEntryEditForm::LoadStateClick(int index) {
    ProposedLoad = LOAD_NOT_STATED; // the operator's own choice: no later proposal changes it
    ProposedLoadText.clear();
    SetLoadState(index + 1);
    ShowProposal();
}

// Used both for the operator's choice and by ProposeLoad. An unstated state unchecks both radios;
// the entry is written before the net weight and validity are redrawn.
void TJournalEntryEditForm::SetLoadState(int state) {
    LoadRadioGroup->setExclusive(false); // so that "not stated" can show no choice
    EmptyRadio->setChecked(state == LOAD_EMPTY);
    LoadedRadio->setChecked(state == LOAD_LOADED);
    LoadRadioGroup->setExclusive(true);
    Entry->LoadState = state;
    ShowNetto();
    Validate();
}

// RecomputeNetto works the net weight out again against the latest empty weighing. ShowNetto then
// redraws the weight and the newer-tare row as they now stand.
void TJournalEntryEditForm::RecomputeClick() {
    MarkModified();
    Entry->RecomputeNetto();
    ShowNetto();
}

// The form's only check is that the load state is empty or loaded; the load group is marked as
// missing while it is neither.
void TJournalEntryEditForm::Validate() {
    const bool stated = Entry->LoadState == LOAD_EMPTY || Entry->LoadState == LOAD_LOADED;
    MarkMissing(LoadGroup, !stated);
    ReportValid(stated, QStringLiteral("не указано состояние (без груза или с грузом)"));
}

void TJournalEntryEditForm::SaveEntity() { Entry->Save(); }

// A stored entry is changed under EditCompletedEntry, and a new one is completed under
// CompleteEntry.
TAct TJournalEntryEditForm::SaveAct() const { return Entry->Stored ? TAct::EditCompletedEntry : TAct::CompleteEntry; }

void TJournalEntryEditForm::MakeCard(quint8 action) {
    // printed from the preview too: the operator sees which queue took it
    const QString printed = MakeWeighingCard(*Entry, action);
    // An empty result from a preview keeps the previous status. A print always replaces it, and an
    // empty print result clears it.
    if (!printed.isEmpty() || action == REPORT_PRINT)
        PrintStatusLbl->setText(printed);
}


