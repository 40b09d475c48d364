#pragma once

#include "RowStore.h"

#include <QAbstractTableModel>
#include <QStringList>

struct TFilter;

// The rows a dictionary view shows: its own compact copy of the entity's query result, taken when the view refreshes
// (the query is closed right after) and, for views over many rows, extended page by page while the operator already
// works with the first; the view's local filters pick the rows shown.
class TDictModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes the result; the columns shown are the given field names, matched without regard to letter case. Every
    // row is shown until Filter runs.
    void SetResult(const QStringList& resultColumns, const QList<QVariantList>& rows, const QList<QString>& shownFields,
                   const QStringList& titles);
    // Adds the rows of a further page of the same query; those that every filter lets pass are shown at the end.
    void AppendRows(const QList<QVariantList>& rows, const QList<const TFilter*>& filters);
    // Shows the rows that every filter lets pass (all rows for none). A field the query does not have reads as empty.
    void Filter(const QList<const TFilter*>& filters);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The integer field "id" of a shown row; 0 when there is no such row.
    int Id(int row) const;
    // A field of a shown row as text.
    QString Text(int row, const QString& field) const;
    // The query's columns, and a value of a shown row by its column there.
    const QStringList& Columns() const { return ResultColumns; }
    QVariant Value(int row, int column) const { return row < 0 || row >= Shown.size() ? QVariant() : Store.Value(Shown[row], column); }

private:
    int Column(const QString& field) const;
    // The rows from first on that pass the filters, added to Shown.
    void ShowPassing(qsizetype first, const QList<const TFilter*>& filters);

    QStringList ResultColumns;
    TRowStore Store;
    QList<int> Shown; // indexes into Store of the rows that pass the filters
    QList<int> FieldColumns; // per shown column its index in the result, −1 when the query has no such field
    QStringList Titles;
};
