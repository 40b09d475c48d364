#pragma once

#include "EntityView.h"
#include "JournalQuery.h"

#include <QString>

class TJournalEntryImpl;

// The journal's windows: the list of entries (its query pages through them) with its date, plate and overload
// filters, and the entry's editor.
class TJournalView : public TEntityView {
public:
    explicit TJournalView(TJournalEntryImpl& entry);
    explicit TJournalView(std::unique_ptr<TJournalEntryImpl> owned);
    // An office's journal: every site's entries over its central_journal (dicts/office.dict), looked at, reported
    // and carded, never edited.
    static std::unique_ptr<TJournalView> Office();
    std::unique_ptr<TDictConfig> CreateDictConfig() override;
    std::unique_ptr<TEntityView> CreateInstanceView() const override;
    TEntityEditForm* CreateEditForm() override;
    // Opens the list's first page anew, over the period the active date filters say.
    void Refresh();
    TJournalEntryImpl& Entry;
    TJournalQuery& Query; // the list's rows
    bool IsOffice = false;
};

// What an office says when asked to edit an entry.
extern const QString kOfficeReadOnly;

// The days the journal's active date filters cover.
TJournalPeriod JournalPeriodOf(const TDictConfig& config);
// The same as a report's title names it: "за 12.12.2026", "с 01.03.2015 по 31.03.2015", "за всё время".
QString JournalPeriod(const TDictConfig& config);
