#pragma once

#include "DictColumns.h"
#include "RowStore.h"

#include <QAbstractTableModel>
#include <QStringList>

struct TFilter;

// The rows a dictionary view shows: its own compact copy of the list query's result, taken when the view refreshes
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

    // The weight columns (summed over the rows shown; a value there that is not a whole number marks its row
    // damaged) and the column whose empty value marks a row not yet completed. Kept across results.
    void SetMarks(const QStringList& weightFields, const QString& incompleteField);
    // The columns that show a pictogram where filled, and no text. Kept across results.
    void SetPictograms(const QList<TColumnPictogram>& pictograms);
    // The sum of weight column k (in SetMarks' order) over the shown rows that are not damaged.
    qint64 WeightTotal(int k) const { return k >= 0 && k < Totals.size() ? Totals[k] : 0; }
    // How many rows shown have weight k at all (a net not known yet is none).
    int WeightCount(int k) const { return k >= 0 && k < Counted.size() ? Counted[k] : 0; }
    // The shown rows that are damaged.
    int DamagedCount() const { return Damaged; }
    bool RowDamaged(int row) const { return row >= 0 && row < Shown.size() && StoreRowDamaged(Shown[row]); }
    bool RowIncomplete(int row) const;

    // The integer field "id" of a shown row; 0 when there is no such row.
    int Id(int row) const;
    // The shown row whose id is id; −1 when none is.
    int RowOf(int id) const;
    // A field of a shown row as text.
    QString Text(int row, const QString& field) const;
    // The query's columns, and a value of a shown row by its column there.
    const QStringList& Columns() const { return ResultColumns; }
    QVariant Value(int row, int column) const { return row < 0 || row >= Shown.size() ? QVariant() : Store.Value(Shown[row], column); }

private:
    int Column(const QString& field) const;
    // Resolves the marked fields to the result's columns.
    void FindMarkColumns();
    bool StoreRowDamaged(int storeRow) const;
    // Resolves the pictograms to the shown columns.
    void FindPictogramColumns();
    // The pictogram of a shown cell that is filled in a pictogram column; null otherwise.
    const TColumnPictogram* PictogramOf(const QModelIndex& index) const;
    // Adds the weights of a row that has just become shown to the totals.
    void CountShown(int storeRow);
    void ResetTotals();
    // The rows from first on that pass the filters, added to Shown.
    void ShowPassing(qsizetype first, const QList<const TFilter*>& filters);

    QStringList ResultColumns;
    TRowStore Store;
    QList<int> Shown; // indexes into Store of the rows that pass the filters
    QList<int> FieldColumns; // per shown column its index in the result, −1 when the query has no such field
    QStringList ShownFields;
    QList<TColumnPictogram> Pictograms;
    QList<int> ShownPictograms; // per shown column its index in Pictograms, −1 for a column of text
    QStringList Titles;
    QStringList WeightFields;
    QString IncompleteField;
    QList<int> WeightColumns; // per weight field its index in the result, −1 when the query has no such field
    int IncompleteColumn = -1;
    QList<qint64> Totals;
    QList<int> Counted;
    int Damaged = 0;
};
