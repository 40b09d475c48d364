#pragma once

#include <QString>
#include <QUrl>
#include <vector>

class IniFile;

// One camera of the site, as its section [cameraN] of config.ini (N = 1…4) says.
struct TCameraSettings {
    static constexpr int kMaxCameras = 4;
    static constexpr int kDefaultTimeoutMs = 2000;
    static constexpr int kDefaultMaxKilobytes = 5 * 1024;

    int Number = 0;
    QString Name;
    QString Url;              // an HTTP or HTTPS snapshot address
    QString User;
    QString Password;         // as written in config.ini; PasswordFile takes precedence
    QString PasswordFile;     // a file readable only by its owner, holding the password on its first line
    int TimeoutMs = kDefaultTimeoutMs;
    bool Enabled = true;
    QString TrustFingerprint; // the SHA-256 of a certificate to accept although it does not verify (hex, ':' allowed)
    int MaxKilobytes = kDefaultMaxKilobytes; // a larger image is refused

    // The name a person reads: "камера «Въезд»", or its number when it has no name.
    QString Title() const;
    // The address without any user or password written into it, for messages and the log.
    QString SafeUrl() const;
};

// The section of camera number in config.ini: "camera1"…"camera4".
QString CameraSection(int number);

// The cameras of config.ini, in section order, those without an address left out.
std::vector<TCameraSettings> ReadCameras(const IniFile& config);
// Writes camera into its section; false when the file cannot be written.
bool WriteCamera(IniFile& config, const TCameraSettings& camera);

// The password to send: from the password file when one is named, else the one written in config.ini. A file that
// others may read, or that cannot be read, gives an error instead, and the camera is not asked at all until the
// file is mended.
QString CameraPassword(const TCameraSettings& camera, QString* error);

// What is wrong with the settings before any request is made (an address that is not HTTP(S), a bad fingerprint);
// empty when nothing is.
QString CameraSettingsProblem(const TCameraSettings& camera);

// "AB:CD:…" or "abcd…" as lower-case hex without separators.
QString NormalizedFingerprint(const QString& text);
