#include "VehicleFinder.h"

#include "Query.h"
#include "PlateNumber.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QStyle>

#include <algorithm>

TVehicleFinder::TVehicleFinder(bool trailers, QWidget* parent) : QLineEdit(parent), Trailers(trailers) {
    setPlaceholderText(QStringLiteral("номер..."));
    setProperty("searchOnly", true);
    setToolTip(QStringLiteral("часть гос. номера: список найденных откроется, Enter выберет"));
    Shown = new QStandardItemModel(this);
    Completer = new QCompleter(Shown, this);
    // the list is filtered here, by the plates as stored; the box is not told of the completer, so that moving in
    // the list never overwrites what is being typed
    Completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    Completer->setWidget(this);
    connect(Completer, qOverload<const QModelIndex&>(&QCompleter::activated), this, [this](const QModelIndex& index) {
        const int id = index.data(Qt::UserRole).toInt();
        clear();
        BooksRead = false; // the next search sees what was added meanwhile
        if (id != 0)
            emit Chosen(id);
    });
    connect(this, &QLineEdit::textEdited, this, &TVehicleFinder::Find);
    Completer->popup()->installEventFilter(this); // before the completer's own filter: Tab is not a choice
    // the row Enter would take stands out although the list never has the focus
    QPalette palette = Completer->popup()->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    Completer->popup()->setPalette(palette);
}

bool TVehicleFinder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Completer->popup() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            Completer->popup()->hide();
            // the list closed without a choice: Tab moves on from the box as anywhere else
            QKeyEvent tab(QEvent::KeyPress, key, static_cast<QKeyEvent*>(event)->modifiers());
            QCoreApplication::sendEvent(this, &tab);
            return true;
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

QList<TVehicleFinder::TCandidate> TVehicleFinder::Matches(const QList<TCandidate>& vehicles, const QString& typed,
                                                          int limit) {
    const QString part = NormalisePlate(typed);
    QList<TCandidate> starting, containing;
    if (part.isEmpty())
        return {};
    for (const TCandidate& vehicle : vehicles) {
        if (!PlateContains(vehicle.Plate, part))
            continue;
        (NormalisePlate(vehicle.Plate).startsWith(part) ? starting : containing).append(vehicle);
    }
    const auto byPlate = [](const TCandidate& a, const TCandidate& b) { return a.Plate < b.Plate; };
    std::sort(starting.begin(), starting.end(), byPlate);
    std::sort(containing.begin(), containing.end(), byPlate);
    starting.append(containing);
    if (starting.size() > limit)
        starting.resize(limit);
    return starting;
}

int TVehicleFinder::ShownMatches() const { return Shown->rowCount(); }

void TVehicleFinder::ReadBooks() {
    Vehicles.clear();
    TQuery query;
    query.SetSQL(QStringLiteral("select v.id as id, v.regnum as regnum, m.name as name from vehicles v join models m on "
                                "m.id = v.model_id where %1")
                     .arg(Trailers ? QStringLiteral("m.class >= 200") : QStringLiteral("m.class < 200")));
    if (!query.OpenQuery())
        return; // reported; the selection list still works
    for (; !query.Eof(); query.Next())
        Vehicles.append({query.GetInt(QStringLiteral("id")), query.GetText(QStringLiteral("regnum")),
                         query.GetText(QStringLiteral("name"))});
    query.CloseQuery();
    BooksRead = true;
}

void TVehicleFinder::Find(const QString& typed) {
    if (!BooksRead)
        ReadBooks();
    Shown->clear();
    for (const TCandidate& vehicle : Matches(Vehicles, typed)) {
        auto* item = new QStandardItem(vehicle.Plate + QStringLiteral("   ") + vehicle.Model);
        item->setData(vehicle.Id, Qt::UserRole);
        Shown->appendRow(item);
    }
    if (Shown->rowCount() == 0) {
        Completer->popup()->hide();
        return;
    }
    // as wide as the widest plate and model, not as the box: a cut model name cannot tell two lorries apart
    QAbstractItemView* popup = Completer->popup();
    int widest = 0;
    for (int row = 0; row < Shown->rowCount(); ++row)
        widest = std::max(widest, popup->fontMetrics().horizontalAdvance(Shown->item(row)->text()));
    const int frame = 2 * popup->frameWidth() + popup->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    Completer->complete(QRect(0, 0, std::clamp(widest + frame, width(), 480), height()));
    // Enter takes the best match at once; the arrows choose another
    popup->setCurrentIndex(Completer->completionModel()->index(0, 0));
}
