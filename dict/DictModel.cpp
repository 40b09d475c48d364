#include "DictModel.h"

#include "Filter.h"

#include <algorithm>

void TDictModel::SetResult(const QStringList& resultColumns, QList<QVariantList> rows, const QList<QString>& shownFields,
                           const QStringList& titles) {
    beginResetModel();
    ResultColumns = resultColumns;
    Rows = std::move(rows);
    Titles = titles;
    FieldColumns.clear();
    for (const QString& field : shownFields)
        FieldColumns.append(Column(field));
    Shown.resize(Rows.size());
    for (qsizetype i = 0; i < Rows.size(); ++i)
        Shown[i] = int(i);
    endResetModel();
}

void TDictModel::Filter(const QList<const TFilter*>& filters) {
    // the columns are looked up once, not per row: a filter typed over a million rows answers at once
    QList<std::pair<int, const TFilter*>> tests;
    for (const TFilter* filter : filters)
        tests.append({Column(filter->FieldName), filter});
    beginResetModel();
    Shown.clear();
    for (qsizetype i = 0; i < Rows.size(); ++i) {
        const QVariantList& row = Rows[i];
        const bool passes = std::all_of(tests.begin(), tests.end(), [&row](const auto& test) {
            return test.second->Passes(test.first < 0 ? QString() : row.value(test.first).toString());
        });
        if (passes)
            Shown.append(int(i));
    }
    endResetModel();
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
    return column < 0 ? QVariant() : Rows[Shown[index.row()]].value(column);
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
    return Rows[Shown[row]].value(column).toInt();
}

QString TDictModel::Text(int row, const QString& field) const {
    const int column = Column(field);
    if (row < 0 || row >= Shown.size() || column < 0)
        return {};
    return Rows[Shown[row]].value(column).toString();
}
