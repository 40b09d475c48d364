/*
 * Checks a camera's settings taken from URL query parameters and applies them. Faults and
 * AuthModes are function-local statics, built once and shared by the checks and the error texts.
 * ParseSize turns text into a bounded QSize. Apply edits a copy and takes it over only when every
 * given value passed, so a query that fails leaves the camera unchanged.
 */
#include "PlayedCamera.h"

#include <QRegularExpression>
#include <QUrlQuery>

const QStringList& TPlayedCamera::Faults() {
    static const QStringList faults{QStringLiteral("none"),     QStringLiteral("slow"),  QStringLiteral("silent"),
                                    QStringLiteral("drip"),     QStringLiteral("error"), QStringLiteral("unauthorized"),
                                    QStringLiteral("redirect"), QStringLiteral("html"),  QStringLiteral("broken"),
                                    QStringLiteral("garbage"),  QStringLiteral("huge"),  QStringLiteral("unsized"),
                                    QStringLiteral("close")};
    return faults;
}

const QStringList& TPlayedCamera::AuthModes() {
    static const QStringList modes{QStringLiteral("none"), QStringLiteral("basic"), QStringLiteral("digest")};
    return modes;
}

QSize TPlayedCamera::ParseSize(const QString& text) {
    // One to five digits on each side of x, × or X, after trimming: " 640x480 " and "640×480"
    // match, "640 x 480" and "-5x10" do not.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,5})[x×X](\\d{1,5})$"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    // Five digits allow up to 99999, so the range check below is what rejects e.g. 8000x600; each
    // side must be 16 to 4096.
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    // from a thumbnail to 4K: anything beyond is a typing error, not a camera
    return size.width() >= 16 && size.height() >= 16 && size.width() <= 4096 && size.height() <= 4096 ? size : QSize();
}

bool TPlayedCamera::Apply(const QUrlQuery& query, QString* error) {
    // Works on a copy, so a bad value later in the query also drops the fields accepted before it.
    TPlayedCamera changed = *this;
    // FullyDecoded turns percent escapes back into characters, so a percent-encoded name reaches
    // Name as plain text.
    const auto value = [&](const char* key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Only keys that are present are applied and absent ones keep their current value; the first
    // bad key in this order gives the reported reason.
    if (query.hasQueryItem(QStringLiteral("name")))
        changed.Name = value("name");
    if (query.hasQueryItem(QStringLiteral("fault"))) {
        changed.Fault = value("fault");
        if (!Faults().contains(changed.Fault))
            return fail(
                QStringLiteral("unknown fault %1; known: %2").arg(changed.Fault, Faults().join(QLatin1Char(' '))));
    }
    if (query.hasQueryItem(QStringLiteral("auth"))) {
        changed.Auth = value("auth");
        if (!AuthModes().contains(changed.Auth))
            return fail(
                QStringLiteral("unknown auth %1; known: %2").arg(changed.Auth, AuthModes().join(QLatin1Char(' '))));
    }
    if (query.hasQueryItem(QStringLiteral("delay_ms"))) {
        bool ok = false;
        // toInt fails on empty text or non-digits, so "delay_ms=" with no value is refused; zero
        // is accepted, a negative value is not.
        changed.DelayMs = value("delay_ms").toInt(&ok);
        if (!ok || changed.DelayMs < 0)
            return fail(QStringLiteral("delay_ms must be a number of milliseconds"));
    }
    if (query.hasQueryItem(QStringLiteral("size"))) {
        changed.Size = ParseSize(value("size"));
        if (!changed.Size.isValid())
            return fail(QStringLiteral("size must be WIDTHxHEIGHT, 16 to 4096 each"));
    }
    *this = changed;
    return true;
}
