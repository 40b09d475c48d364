#include "WeighingSession.h"

#include "AxleGroups.h"
#include "Connection.h"
#include "Entity.h"
#include "TableChanges.h"
#include "Tonnes.h"
#include "Weighing.h"

#include <QDateTime>

TWeighingSession::TWeighingSession() : Measurement(std::make_unique<TVYKMeasurementImpl>()) { Judge(); }

TWeighingSession::~TWeighingSession() = default;

bool TWeighingSession::AddWeighing(int type, int weight, int num, int axleCount) {
    std::unique_ptr<TVYKWeighing> weighing = std::make_unique<TVYKWeighingImpl>();
    weighing->TimeStamp = QDateTime::currentDateTime();
    weighing->Calc = false;
    weighing->Type = type;
    weighing->Weight = weight;
    weighing->Num = num;
    weighing->AxleCount = axleCount;
    weighing->Save(); // a failure raises: nothing is added and the session is unchanged
    LastWeighingId = weighing->Id;
    return Measurement->AddWeighing(weighing); // a refused weighing stays in the table but is dropped here
}

int TWeighingSession::AxleGroupWeight(int button, int scalesWeight) const {
    return ::AxleGroupWeight(OnScales, button, scalesWeight);
}

bool TWeighingSession::MayFixVehicle() const { return Measurement->Type == 0; }

bool TWeighingSession::MayFixAxle() const { return Measurement->AxleCount < 9; }

bool TWeighingSession::MayPressAxleGroup(int button, int scalesWeight) const {
    const int axles = Measurement->AxleCount;
    return button >= 0 && button < 9 && axles < 9 && button <= axles && button >= LastAxleButton &&
           OnScales[size_t(button)] < scalesWeight;
}

bool TWeighingSession::MayFixBogie(int button) const { return button >= 0 && button < 3 && Measurement->AxleCount + button < 9; }

bool TWeighingSession::MaySave() const {
    switch (MeasuringMode) {
    case MODE_VEHICLE:
        return true;
    case MODE_AXLE:
    case MODE_AXLES:
        return Measurement->AxleCount > 1;
    case MODE_BOGIE:
        return Measurement->BogieCount > 1;
    default:
        return false;
    }
}

void TWeighingSession::AxleGroupFixed(int button, int weight) {
    for (int j = 0; j < Measurement->AxleCount && j < 9; ++j)
        OnScales[size_t(j)] += weight;
    LastAxleButton = button;
}

void TWeighingSession::Fixed(qint8 mode) {
    MeasuringMode = mode;
    Judge();
}

void TWeighingSession::LinkLost() {
    if (MeasuringMode < 0 || InterruptedByLink)
        return;
    InterruptedByLink = true;
    AxlesAtLinkLoss = Measurement->AxleCount;
}

QString TWeighingSession::InterruptionQuestion() const {
    if (!InterruptedByLink || MeasuringMode == MODE_VEHICLE)
        return {};
    const qint64 total = Measurement->VehicleWeighing ? Measurement->VehicleWeighing->Weight : 0;
    // axles fixed after the link came back may be numbered wrong: the vehicle may have rolled on meanwhile
    const QString after = Measurement->AxleCount > AxlesAtLinkLoss
                              ? QStringLiteral(" (связь прервалась после оси %1)").arg(AxlesAtLinkLoss)
                              : QString();
    return QStringLiteral("Связь с весами прерывалась во время взвешивания: %1%2, всего %3 т.\n"
                          "Оси могли остаться невзвешенными или быть взвешены не по порядку. Записать измерение как есть?")
        .arg(FixedText(), after, TonnesText(total, 2));
}

int TWeighingSession::Save() {
    Measurement->TimeStamp = QDateTime::currentDateTime();
    // the photos that came so far go in the measurement's own transaction; a failure takes both back
    // (a database that could not be given the photos table weighs on without them, as the station said at start)
    if (!Photos.empty() && HasPhotosTable(ProgramDatabase()))
        Measurement->AlsoInSave = [this](TQuery& query, int id) {
            std::vector<TPhoto> photos = Photos;
            StorePhotos(query, id, photos);
        };
    const struct TForget {
        TVYKMeasurementImpl& Saved;
        ~TForget() { Saved.AlsoInSave = nullptr; }
    } forget{*Measurement};
    Measurement->Save(); // a failure raises: the measurement stays, nothing is announced
    const int saved = Measurement->Id;
    // photos still on their way belong to it: a camera may answer after the operator saved
    if (SavedWeighings.size() > 1000)
        SavedWeighings.clear();
    for (const TVYKWeighing* weighing : Measurement->Weighings())
        SavedWeighings.insert(weighing->Id, saved);
    Reset();
    TTableChanges::Instance().Announce(TYPE_ENTRY, {saved});
    return saved;
}

void TWeighingSession::PhotoTaken(TPhoto photo) {
    for (const TVYKWeighing* weighing : Measurement->Weighings())
        if (weighing->Id == photo.WeighId) {
            Photos.push_back(std::move(photo));
            return;
        }
    if (const auto saved = SavedWeighings.constFind(photo.WeighId);
        saved != SavedWeighings.constEnd() && HasPhotosTable(ProgramDatabase())) {
        std::vector<TPhoto> late{std::move(photo)};
        StorePhotosOf(*saved, late);
        TTableChanges::Instance().Announce(TYPE_ENTRY, {*saved});
    }
    // a weighing of a measurement reset, or one the measurement refused: its photo shows nothing kept
}

void TWeighingSession::Reset() {
    Measurement->Clear();
    Photos.clear();
    MeasuringMode = -1;
    InterruptedByLink = false;
    AxlesAtLinkLoss = 0;
    LastAxleButton = 0;
    OnScales.fill(0);
    Judge();
}

void TWeighingSession::Judge() {
    Verdict = CheckCompliance(*Measurement, TTrailer::NotKnown, Limits, Measurement->Type != WEIGHING_VEHICLE);
}

QString TWeighingSession::FixedText() const {
    const auto range = [](int count) { return count == 1 ? QStringLiteral("1") : QStringLiteral("1–%1").arg(count); };
    const int axles = Measurement->AxleCount, bogies = Measurement->BogieCount;
    if (Measurement->Type == WEIGHING_BOGIE)
        return QStringLiteral("%1 %2 (%3 %4)")
            .arg(bogies == 1 ? QStringLiteral("зафиксирована тележка") : QStringLiteral("зафиксированы тележки"), range(bogies),
                 axles == 1 ? QStringLiteral("ось") : QStringLiteral("оси"), range(axles));
    if (Measurement->Type == WEIGHING_AXLE)
        return QStringLiteral("%1 %2").arg(axles == 1 ? QStringLiteral("зафиксирована ось") : QStringLiteral("зафиксированы оси"),
                                           range(axles));
    if (Measurement->Type == WEIGHING_VEHICLE)
        return QStringLiteral("зафиксирован полный вес");
    return QStringLiteral("ничего не зафиксировано");
}
