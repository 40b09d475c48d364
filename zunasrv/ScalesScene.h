#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// What stands on the scales now, as the scales server tells the camera stand-in: the camera draws it, so a
// snapshot shows the vehicle that is being weighed. A small JSON file, rewritten whole on every change.
struct TScalesScene {
    int Weight = 0;  // kg on the platform
    int AxlesOn = 0; // axles standing on the platform; a weight put on by hand has none
    int Axles = 0;   // axles of the vehicle on its way over the scales, 0 without one
    QString Plate;   // its number plate; empty when not known

    QByteArray ToJson() const;
    // Empty for a file that is not a scene: the camera then sees an empty platform.
    static std::optional<TScalesScene> FromJson(const QByteArray& json);
    // The scene in the file; empty when it is missing or unreadable.
    static std::optional<TScalesScene> Read(const QString& path);
    // Where the server writes and the camera reads when neither is told otherwise: the user's runtime folder.
    static QString DefaultPath();

    bool operator==(const TScalesScene&) const = default;
};
