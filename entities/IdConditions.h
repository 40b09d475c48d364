#pragma once

#include <QList>
#include <QSet>
#include <QStringList>

// The conditions that select the rows of column whose value is one of ids, one statement each: lists of at most a
// thousand, or, where allowRange and the ids lie close together (the entries of a day or a page are numbered in a
// row), a single range: one statement instead of one per thousand ids, and no long list for the server to parse. A
// range may bring rows of other ids: the reader keeps those of Wanted. (The photos' index is read faster by lists:
// SQLite's plan for a range with DISTINCT over it costs more than the lists it saves.)
struct TIdConditions {
    TIdConditions(const QString& column, const QList<int>& ids, bool allowRange);
    QStringList Conditions;
    QSet<int> Wanted;
};
