#include "PagedRows.h"

#include "DictConfig.h"
#include "DictModel.h"
#include "Query.h"

#include <QAbstractItemView>
#include <algorithm>

TPagedRows::TPagedRows(TDictConfig& config, TDictModel& rows, QAbstractItemView& grid, QObject* parent)
    : QObject(parent), Config(config), Rows(rows), Grid(grid) {}

void TPagedRows::SetColumns(QStringList fields, QStringList titles) {
    ColumnFields = std::move(fields);
    ColumnTitles = std::move(titles);
}

void TPagedRows::Refresh() {
    ++RefreshCount;
    MorePages = false;
    if (Config.OnRefresh)
        Config.OnRefresh();
    TQuery* query = Config.DataSet;
    if (!query || query->LastFailed()) {
        emit CountChanged();
        return; // the failure was reported; the old rows stay
    }
    const int currentRow = Grid.currentIndex().isValid() ? Grid.currentIndex().row() : -1;
    const int currentId = CurrentId();
    Rows.SetResult(query->ResultColumns(), query->ResultRows(), ColumnFields, ColumnTitles);
    query->CloseQuery();
    MorePages = bool(Config.OnFetchMore);
    Refilter();
    PlaceCursorAfterRefresh(currentId, currentRow);
    if (MorePages) {
        const unsigned refresh = RefreshCount;
        QMetaObject::invokeMethod(this, [this, refresh] { FetchMore(refresh); }, Qt::QueuedConnection);
    }
}

void TPagedRows::PlaceCursorAfterRefresh(int currentId, int currentRow) {
    // the journal is newest first: a station's save pushes every row down, and the cursor goes with its entry, also
    // when that comes with a later page
    PendingCursorId = 0;
    if (!SelectId(currentId) && Rows.rowCount() > 0) {
        Grid.setCurrentIndex(Rows.index(std::clamp(currentRow, 0, Rows.rowCount() - 1), 0));
        if (MorePages) {
            PendingCursorId = currentId;
            PendingCursorRow = currentRow;
        }
    }
    CursorPlaced = Grid.currentIndex().row();
}

void TPagedRows::FetchMore(unsigned refresh) {
    if (refresh != RefreshCount || !MorePages || Fetching)
        return; // a failure's message runs the event loop: the page that failed is not asked for again meanwhile
    Fetching = true;
    const bool fetched = Config.OnFetchMore();
    Fetching = false;
    if (refresh != RefreshCount)
        return; // refreshed while the page was read (a failure's message runs the event loop)
    TQuery* query = Config.DataSet;
    if (!fetched) {
        MorePages = false;
        query->CloseQuery();
        // the entry the cursor was on did not come: gone, so the row that took its place, as far as there are rows
        if (PendingCursorId != 0 && Grid.currentIndex().row() == CursorPlaced && Rows.rowCount() > 0)
            Grid.setCurrentIndex(Rows.index(std::clamp(PendingCursorRow, 0, Rows.rowCount() - 1), 0));
        PendingCursorId = 0;
        emit CountChanged();
        return;
    }
    const bool wasEmpty = Rows.rowCount() == 0;
    Rows.AppendRows(query->ResultRows(), LocalFilters());
    query->CloseQuery();
    if (wasEmpty && Rows.rowCount() > 0)
        Grid.setCurrentIndex(Rows.index(0, 0));
    // the entry the cursor was on came with this page: it goes there, unless the operator has moved it meanwhile
    if (PendingCursorId != 0 && Grid.currentIndex().row() == CursorPlaced && SelectId(PendingCursorId))
        PendingCursorId = 0;
    emit CountChanged();
    QMetaObject::invokeMethod(this, [this, refresh] { FetchMore(refresh); }, Qt::QueuedConnection);
}

void TPagedRows::LoadAll() {
    const unsigned refresh = RefreshCount;
    while (MorePages && refresh == RefreshCount && !Fetching)
        FetchMore(refresh);
}

QList<const TFilter*> TPagedRows::LocalFilters() const {
    QList<const TFilter*> local;
    for (const auto& filter : Config.Filters)
        if (filter->IsLocal())
            local.append(filter.get());
    return local;
}

void TPagedRows::Refilter() {
    const int current = Grid.currentIndex().isValid() ? Grid.currentIndex().row() : 0;
    const int currentId = CurrentId();
    Grid.setUpdatesEnabled(false);
    Rows.Filter(LocalFilters());
    Grid.setUpdatesEnabled(true);
    if (!SelectId(currentId) && Rows.rowCount() > 0)
        Grid.setCurrentIndex(Rows.index(std::min(current, Rows.rowCount() - 1), 0));
    CursorPlaced = Grid.currentIndex().row();
    emit CountChanged();
}

int TPagedRows::CurrentId() const {
    const QModelIndex current = Grid.currentIndex();
    return current.isValid() ? Rows.Id(current.row()) : 0;
}

bool TPagedRows::SelectId(int id) {
    const int row = Rows.RowOf(id);
    if (row < 0)
        return false;
    Grid.setCurrentIndex(Rows.index(row, 0));
    return true;
}
