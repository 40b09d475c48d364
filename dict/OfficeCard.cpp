#include "OfficeCard.h"

#include "Connection.h"
#include "JournalEntry.h"
#include "Reporter.h"
#include "Sites.h"
#include "StorageServices.h"
#include "VYKInterfaceForm.h"
#include "WeighingCard.h"

bool MakeOfficeCard(int site, const QString& siteName, int id, quint8 action, QString& printed) {
    IReporter* reporter = InterfaceForm ? InterfaceForm->GetReporter() : nullptr;
    if (!reporter)
        return true;
    try {
        // the entry, its names, weighings and photos as the site stored them, read where the office keeps them
        const TSiteTables tables(ProgramDatabase(), site);
        TJournalEntryImpl entry;
        if (!entry.Load(id))
            return false;
        entry.ComputeNetto(); // a completed entry keeps what was stored; one not completed gets its gross weight
        FillCardVariables(entry, *reporter, InterfaceForm->GetConfigDir());
        FillCardPhotos(entry, *reporter);
        reporter->SetVariable(QStringLiteral("СТАНЦИЯ"), siteName);
        reporter->SetVariable(QStringLiteral("СТАНЦИЯ_АДРЕС"), QString());
        reporter->SetVariable(QStringLiteral("ДУБЛИКАТ"), QStringLiteral("Копия офиса"));
        for (const char* name : {"КОД_КАРТОЧКИ", "ЖУРНАЛ_ИЗМЕНЕНИЙ"})
            reporter->SetVariable(QString::fromUtf8(name), QString());
        reporter->SetVariable(QStringLiteral("QR"), QImage());
    } catch (const std::exception& error) {
        ReportStorageError(QString::fromUtf8(error.what()) + QStringLiteral("\n@ MakeOfficeCard"),
                           QStringLiteral("Карточка записи площадки «%1» не прочитана").arg(siteName));
        return true;
    }
    printed = PrintedStatus(QStringLiteral("Карточка"), MakeCardReport(*reporter, action));
    return true;
}
