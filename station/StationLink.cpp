// The station's side of the scales server link: the handshake, the link state, polling and the menu commands.
#include "IniFile.h"
#include "MeasurerForm.h"
#include "PaintBox.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QThread>
#include <memory>

namespace {
constexpr int kServerStartMs = 5000;
}

bool TMeasurerForm::StartServer(QString* reason) {
    // a relative name means a file of the program folder, never of whatever folder happens to be current
    QString path = Config.ReadString(QStringLiteral("zuna"), QStringLiteral("server"), QStringLiteral("zunasrv"));
    if (QFileInfo(path).isRelative())
        path.prepend(ProgramFolder);
    const QString runparam = Config.ReadString(QStringLiteral("zuna"), QStringLiteral("runparam"), QStringLiteral("-start"));
    if (!QProcess::startDetached(path, QProcess::splitCommand(runparam))) {
        *reason = QStringLiteral("Не удаётся запустить модуль работы с весами: \n") + path + QLatin1Char(' ') + runparam;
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

bool TMeasurerForm::ConnectServer() {
    QString reason;
    bool ok = Link.Connect();
    if (!ok && !Link.ErrorText().isEmpty())
        reason = Link.ErrorText(); // a server of another user, or a socket folder that cannot be trusted
    else if (!ok)
        ok = StartServer(&reason);
    bool answered = false;
    const qint64 version = Link.Send(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_VERSION, 0, &answered) & 0xFFFF;
    if (ok && !answered) {
        // a server that hangs would cost a time-out per question: no capability is asked of it
        ok = false;
        reason = QStringLiteral("Сервер ZUNA не отвечает ( %1 мс ).").arg(Zuna::kSendTimeoutMs);
        Link.Disconnect();
    } else if (ok && version != Zuna::kProtocolVersion) {
        ok = false;
        reason = QStringLiteral("Версии протоколов ZUNA не совпадают. \nверсия программы: %1\nверсия сервера ZUNA: %2")
                     .arg(Zuna::kProtocolVersion)
                     .arg(version);
    }
    CanStatic = Link.Send(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_STATIC) != 0;
    CanAuto = Link.Send(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_AUTO) != 0;
    IsPlatform = Link.Send(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_PLATFORM) != 0;
    if (ok) {
        Link.Post(Zuna::WM_ZUNA_REGISTER, Handle);
    } else {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Внимание!"),
                        QStringLiteral("Возникли проблемы при подключении интерфейса весов.\n"
                                       "Работа с весами будет недоступна.\n") +
                            reason,
                        QMessageBox::Ok);
        box.exec();
    }
    return ok;
}

void TMeasurerForm::RequestConnect() { Link.Post(Zuna::WM_ZUNA_CONNECT, Handle); }

void TMeasurerForm::RequestDisconnect() {
    if (!(LinkState & LINK_SCALES))
        return;
    Link.Post(Zuna::WM_ZUNA_DISCONNECT, Handle);
    if (ServerNotAnswering) {
        // a hung server would never confirm: the station lets go of it, and "Подключить" starts afresh
        Link.Disconnect();
        LinkState = 0;
        ModeRequest = -1;
    }
    RefreshModes();
}

void TMeasurerForm::ShowServerOptions() { Link.Post(Zuna::WM_ZUNA_OPTIONS); }

void TMeasurerForm::Reparented() { Handle = NextHandle++; }

void TMeasurerForm::AnnounceHandle() {
    Link.Post(Zuna::WM_ZUNA_HANDLE_CHANGED, LastHandle, Handle);
    LastHandle = Handle;
}

void TMeasurerForm::PollWeight() {
    // both questions go out at once; the server answers them in order, so the alert is known when the weight comes
    auto alert = std::make_shared<bool>(false);
    Link.SendAsync(Zuna::WM_ZUNA_QUERY, Zuna::ZQ_WEIGHT_ALERT, [alert](qint64 result) { *alert = result != 0; });
    Link.SendAsync(Zuna::WM_ZUNA_GET_WEIGHT, 0, [this, alert](qint64 result) { WeightPolled(*alert, int(result)); });
}

void TMeasurerForm::WeightPolled(bool alert, int weight) {
    if (!(LinkState & LINK_SCALES) || !StaticTimer.isActive())
        return; // the answer to a poll that no longer counts
    WeightAlert = alert;
    CurrentWeight = weight;
    ServerNotAnswering = false;
    Stability.Add(Clock(), weight);
    UpdateFixButtons();
    ShowWeight();
}

void TMeasurerForm::ShowWeight() {
    // a poll that brought the same weight and state draws nothing: the indicator costs only when it changes
    if (IndicatorLook() != ShownLook)
        IndicatorPaintBox->update();
}

void TMeasurerForm::StaticTimerTimer() {
    if (!(LinkState & LINK_SCALES))
        return;
    if (Link.Unanswered() == 0) {
        PollWeight();
    } else if (!ServerNotAnswering && Link.OldestUnansweredMs() >= Zuna::kSendTimeoutMs) {
        // no new question while one is open; a late answer makes the weight shown a guess
        ServerNotAnswering = true;
        Stability.Clear();
        UpdateFixButtons();
        ShowWeight();
    }
}

QString TMeasurerForm::StatusText() const {
    if (LinkState == 0)
        return QStringLiteral("Отсутствует соединение с ZUNA сервером.");
    if ((LinkState & LINK_CONNECTING) && (LinkState & LINK_LOST))
        return QStringLiteral("Связь с весами потеряна. Восстановление связи...");
    if (LinkState & LINK_CONNECTING)
        return QStringLiteral("Установка связи с весами");
    return QStringLiteral("Связь с весами отсутствует.");
}

void TMeasurerForm::OnServerMessage(quint32 message, qint64 wParam, qint64) {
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
    RefreshModes();
}

void TMeasurerForm::OnConnectionLost() {
    // The server closed its end or died: no polling of a dead link. The measurement in progress stays and can
    // still be saved or reset; "Подключить" builds the link up again.
    LinkState = 0;
    ModeRequest = -1;
    RefreshModes();
}
