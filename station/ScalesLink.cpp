#include "ScalesLink.h"

#include "IniFile.h"
#include "Logger.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <memory>

namespace {
constexpr int kServerStartMs = 5000;
constexpr int kPollMs = 150;
} // namespace

TScalesLink::TScalesLink(QString serverPath, QString runParameters)
    : ServerPath(std::move(serverPath)), RunParameters(std::move(runParameters)) {
    PollClock.start();
    Clock = [this] { return PollClock.elapsed(); };
    PollTimer.setInterval(kPollMs);
    connect(&PollTimer, &QTimer::timeout, this, &TScalesLink::PollTimerTimer);
    connect(&Link, &TZunaLink::MessageReceived, this, &TScalesLink::OnServerMessage);
    connect(&Link, &TZunaLink::ConnectionLost, this, &TScalesLink::OnConnectionLost);
}

TScalesLink::~TScalesLink() { PollTimer.stop(); }

void TScalesLink::ReadSettings(IniFile& config) {
    const QString section = QStringLiteral("station");
    Stability.SetLimits(config.ReadInteger(section, QStringLiteral("stable_ms"), 1500),
                        config.ReadInteger(section, QStringLiteral("stable_kg"), 20));
    FixStableOnly = config.ReadBool(section, QStringLiteral("fix_stable_only"), true);
    // the indicator shows tonnes to two decimals: a division it cannot show would store a figure it never showed
    const int division = config.ReadInteger(section, QStringLiteral("division_kg"), 10);
    DivisionKg = division >= 10 && division <= 1000 && division % 10 == 0 ? division : 10;
    if (DivisionKg != division)
        Logger().Log("config.ini, [station] division_kg=%d: не кратно 10 кг или больше 1000 кг, взято 10 кг", division);
}

bool TScalesLink::StartServer(QString* reason) {
    if (!QProcess::startDetached(ServerPath, QProcess::splitCommand(RunParameters))) {
        *reason = QStringLiteral("Не удаётся запустить модуль работы с весами: \n") + ServerPath + QLatin1Char(' ') + RunParameters;
        return false;
    }
    // the interface stays responsive while the server comes up
    const QDeadlineTimer deadline(kServerStartMs);
    while (!Link.Connect()) {
        if (!Link.ErrorText().isEmpty()) {
            *reason = Link.ErrorText();
            return false;
        }
        if (deadline.hasExpired()) {
            *reason = QStringLiteral("Превышено время ожидания загрузки сервера ( %1 мс )").arg(kServerStartMs);
            return false;
        }
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

bool TScalesLink::Open(qint64 handle, QString* reason) {
    bool ok = Link.Connect();
    if (!ok && !Link.ErrorText().isEmpty())
        *reason = Link.ErrorText(); // a server of another user, or a socket folder that cannot be trusted
    else if (!ok)
        ok = StartServer(reason);
    bool answered = false;
    const qint64 version = Link.Send(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_VERSION, 0, &answered) & 0xFFFF;
    if (ok && !answered) {
        // a server that hangs would cost a time-out per question: no capability is asked of it
        ok = false;
        *reason = QStringLiteral("Сервер ZUNA не отвечает ( %1 мс ).").arg(Zuna::kSendTimeoutMs);
        Link.Disconnect();
    } else if (ok && version != Zuna::kProtocolVersion) {
        ok = false;
        *reason = QStringLiteral("Версии протоколов ZUNA не совпадают. \nверсия программы: %1\nверсия сервера ZUNA: %2")
                      .arg(Zuna::kProtocolVersion)
                      .arg(version);
    }
    CanStatic = Link.Send(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_STATIC) != 0;
    CanAuto = Link.Send(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_AUTO) != 0;
    IsPlatform = Link.Send(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_PLATFORM) != 0;
    if (ok)
        Link.Post(Zuna::WM_ZUNA_REGISTER, handle);
    LinkState = ok ? LINK_SERVER : 0;
    return ok;
}

void TScalesLink::RequestConnect(qint64 handle) { Link.Post(Zuna::WM_ZUNA_CONNECT, handle); }

void TScalesLink::RequestDisconnect(qint64 handle) {
    if (!(LinkState & LINK_SCALES))
        return;
    Link.Post(Zuna::WM_ZUNA_DISCONNECT, handle);
    if (ServerNotAnswering) {
        // a hung server would never confirm: the station lets go of it, and "Подключить" starts afresh
        Link.Disconnect();
        LinkState = 0;
        ModeRequest = -1;
    }
    emit StateChanged();
}

void TScalesLink::Unregister(qint64 handle) {
    Link.Post(Zuna::WM_ZUNA_UNREGISTER, handle);
    PollTimer.stop();
}

void TScalesLink::ShowServerOptions() { Link.Post(Zuna::WM_ZUNA_OPTIONS); }

void TScalesLink::AnnounceHandle(qint64 handle) {
    Link.Post(Zuna::WM_ZUNA_HANDLE_CHANGED, LastHandle, handle);
    LastHandle = handle;
}

void TScalesLink::RequestKind(qint64 handle, bool isStatic) {
    const qint8 kind = isStatic ? 0 : 1;
    if (ModeRequest != kind) {
        Link.Post(Zuna::WM_ZUNA_MODE, handle, kind);
        ModeRequest = kind;
    }
    if (!isStatic) {
        PollTimer.stop();
        ZeroWeight();
    } else if (!PollTimer.isActive()) {
        Stability.Clear(); // samples from before the pause say nothing about the weight now
        PollTimer.start();
    }
}

void TScalesLink::PollWeight() {
    // both questions go out at once; the server answers them in order, so the alert is known when the weight comes
    auto alert = std::make_shared<bool>(false);
    Link.SendAsync(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_WEIGHT_ALERT, [alert](qint64 result) { *alert = result != 0; });
    Link.SendAsync(Zuna::WM_ZUNA_GET_WEIGHT, 0, [this, alert](qint64 result) { WeightPolled(*alert, int(result)); });
}

void TScalesLink::WeightPolled(bool alert, int weight) {
    if (!(LinkState & LINK_SCALES) || !PollTimer.isActive())
        return; // the answer to a poll that no longer counts
    WeightAlert = alert;
    CurrentWeight = weight;
    ServerNotAnswering = false;
    Stability.Add(Clock(), weight);
    emit WeightChanged();
}

void TScalesLink::PollTimerTimer() {
    if (!(LinkState & LINK_SCALES))
        return;
    if (Link.Unanswered() == 0) {
        PollWeight();
    } else if (!ServerNotAnswering && Link.OldestUnansweredMs() >= Zuna::kSendTimeoutMs) {
        // no new question while one is open; a late answer makes the weight shown a guess
        ServerNotAnswering = true;
        Stability.Clear();
        emit WeightChanged();
    }
}

void TScalesLink::ZeroWeight() {
    CurrentWeight = 0;
    Stability.Clear();
    WeightAlert = false;
    ServerNotAnswering = false;
    emit WeightChanged(); // what was fixable for the weight before would fix 0 kg
}

bool TScalesLink::WeightIsLive() const { return (LinkState & LINK_SCALES) && !ServerNotAnswering; }

int TScalesLink::FixWeight() const {
    return FixStableOnly ? Stability.Fixed(DivisionKg) : RoundToDivision(CurrentWeight, DivisionKg);
}

int TScalesLink::ShownWeight() const {
    return FixStableOnly && Stability.Stable() ? FixWeight() : RoundToDivision(CurrentWeight, DivisionKg);
}

QString TScalesLink::RefusalText() const {
    // only a weight the operator would fix is refused: an empty scale, a lost link or a silent server say so
    // themselves
    if (!FixStableOnly || !WeightIsLive() || !PollTimer.isActive() || ShownWeight() <= 0)
        return {};
    return Stability.RefusalText();
}

QString TScalesLink::StatusText() const {
    if (LinkState == 0)
        return QStringLiteral("Отсутствует соединение с ZUNA сервером.");
    if ((LinkState & LINK_CONNECTING) && (LinkState & LINK_LOST))
        return QStringLiteral("Связь с весами потеряна. Восстановление связи...");
    if (LinkState & LINK_CONNECTING)
        return QStringLiteral("Установка связи с весами");
    return QStringLiteral("Связь с весами отсутствует.");
}

void TScalesLink::OnServerMessage(quint32 message, qint64 wParam, qint64) {
    if (message != Zuna::WM_ZUNA_STATE || LinkState == 0)
        return; // WM_ZUNA_NOTIFY and anything else: accepted and ignored
    switch (wParam) {
    case 0:
        LinkState = LINK_SERVER;
        ModeRequest = -1;
        break;
    case 1:
        LinkState = LINK_SERVER | LINK_SCALES;
        break;
    case 2:
        if (LinkState & LINK_SCALES)
            LinkState |= LINK_LOST;
        LinkState = quint8((LinkState & ~LINK_SCALES) | LINK_CONNECTING);
        ModeRequest = -1;
        break;
    default:
        break; // the state stays, the station still looks again
    }
    emit StateChanged();
}

void TScalesLink::OnConnectionLost() {
    // The server closed its end or died: no polling of a dead link. The measurement in progress stays and can
    // still be saved or reset; "Подключить" builds the link up again.
    LinkState = 0;
    ModeRequest = -1;
    emit StateChanged();
}
