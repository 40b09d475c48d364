/*
 * Converts a scales scene to and from one line of compact JSON and finds its default file. Missing
 * fields read as zero or empty, and negative axle counts read as zero.
 */
#include "ScalesScene.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

QByteArray TScalesScene::ToJson() const {
    const QJsonObject object{{QStringLiteral("weight"), Weight},
                             {QStringLiteral("axles_on"), AxlesOn},
                             {QStringLiteral("axles"), Axles},
                             {QStringLiteral("plate"), Plate}};
    // The trailing newline makes the file one complete text line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<TScalesScene> TScalesScene::FromJson(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    TScalesScene scene;
    // The weight is not clamped, so it may be negative. {"axles":-2} gives 0 axles, and {} gives
    // an all-zero scene.
    scene.Weight = object.value(QStringLiteral("weight")).toInt();
    scene.AxlesOn = qMax(0, object.value(QStringLiteral("axles_on")).toInt());
    scene.Axles = qMax(0, object.value(QStringLiteral("axles")).toInt());
    scene.Plate = object.value(QStringLiteral("plate")).toString();
    return scene;
}

std::optional<TScalesScene> TScalesScene::Read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return FromJson(file.read(64 * 1024)); // a scene is a line; anything bigger is not one
}

QString TScalesScene::DefaultPath() {
    // XDG_RUNTIME_DIR comes first, with Qt's runtime location as the fallback: "/run/user/1000"
    // gives "/run/user/1000/tarvis/scales-scene.json".
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime + QStringLiteral("/tarvis/scales-scene.json");
}
