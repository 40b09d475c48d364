#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class QAbstractItemView;
class TDictConfig;
class TDictModel;
struct TFilter;

// The rows of a list window as its configuration's query gives them: the first page at once, the others taken from
// the event loop one by one, the local text filters run over them, and the cursor kept on the entry it was on across
// a refresh; when that entry comes with a later page, the cursor goes to it then, unless the operator moved it
// meanwhile.
class TPagedRows : public QObject {
    Q_OBJECT
public:
    TPagedRows(TDictConfig& config, TDictModel& rows, QAbstractItemView& grid, QObject* parent = nullptr);

    // The configured columns: the fields shown and their titles.
    void SetColumns(QStringList fields, QStringList titles);
    // Reopens the query and copies its first page; the others follow from the event loop. A query that failed (and
    // was reported) leaves the rows as they were.
    void Refresh();
    // Runs the local text filters over the rows again; the cursor stays on its entry where it passes.
    void Refilter();
    // Whether pages of the last refresh are still to come.
    bool Loading() const { return MorePages; }
    // Takes every page still to come now.
    void LoadAll();
    // The id of the row under the cursor; 0 when there is none.
    int CurrentId() const;
    // Puts the cursor on the row of id; false when no shown row has it.
    bool SelectId(int id);
    // The filters run over the rows held here, not by the query.
    QList<const TFilter*> LocalFilters() const;

signals:
    // The rows shown, or whether more are to come, changed.
    void CountChanged();

private:
    // Takes the next page of the refresh that was current when it was asked for.
    void FetchMore(unsigned refresh);
    void PlaceCursorAfterRefresh(int currentId, int currentRow);

    TDictConfig& Config;
    TDictModel& Rows;
    QAbstractItemView& Grid;
    QStringList ColumnFields, ColumnTitles;
    unsigned RefreshCount = 0; // a page asked for by an earlier refresh is not taken
    bool MorePages = false;
    bool Fetching = false;    // a page is being read
    int PendingCursorId = 0;  // the entry the cursor was on, not in the pages read so far
    int PendingCursorRow = 0; // and its row, for when it never comes
    int CursorPlaced = -1;    // the row the cursor was put on then: a move by the operator cancels the pending entry
};
