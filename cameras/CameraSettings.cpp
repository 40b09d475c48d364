/*
 * Maps the [cameraN] sections of config.ini to TCameraSettings and back, finds the password to
 * send and checks settings before any request. ReadCameras walks numbers 1 to kMaxCameras, skips
 * sections with no url and clamps the numeric keys. WriteCamera writes one camera's keys back into
 * its own section. CameraPassword prefers the password file over the inline password, and
 * CameraSettingsProblem reports the first fault it finds.
 */
#include "CameraSettings.h"

#include "IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

// Number 2 gives "camera2"; the number is not range-checked here.
QString CameraSection(int number) { return QStringLiteral("camera%1").arg(number); }

QString TCameraSettings::Title() const {
    // An empty name falls back to the number, e.g. "камера 3".
    return Name.isEmpty() ? QStringLiteral("камера %1").arg(Number) : QStringLiteral("камера «%1»").arg(Name);
}

QString TCameraSettings::SafeUrl() const { return QUrl(Url).toDisplayString(QUrl::RemoveUserInfo); }

std::vector<TCameraSettings> ReadCameras(const IniFile& config) {
    std::vector<TCameraSettings> cameras;
    for (int number = 1; number <= TCameraSettings::kMaxCameras; ++number) {
        const QString section = CameraSection(number);
        TCameraSettings camera;
        camera.Number = number;
        camera.Url = config.ReadString(section, QStringLiteral("url"), QString()).trimmed();
        // A url of only spaces counts as absent. Skipped sections leave gaps, so a vector may hold
        // Numbers 1 and 3 only.
        if (camera.Url.isEmpty())
            continue;
        camera.Name = config.ReadString(section, QStringLiteral("name"), QString()).trimmed();
        camera.User = config.ReadString(section, QStringLiteral("user"), QString());
        camera.Password = config.ReadString(section, QStringLiteral("password"), QString());
        camera.PasswordFile = config.ReadString(section, QStringLiteral("password_file"), QString()).trimmed();
        // timeout_ms=50 becomes 100, and 90000 becomes 60000.
        camera.TimeoutMs = std::clamp(config.ReadInteger(section, QStringLiteral("timeout_ms"), TCameraSettings::kDefaultTimeoutMs),
                                      100, 60000);
        camera.Enabled = config.ReadBool(section, QStringLiteral("enabled"), true);
        camera.TrustFingerprint = config.ReadString(section, QStringLiteral("trust_fingerprint"), QString()).trimmed();
        // The size limit stays between 16 KB and 64 MB.
        camera.MaxKilobytes = std::clamp(config.ReadInteger(section, QStringLiteral("max_kb"), TCameraSettings::kDefaultMaxKilobytes),
                                         16, 64 * 1024);
        cameras.push_back(camera);
    }
    return cameras;
}

bool WriteCamera(IniFile& config, const TCameraSettings& camera) {
    const QString section = CameraSection(camera.Number);
    // Every key is written even after one fails; ANDing the results makes any failure give false.
    bool written = config.WriteString(section, QStringLiteral("name"), camera.Name);
    written = config.WriteString(section, QStringLiteral("url"), camera.Url) && written;
    written = config.WriteString(section, QStringLiteral("user"), camera.User) && written;
    written = config.WriteString(section, QStringLiteral("password"), camera.Password) && written;
    written = config.WriteString(section, QStringLiteral("password_file"), camera.PasswordFile) && written;
    written = config.WriteInteger(section, QStringLiteral("timeout_ms"), camera.TimeoutMs) && written;
    written = config.WriteInteger(section, QStringLiteral("enabled"), camera.Enabled ? 1 : 0) && written;
    written = config.WriteString(section, QStringLiteral("trust_fingerprint"), camera.TrustFingerprint) && written;
    return written;
}

QString CameraPassword(const TCameraSettings& camera, QString* error) {
    if (camera.PasswordFile.isEmpty())
        return camera.Password;
    const QFileInfo info(camera.PasswordFile);
    const auto refuse = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("файл пароля %1 %2").arg(camera.PasswordFile, why);
        return QString();
    };
    if (!info.exists())
        return refuse(QStringLiteral("не найден"));
    // a password others can read is no secret: say so rather than send it
    if (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther))
        return refuse(QStringLiteral("доступен не только владельцу (нужно chmod 600)"));
    QFile file(camera.PasswordFile);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("не читается: ") + file.errorString());
    // At most 4096 bytes of the first line are read, and only trailing CR/LF are stripped:
    // "secret\r\n" gives "secret".
    return QString::fromUtf8(file.readLine(4096)).remove(QRegularExpression(QStringLiteral("[\r\n]+$")));
}

QString NormalizedFingerprint(const QString& text) {
    // "AB:CD" gives "abcd"; every character that is not a hex digit is dropped, including g to z.
    return text.toLower().remove(QRegularExpression(QStringLiteral("[^0-9a-f]")));
}

QString CameraSettingsProblem(const TCameraSettings& camera) {
    const QUrl url(camera.Url, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("адрес «%1» не читается").arg(camera.SafeUrl());
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return QStringLiteral("адрес должен начинаться с http:// или https://, а не «%1»").arg(url.scheme());
    // 64 hex digits are the 32 bytes of a SHA-256; an empty fingerprint is never checked.
    if (!camera.TrustFingerprint.isEmpty() && NormalizedFingerprint(camera.TrustFingerprint).size() != 64)
        return QStringLiteral("trust_fingerprint должен быть SHA-256 сертификата: 64 шестнадцатеричные цифры");
    // Checks run in order, so only the first problem found is reported; empty means none.
    return {};
}
