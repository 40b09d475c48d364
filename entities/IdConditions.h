#pragma once

#include <QList>
#include <QSet>
#include <QStringList>

// The conditions that select the rows of column whose value is one of ids, one statement each: a single range
// when the ids lie close together (the entries of a day or a page are numbered in a row: one statement instead of
// one per thousand ids, and no long list for the server to parse), else lists of at most a thousand. A range may
// bring rows of other ids: the reader keeps those of Wanted.
struct TIdConditions {
    explicit TIdConditions(const QString& column, const QList<int>& ids);
    QStringList Conditions;
    QSet<int> Wanted;
};
