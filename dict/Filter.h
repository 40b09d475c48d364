#pragma once

#include "PlateNumber.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// One filter a dictionary view offers. Query-side filters (Requery) are applied by the view's refresh function;
// the others by the view to the rows it already holds.
struct TFilter {
    enum Kinds { KindNone = 0, KindText = 1, KindDate = 2 };

    bool Active = false;   // on, with its bar shown
    bool Removable = false; // the operator may switch it off
    bool InMenu = true;    // offered in the view's filters menu
    bool Requery = false;  // applied by the list query rather than by the window
    int ImageIndex = 0;
    int Kind = KindNone;
    QString Name;      // the view finds its query-side filters by it
    QString Caption;   // menu item and bar label
    QString FieldName; // the column a text filter looks in
    bool Plate = false; // the column holds registration numbers: both sides compared as NormalisePlate makes them
    bool NonEmpty = false; // no text to enter: a row passes when its column is not empty
    QVariant Value;    // the text or date entered on the bar

    // A text filter lets a row pass when its text is empty or occurs in the row's column, letter case aside
    // (Cyrillic included); in a plate column also blanks and Latin letters that look like Cyrillic ones aside.
    bool Passes(const QString& columnText) const { return Matches(columnText, Needle()); }
    // The text looked for, as Matches takes it: a view running the filter over many rows prepares it once.
    QString Needle() const { return Plate ? NormalisePlate(Value.toString()) : Value.toString(); }
    bool Matches(const QString& columnText, const QString& needle) const {
        if (NonEmpty)
            return !columnText.isEmpty();
        if (Plate)
            return PlateContains(columnText, needle);
        return needle.isEmpty() || columnText.contains(needle, Qt::CaseInsensitive);
    }
    // Applied by the window to the rows it holds, not by the list query.
    bool IsLocal() const { return Active && !Requery && (Kind == KindText || NonEmpty); }
};

using TFilterList = std::vector<std::unique_ptr<TFilter>>;

// Whether a row passes every active text filter that the view applies; columnText gives the row's column by name.
inline bool PassesLocalFilters(const TFilterList& filters, const std::function<QString(const QString&)>& columnText) {
    for (const auto& filter : filters)
        if (filter->IsLocal() && !filter->Passes(columnText(filter->FieldName)))
            return false;
    return true;
}
