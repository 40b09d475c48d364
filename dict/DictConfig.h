#pragma once

#include "DictColumns.h"
#include "Filter.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class IniFile;
class TDictModel;
class TQuery;

// The configuration of one dictionary view: its .dict file (captions, base query, columns) and what its view
// adds in code (the query shown, the buttons that work, the filters and the refresh function).
class TDictConfig {
public:
    // Opens <configDir>dicts/<name>.dict; a missing file reads as empty. configDir defaults to the program's.
    explicit TDictConfig(const QString& name, const QString& configDir = DefaultConfigDir());
    ~TDictConfig();

    static QString DefaultConfigDir();

    int FilterCount() const { return int(Filters.size()); }
    TFilter* GetFilter(int index) const; // null outside 0 … FilterCount − 1
    TFilter* FindFilter(const QString& name) const; // the first with exactly that name, or null
    TFilter* AddFilter(std::unique_ptr<TFilter> filter);

    std::unique_ptr<::IniFile> IniFile;
    TFilterList Filters;
    TQuery* DataSet = nullptr; // the view's list query whose result the window displays; not owned
    bool CanAdd = false;
    bool CanEdit = false;
    bool CanDelete = false;
    // The view offers the report templates whose data source is its record set ("Набор записей журнала").
    bool CanReport = false;
    QString ReportsFolder = QStringLiteral("reports"); // where its report templates are, in the configuration folder
    std::function<void()> OnRefresh; // rebuilds and opens the list query
    // For views over many rows: OnRefresh opens only the first page, and each call opens the page that follows on
    // DataSet; false once no rows follow or the query failed (and was reported). The view shows the first page at
    // once and takes the others while the operator works.
    std::function<bool()> OnFetchMore;
    QString SQL;                     // key SQL of section main
    // Weight columns (kg): the view sums them over the rows shown, and a value in them that is neither a whole number
    // nor empty nor "—" marks its row damaged (shown so, left out of the totals).
    QStringList WeightFields;
    // Columns whose filled rows a report counts, as COUNT_<field>: the journal's overloaded entries.
    QStringList CountFields;
    // A row whose value in this column is empty is not yet completed, and shown so.
    QString IncompleteField;
    // Columns shown as a pictogram where filled.
    QList<TColumnPictogram> Pictograms;
    // Set where the rows are only looked at (an office's journal): why, said when the operator asks to edit one.
    QString ReadOnlyReason;
    // Makes the card of the list's row (an office finds the entry by its site as well as its id); the card of the
    // row's id when not set. Returns what the operator is told of a printed card; false when the entry is gone.
    std::function<bool(const TDictModel& rows, int row, QString& printed)> OnCard;
    // Rows a report totals group by this column's value as well (an office's sites), in a row after each group.
    QString GroupField;
    // The period the active filters cover, in words ("с 01.03.2015 по 31.03.2015"), for the title of a report.
    std::function<QString()> OnDescribePeriod;
};
