/*
 * Keeps a status-bar label that lists, in red, each site for which SiteBehindText returns text,
 * joined by "; ". The constructor adds the label, starts a repeating timer of kIntervalMs and
 * reads once at once. After that, Update runs on every tick and can also be called from outside. A
 * failed read replaces the whole list with one notice and logs the error.
 */
#include "OfficeStatus.h"

#include "Connection.h"
#include "Logger.h"
#include "Sites.h"

#include <QLabel>
#include <QStatusBar>

TOfficeStatus::TOfficeStatus(QStatusBar* bar) : QObject(bar) {
    Label = new QLabel(bar);
    Label->setObjectName(QStringLiteral("SitesLabel"));
    Label->setStyleSheet(QStringLiteral("color: #c00000;"));
    bar->addPermanentWidget(Label, 1);
    connect(&Timer, &QTimer::timeout, this, &TOfficeStatus::Update);
    Timer.start(kIntervalMs);
    Update();
}

void TOfficeStatus::Update() {
    QStringList behind;
    try {
        const QDateTime now = QDateTime::currentDateTime();
        for (const TSiteReplication& state : SiteReplications(ProgramDatabase()))
            if (const QString text = SiteBehindText(state, now); !text.isEmpty())
                behind.append(text);
    } catch (const std::exception& error) {
        behind = {QStringLiteral("Состояние площадок не прочитано")};
        Logger().LogError("%s", error.what());
    }
    const QString text = behind.join(QStringLiteral("; "));
    // Logged only when the line changes and is not empty, so a lasting state is written once and
    // not at every tick.
    if (text != Label->text() && !text.isEmpty())
        Logger().Log("%s", text.toUtf8().constData());
    Label->setText(text);
}

QString TOfficeStatus::Text() const { return Label->text(); }
