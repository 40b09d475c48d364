#pragma once

#include <QAbstractTableModel>
#include <QStringList>

struct TFilter;

// The rows a dictionary view shows: its own copy of the entity's query result, taken whole when the view refreshes
// (the query is closed right after), with the view's local filters applied to it.
class TDictModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes the result; the columns shown are the given field names, matched without regard to letter case.
    void SetResult(const QStringList& resultColumns, QList<QVariantList> rows, const QList<QString>& shownFields,
                   const QStringList& titles);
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

private:
    int Column(const QString& field) const;

    QStringList ResultColumns;
    QList<QVariantList> Rows;
    QList<int> Shown; // indexes into Rows of the rows that pass the filters
    QList<int> FieldColumns; // per shown column its index in the result, −1 when the query has no such field
    QStringList Titles;
};
