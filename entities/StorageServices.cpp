#include "StorageServices.h"

#include "Logger.h"

namespace {

TStorageErrorSink& Sink() {
    static TStorageErrorSink sink;
    return sink;
}

QString& ConfigDir() {
    static QString folder;
    return folder;
}

} // namespace

void SetStorageErrorSink(TStorageErrorSink sink) { Sink() = std::move(sink); }

void ReportStorageError(const QString& info, const QString& text) {
    if (Sink())
        Sink()(info, text);
    else
        Logger().Log("%s", (text + QLatin1Char('\n') + info).toUtf8().constData());
}

void SetStorageConfigDir(const QString& folder) { ConfigDir() = folder; }

QString StorageConfigDir() { return ConfigDir(); }
