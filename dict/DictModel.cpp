/*
 * Holds a query result as a store of every row plus Shown, the store indexes of the rows that pass
 * the local filters, in order; the view sees only Shown. SetResult replaces everything, AppendRows
 * adds a page and shows the rows of it that pass, and Filter rebuilds Shown over the whole store.
 * Each row entering Shown is added to the weight totals or to the damaged count. Field names map
 * to result columns case-insensitively, and a field absent from the result maps to -1.
 */
#include "DictModel.h"

#include "Filter.h"

#include <QBrush>
#include <QColor>

#include <algorithm>

namespace {

// A weight cell: empty or "—" (none stated) adds nothing; a whole number adds itself; anything else is damage.
enum class WeightCell { Blank, Whole, Damaged };

WeightCell ReadWeight(const QVariant& value, qint64& weight) {
    weight = 0;
    if (value.isNull())
        return WeightCell::Blank;
    // Examples: " 1250 " counts 1250, "12,5" is damaged, "—" is blank; a number beyond 64 bits
    // fails toLongLong and is damaged.
    const QString text = value.toString().trimmed();
    if (text.isEmpty() || text == QStringLiteral("—"))
        return WeightCell::Blank;
    bool whole = false;
    weight = text.toLongLong(&whole);
    return whole ? WeightCell::Whole : WeightCell::Damaged;
}

} // namespace

void TDictModel::SetResult(const QStringList& resultColumns, const QList<QVariantList>& rows,
                           const QList<QString>& shownFields, const QStringList& titles) {
    beginResetModel();
    ResultColumns = resultColumns;
    // The store is refilled inside the reset, so the view never reads a half-built store.
    Store.Clear();
    for (const QVariantList& row : rows)
        Store.Append(row);
    Titles = titles;
    FieldColumns.clear();
    for (const QString& field : shownFields)
        FieldColumns.append(Column(field));
    ShownFields = shownFields;
    // Mark and pictogram columns are looked up again because the new result may have other
    // columns.
    FindMarkColumns();
    FindPictogramColumns();
    Shown.clear();
    ResetTotals();
    // SetResult applies no filter: every row of the new result is shown.
    ShowPassing(0, {});
    endResetModel();
}

void TDictModel::AppendRows(const QList<QVariantList>& rows, const QList<const TFilter*>& filters) {
    // Example: 100 rows appended to a store of 500 are tested from index 500; if 30 pass and 200
    // rows were shown, rows 200…229 are announced.
    const qsizetype first = Store.Size();
    for (const QVariantList& row : rows)
        Store.Append(row);
    const qsizetype shownBefore = Shown.size();
    ShowPassing(first, filters);
    if (Shown.size() == shownBefore)
        return;
    // the rows are already in Shown: the view learns of them in one notification
    const QList<int> added = Shown.mid(shownBefore);
    // ShowPassing has already appended and counted the rows; they are taken off and put back
    // between beginInsertRows and endInsertRows, so the view learns of the change only inside that
    // pair.
    Shown.resize(shownBefore);
    beginInsertRows({}, int(shownBefore), int(shownBefore + added.size() - 1));
    Shown.append(added);
    endInsertRows();
}

void TDictModel::Filter(const QList<const TFilter*>& filters) {
    beginResetModel();
    Shown.clear();
    ResetTotals();
    ShowPassing(0, filters);
    endResetModel();
}

void TDictModel::ShowPassing(qsizetype first, const QList<const TFilter*>& filters) {
    // the columns are looked up and the texts looked for prepared once, not per row: a filter typed over a million
    // rows answers at once
    struct Test {
        int Column;
        const TFilter* Filter;
        QString Needle;
    };
    QList<Test> tests;
    // A filter on a field missing from the result is tested against empty text for every row.
    for (const TFilter* filter : filters)
        tests.append({Column(filter->FieldName), filter, filter->Needle()});
    for (qsizetype i = first; i < Store.Size(); ++i) {
        // A row passes only when every filter matches; with no filters all_of is true and every
        // row passes.
        const bool passes = std::all_of(tests.begin(), tests.end(), [this, i](const Test& test) {
            return test.Filter->Matches(test.Column < 0 ? QString() : Store.Text(i, test.Column), test.Needle);
        });
        if (passes) {
            Shown.append(int(i));
            CountShown(int(i));
        }
    }
}

int TDictModel::Column(const QString& field) const {
    // The first result column with that name wins, whatever its case.
    for (qsizetype i = 0; i < ResultColumns.size(); ++i)
        if (ResultColumns[i].compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TDictModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(Shown.size()); }

int TDictModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FieldColumns.size()); }

QVariant TDictModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Shown.size())
        return {};
    // A pictogram cell's tool tip comes first, before the row's damaged or incomplete tip.
    if (role == Qt::DecorationRole || role == Qt::ToolTipRole) {
        if (const TColumnPictogram* pictogram = PictogramOf(index))
            return role == Qt::DecorationRole ? QVariant(pictogram->Icon) : QVariant(pictogram->ToolTip);
    }
    if (role == Qt::BackgroundRole || role == Qt::ToolTipRole) {
        const bool damaged = StoreRowDamaged(Shown[index.row()]);
        // A damaged row is never shown as incomplete as well.
        const bool incomplete = !damaged && RowIncomplete(index.row());
        if (role == Qt::BackgroundRole)
            return damaged ? QBrush(QColor(0xF4, 0xB4, 0xB4)) : incomplete ? QBrush(QColor(0xFF, 0xF3, 0xC4)) : QVariant();
        return damaged      ? QStringLiteral("запись повреждена: вес не число, в итоги не входит")
               : incomplete ? QStringLiteral("запись не заполнена")
                            : QVariant();
    }
    // Display text is empty in any pictogram column, filled or not.
    if (role != Qt::DisplayRole || ShownPictograms.value(index.column(), -1) >= 0)
        return {}; // a pictogram column says it with its picture alone
    const int column = FieldColumns.value(index.column(), -1);
    return column < 0 ? QVariant() : Store.Value(Shown[index.row()], column);
}

QVariant TDictModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return Titles.value(section);
    return {};
}

int TDictModel::Id(int row) const {
    // Without a result column named id every row's id is 0.
    const int column = Column(QStringLiteral("id"));
    if (row < 0 || row >= Shown.size() || column < 0)
        return 0;
    return Store.Value(Shown[row], column).toInt();
}

QString TDictModel::Text(int row, const QString& field) const {
    const int column = Column(field);
    if (row < 0 || row >= Shown.size() || column < 0)
        return {};
    return Store.Text(Shown[row], column);
}

void TDictModel::SetMarks(const QStringList& weightFields, const QString& incompleteField) {
    WeightFields = weightFields;
    IncompleteField = incompleteField;
    FindMarkColumns();
    // Totals are recounted over the rows already shown, since the new weight fields may be other
    // columns.
    ResetTotals();
    for (const int row : Shown)
        CountShown(row);
}

void TDictModel::FindMarkColumns() {
    WeightColumns.clear();
    for (const QString& field : WeightFields)
        WeightColumns.append(Column(field));
    IncompleteColumn = IncompleteField.isEmpty() ? -1 : Column(IncompleteField);
}

void TDictModel::SetPictograms(const QList<TColumnPictogram>& pictograms) {
    Pictograms = pictograms;
    FindPictogramColumns();
    // One dataChanged over the whole table repaints the pictograms without resetting the model.
    if (!Shown.isEmpty() && !FieldColumns.isEmpty())
        emit dataChanged(index(0, 0), index(int(Shown.size()) - 1, int(FieldColumns.size()) - 1));
}

void TDictModel::FindPictogramColumns() {
    ShownPictograms.clear();
    for (const QString& field : ShownFields) {
        int found = -1;
        for (qsizetype i = 0; i < Pictograms.size() && found < 0; ++i)
            if (Pictograms[i].FieldName.compare(field, Qt::CaseInsensitive) == 0)
                found = int(i);
        ShownPictograms.append(found);
    }
}

const TColumnPictogram* TDictModel::PictogramOf(const QModelIndex& index) const {
    const int pictogram = ShownPictograms.value(index.column(), -1);
    const int column = FieldColumns.value(index.column(), -1);
    // Only a filled cell gets a pictogram.
    if (pictogram < 0 || column < 0 || Store.Text(Shown[index.row()], column).isEmpty())
        return nullptr;
    return &Pictograms[pictogram];
}

void TDictModel::ResetTotals() {
    Totals = QList<qint64>(WeightFields.size(), 0);
    Counted = QList<int>(WeightFields.size(), 0);
    Damaged = 0;
}

bool TDictModel::StoreRowDamaged(int storeRow) const {
    qint64 weight = 0;
    for (const int column : WeightColumns)
        if (column >= 0 && ReadWeight(Store.Value(storeRow, column), weight) == WeightCell::Damaged)
            return true;
    return false;
}

void TDictModel::CountShown(int storeRow) {
    // A view without weight fields counts nothing, not even damaged rows.
    if (WeightColumns.isEmpty())
        return;
    // One damaged weight keeps the whole row out of every total, its valid weights included.
    if (StoreRowDamaged(storeRow)) {
        ++Damaged;
        return;
    }
    qint64 weight = 0;
    for (qsizetype k = 0; k < WeightColumns.size(); ++k)
        if (WeightColumns[k] >= 0 && ReadWeight(Store.Value(storeRow, WeightColumns[k]), weight) == WeightCell::Whole) {
            Totals[k] += weight;
            ++Counted[k];
        }
}

bool TDictModel::RowIncomplete(int row) const {
    // row is a shown row here, not a store row as in StoreRowDamaged.
    return IncompleteColumn >= 0 && row >= 0 && row < Shown.size() && Store.Text(Shown[row], IncompleteColumn).isEmpty();
}

int TDictModel::RowOf(int id) const {
    const int column = Column(QStringLiteral("id"));
    // Id 0 is never looked for, so a new entry's id finds no row.
    if (column < 0 || id == 0)
        return -1;
    // Only shown rows are searched; a row the filters hide is not found.
    for (qsizetype row = 0; row < Shown.size(); ++row)
        if (Store.Value(Shown[row], column).toInt() == id)
            return int(row);
    return -1;
}
