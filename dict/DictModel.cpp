#include "DictModel.h"

#include "Filter.h"

#include <algorithm>

void TDictModel::SetResult(const QStringList& resultColumns, const QList<QVariantList>& rows,
                           const QList<QString>& shownFields, const QStringList& titles) {
    beginResetModel();
    ResultColumns = resultColumns;
    Store.Clear();
    for (const QVariantList& row : rows)
        Store.Append(row);
    Titles = titles;
    FieldColumns.clear();
    for (const QString& field : shownFields)
        FieldColumns.append(Column(field));
    Shown.clear();
    ShowPassing(0, {});
    endResetModel();
}

void TDictModel::AppendRows(const QList<QVariantList>& rows, const QList<const TFilter*>& filters) {
    const qsizetype first = Store.Size();
    for (const QVariantList& row : rows)
        Store.Append(row);
    const qsizetype shownBefore = Shown.size();
    ShowPassing(first, filters);
    if (Shown.size() == shownBefore)
        return;
    // the rows are already in Shown: the view learns of them in one notification
    const QList<int> added = Shown.mid(shownBefore);
    Shown.resize(shownBefore);
    beginInsertRows({}, int(shownBefore), int(shownBefore + added.size() - 1));
    Shown.append(added);
    endInsertRows();
}

void TDictModel::Filter(const QList<const TFilter*>& filters) {
    beginResetModel();
    Shown.clear();
    ShowPassing(0, filters);
    endResetModel();
}

void TDictModel::ShowPassing(qsizetype first, const QList<const TFilter*>& filters) {
    // the columns are looked up once, not per row: a filter typed over a million rows answers at once
    QList<std::pair<int, const TFilter*>> tests;
    for (const TFilter* filter : filters)
        tests.append({Column(filter->FieldName), filter});
    for (qsizetype i = first; i < Store.Size(); ++i) {
        const bool passes = std::all_of(tests.begin(), tests.end(), [this, i](const auto& test) {
            return test.second->Passes(test.first < 0 ? QString() : Store.Text(i, test.first));
        });
        if (passes)
            Shown.append(int(i));
    }
}

int TDictModel::Column(const QString& field) const {
    for (qsizetype i = 0; i < ResultColumns.size(); ++i)
        if (ResultColumns[i].compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int TDictModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(Shown.size()); }

int TDictModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(FieldColumns.size()); }

QVariant TDictModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= Shown.size())
        return {};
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
