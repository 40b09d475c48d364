/*
 * Fetches one JPEG snapshot from one camera and reports it through Done. Start checks the settings
 * and credentials, sends a GET through the manager and starts Deadline. The reply's signals and
 * the manager's authentication signal then fill Bytes and the problem fields. Every outcome ends
 * in Finish, which Over lets run only once: it stops the timer, drops the reply, strips the
 * password, calls Done and deletes the fetch later.
 */
#include "SnapshotFetch.h"

#include <QAuthenticator>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslError>

namespace {

constexpr int kMaxRedirects = 3;

// Trailing NUL, CR and LF bytes are skipped, then the last two must be FF D9; for example … FF D9
// 0D 0A trims two bytes and passes. Fewer than four bytes left never counts as a whole image.
bool IsJpegEnd(const QByteArray& bytes) {
    // a JPEG ends with its EOI marker; some cameras pad the body after it
    qsizetype end = bytes.size();
    while (end > 2 && (bytes[end - 1] == '\0' || bytes[end - 1] == '\r' || bytes[end - 1] == '\n'))
        --end;
    return end >= 4 && quint8(bytes[end - 2]) == 0xFF && quint8(bytes[end - 1]) == 0xD9;
}

} // namespace

// Size is rounded to the nearest kilobyte and never shown as zero: 87040 bytes give
// (87040+512)/1024 = 85, and a 300-byte body gives 0, which is raised to 1.
QString SnapshotSummary(const TSnapshot& snapshot) {
    if (!snapshot.Ok)
        return snapshot.Error;
    return QStringLiteral("%1×%2, %3 КБ за %4 мс")
        .arg(snapshot.Photo.Width)
        .arg(snapshot.Photo.Height)
        .arg(std::max<qsizetype>(1, (snapshot.Photo.Jpeg.size() + 512) / 1024))
        .arg(snapshot.Milliseconds);
}

TSnapshotFetch::TSnapshotFetch(QNetworkAccessManager& manager, TCameraSettings camera, quint64 tag,
                               std::function<void(TSnapshot)> done)
    : Manager(manager), Camera(std::move(camera)), Tag(tag), Done(std::move(done)) {
    Deadline.setSingleShot(true);
    // One timer bounds the whole fetch. HeadersSeen tells a camera that never answered from one
    // that began a reply and stalled in the body.
    connect(&Deadline, &QTimer::timeout, this, [this] {
        if (!HeadersSeen)
            Fail(QStringLiteral("не отвечает (нет ответа за %1 мс)").arg(Camera.TimeoutMs));
        else
            Fail(QStringLiteral("снимок не пришёл целиком за %1 мс (получено %2 КБ)").arg(Camera.TimeoutMs).arg(Bytes.size() / 1024));
    });
}

void TSnapshotFetch::Start() {
    // Both are taken before any check, so even a fetch that fails on its settings has an elapsed
    // time and a moment.
    Clock.start();
    Moment = QDateTime::currentDateTime(); // the photo's moment is the request's, the fixation's own
    if (const QString problem = CameraSettingsProblem(Camera); !problem.isEmpty())
        return Fail(problem);
    QUrl url(Camera.Url);
    // a user and password written into the address are used as such, never sent in the clear or logged
    QString user = Camera.User;
    Password = CameraPassword(Camera, &PasswordProblem);
    // Credentials in the URL are used only when the settings name no user. The effective user is
    // written back into Camera so the authentication handler and the 401 text in ReplyError see
    // it.
    if (user.isEmpty() && !url.userName().isEmpty()) {
        user = url.userName();
        Password = url.password();
    }
    Camera.User = user;
    // a password that is no secret any more is not sent: the site must mend its file first
    if (!PasswordProblem.isEmpty())
        return Fail(PasswordProblem);
    // Credentials are removed from the URL so they never go in the request itself; they are given
    // only through the authenticator when the camera asks.
    url.setUserInfo(QString());
    QNetworkRequest request(url);
    // Redirects are followed up to kMaxRedirects except from HTTPS to HTTP, which ends in
    // InsecureRedirectError. AlwaysNetwork keeps a cached image from standing in for a fresh one.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Accept", "image/jpeg");
    Deadline.start(Camera.TimeoutMs);
    Reply = Manager.get(request);
    // whatever the server sends, no more than the limit is held: the reply's own buffer stays small
    Reply->setReadBufferSize(64 * 1024);
    connect(Reply, &QNetworkReply::metaDataChanged, this, [this] {
        HeadersSeen = true;
        const qint64 announced = Reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        const int status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A 200 that announces more than the limit fails before any body arrives. For example,
        // MaxKilobytes 500 is 512000 bytes, so a Content-Length of 600000 fails with 585 KB. Error
        // statuses pass here so their text can still reach ReplyError.
        if (status == 200 && announced > qint64(Camera.MaxKilobytes) * 1024)
            Fail(QStringLiteral("снимок больше допустимого: %1 КБ при пределе %2 КБ").arg(announced / 1024).arg(Camera.MaxKilobytes));
    });
    connect(Reply, &QNetworkReply::readyRead, this, &TSnapshotFetch::Received);
    connect(Reply, &QNetworkReply::finished, this, &TSnapshotFetch::Ended);
    connect(Reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
        const QSslCertificate certificate = Reply->sslConfiguration().peerCertificate();
        const QString fingerprint = QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex());
        const QString trusted = NormalizedFingerprint(Camera.TrustFingerprint);
        // The certificate is accepted only when a trusted fingerprint is set and equals its
        // SHA-256 hex digest. Otherwise the reason and the digest are kept in SslProblem, and
        // ReplyError returns it for the handshake failure.
        if (!trusted.isEmpty() && !certificate.isNull() && fingerprint == trusted) {
            Reply->ignoreSslErrors(errors); // the certificate the site said to trust, exactly that one
            return;
        }
        SslProblem = QStringLiteral("сертификат камеры не прошёл проверку (%1); SHA-256 сертификата %2 — чтобы доверять "
                                    "ему, укажите его в trust_fingerprint")
                         .arg(errors.isEmpty() ? QString() : errors.first().errorString(), fingerprint);
    });
    connect(&Manager, &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply* reply, QAuthenticator* authenticator) {
                // Challenges for any reply but this fetch's own are left to whichever fetch owns
                // that reply.
                if (reply != Reply)
                    return;
                // the first challenge gets the credentials; asking again means they were refused
                if (++AuthenticationAsked > 1 || Camera.User.isEmpty())
                    return;
                // An authenticator left empty makes the reply end in AuthenticationRequiredError.
                // ReplyError words that by whether a user was set.
                authenticator->setUser(Camera.User);
                authenticator->setPassword(Password);
            });
}

void TSnapshotFetch::Received() {
    // Over is set once Finish has run, for instance after the size check on the headers. Reply
    // goes null when the reply is deleted, so late signals do nothing.
    if (Over || !Reply)
        return;
    Bytes += Reply->readAll();
    // Only a 200 body past the limit fails. A larger error page is cut back to its first 4096
    // bytes whenever it grows past the limit, so the status decides the message while memory stays
    // bounded.
    if (Bytes.size() > qint64(Camera.MaxKilobytes) * 1024 &&
        Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
        Fail(QStringLiteral("снимок больше допустимого предела %1 КБ").arg(Camera.MaxKilobytes));
    else if (Bytes.size() > qint64(Camera.MaxKilobytes) * 1024)
        Bytes.truncate(4096); // an error page's beginning is enough to say what it was
}

QString TSnapshotFetch::ReplyError() const {
    const int status = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Qt's network error is worded first. NoError and HTTP errors that carry a status fall through
    // to the status check, so a 404 reads as HTTP 404 with its reason phrase. Only a 200 without
    // error gives an empty string.
    switch (Reply->error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("отказ в соединении (камера выключена или адрес неверен)");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("адрес %1 не найден").arg(QUrl(Camera.Url).host());
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("закрыла соединение, не прислав снимок");
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("перенаправляет с HTTPS на HTTP: снимок без защиты не берётся");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("перенаправляет запрос по кругу (больше %1 перенаправлений)").arg(kMaxRedirects);
    case QNetworkReply::AuthenticationRequiredError:
        return Camera.User.isEmpty() ? QStringLiteral("требует имя пользователя и пароль (user= и password=)")
                                     : QStringLiteral("не принимает имя пользователя и пароль (HTTP 401)");
    case QNetworkReply::SslHandshakeFailedError:
        return SslProblem.isEmpty() ? QStringLiteral("защищённое соединение не установлено: ") + Reply->errorString() : SslProblem;
    default:
        if (status == 0)
            return Reply->errorString();
        break;
    }
    if (status != 200)
        return QStringLiteral("ответила HTTP %1 %2").arg(status).arg(
            Reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    return {};
}

bool TSnapshotFetch::MakePhoto(const QByteArray& bytes, const QString& contentType, TPhoto& photo, QString& error) {
    // The body must start with FF D8 before any decoding is tried. The content type only says what
    // was sent instead.
    if (bytes.size() < 4 || quint8(bytes[0]) != 0xFF || quint8(bytes[1]) != 0xD8) {
        error = QStringLiteral("прислала не изображение JPEG, а %1 (%2 байт)")
                    .arg(contentType.isEmpty() ? QStringLiteral("данные без типа") : contentType)
                    .arg(bytes.size());
        return false;
    }
    // the thumbnail straight from the decoder at a fraction of the size: the whole image is never laid out in
    // memory, and the station's thread keeps its cores. A cut-off JPEG still decodes to a half-grey picture: its
    // end marker says whether all of it came.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "JPEG");
    // size() reads only the header. setScaledSize then has the decoder produce the thumbnail
    // directly, within kPhotoThumbSize and keeping the aspect ratio.
    const QSize size = reader.size();
    QImage thumb;
    if (size.isValid())
        reader.setScaledSize(size.scaled(kPhotoThumbSize, Qt::KeepAspectRatio));
    if (!IsJpegEnd(bytes) || !size.isValid() || !reader.read(&thumb) || thumb.isNull()) {
        error = QStringLiteral("прислала повреждённое изображение JPEG (%1 байт)").arg(bytes.size());
        return false;
    }
    // Jpeg keeps the bytes exactly as sent, and the hash is taken over them. Width and Height are
    // the full image's, not the thumbnail's.
    photo.Jpeg = bytes;
    photo.Sha256 = PhotoHash(bytes);
    photo.Width = size.width();
    photo.Height = size.height();
    QBuffer thumbBytes(&photo.Thumb);
    thumbBytes.open(QIODevice::WriteOnly);
    thumb.save(&thumbBytes, "JPEG", 80);
    return true;
}

void TSnapshotFetch::Ended() {
    if (Over || !Reply)
        return;
    // Bytes still buffered are read first. A transport or HTTP error wins over the body, so only a
    // clean 200 reaches the decoding step.
    Bytes += Reply->readAll();
    if (const QString error = ReplyError(); !error.isEmpty())
        return Fail(error);
    TSnapshot snapshot;
    snapshot.Photo.Camera = Camera.Number;
    snapshot.Photo.CameraName = Camera.Name;
    snapshot.Photo.TakenAt = Moment;
    QString error;
    if (!MakePhoto(Bytes, Reply->header(QNetworkRequest::ContentTypeHeader).toString(), snapshot.Photo, error))
        return Fail(error);
    snapshot.Ok = true;
    Finish(std::move(snapshot));
}

void TSnapshotFetch::Fail(const QString& error) {
    TSnapshot snapshot;
    snapshot.Error = error;
    Finish(std::move(snapshot));
}

// Over lets Done run at most once, whichever of the deadline, a size check, an error or success
// comes first.
void TSnapshotFetch::Finish(TSnapshot snapshot) {
    if (Over)
        return;
    Over = true;
    Deadline.stop();
    if (Reply) {
        // Disconnecting before abort keeps the finished signal that abort emits from reaching
        // Ended.
        Reply->disconnect(this);
        Reply->abort();
        Reply->deleteLater();
    }
    Bytes.clear();
    snapshot.Camera = Camera;
    snapshot.Camera.Password.clear(); // the answer travels to windows and logs: no secret with it
    snapshot.Tag = Tag;
    snapshot.Milliseconds = Clock.elapsed();
    Done(std::move(snapshot));
    // The fetch deletes itself after Done, so no code may use it afterwards.
    deleteLater();
}
