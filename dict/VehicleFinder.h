#pragma once

#include <QLineEdit>
#include <QList>

class QCompleter;
class QStandardItemModel;

// A box that finds a tractor or a trailer of the books by part of its plate, typed on either keyboard layout
// ("123", "а12", "a 12 вс"): a list of the matches opens under it, Enter takes the highlighted one (the first at
// once), and Chosen names its id. The books are read when the box is first typed into and again after each choice,
// so a vehicle added meanwhile is found.
class TVehicleFinder : public QLineEdit {
    Q_OBJECT
public:
    TVehicleFinder(bool trailers, QWidget* parent = nullptr);

    struct TCandidate {
        int Id = 0;
        QString Plate; // as stored
        QString Model;
    };
    // The vehicles whose plate contains what was typed, best first (plates that begin with it), at most limit.
    static QList<TCandidate> Matches(const QList<TCandidate>& vehicles, const QString& typed, int limit = 50);
    // The matches the list shows now.
    int ShownMatches() const;
    QCompleter* Completer = nullptr;

signals:
    void Chosen(int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadBooks();
    void Find(const QString& typed);
    bool Trailers;
    bool BooksRead = false;
    QList<TCandidate> Vehicles;
    QStandardItemModel* Shown = nullptr;
};
