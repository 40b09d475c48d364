/*
 * Holds the template being edited, the current page index and the current selection, and carries
 * out the designer's editing commands on them. Items are addressed by TDesignItem: the band as
 * {true, -1}, a page object as {false, i} and a band object as {true, i}. Band objects keep rects
 * relative to the band's top, and ItemRect and SetItemRect convert to and from page coordinates.
 * Most commands first call Checkpoint, which pushes a snapshot of template, page and selection
 * onto the undo list. Because the selection stores indexes, it is cleared or revalidated whenever
 * objects or pages change.
 */
#include "DesignDocument.h"

#include "TemplateProperties.h"

#include <algorithm>

namespace {

// At most 200 snapshots are kept; the oldest is dropped first.
constexpr int kUndoDepth = 200;
constexpr double kPasteOffset = 5; // mm: a pasted copy does not hide its original
constexpr double kMaxPlace = 5000;  // mm: the farthest a template file places an object

// Gives the prefixes UniqueName numbers (Memo1, Line2); any kind not listed gets "Object".
const char* BaseName(TObjectKind kind) {
    switch (kind) {
    case TObjectKind::Memo: return "Memo";
    case TObjectKind::Picture: return "Picture";
    case TObjectKind::Line: return "Line";
    case TObjectKind::Shape: return "Shape";
    case TObjectKind::CheckBox: return "CheckBox";
    }
    return "Object";
}

} // namespace

// A template without pages gets an empty one, so page 0 always exists. Saved is copied after that
// addition.
TDesignDocument::TDesignDocument(TReportTemplate report) : Report(std::move(report)) {
    if (Report.Pages.isEmpty())
        Report.Pages.append(TReportPage());
    Saved = Report;
}

void TDesignDocument::SetPageIndex(int index) {
    // Clamped: 7 on a three-page template gives 2, and -1 gives 0. The selection is cleared
    // because its indexes belong to the old page.
    Page = std::clamp(index, 0, int(Report.Pages.size()) - 1);
    Selected.clear();
}

// The order is band, page objects, then band objects. ItemAt scans it backwards, so band objects
// are hit before page objects, and the band itself last.
QList<TDesignItem> TDesignDocument::Items() const {
    QList<TDesignItem> items;
    const TReportPage& page = CurrentPage();
    if (page.HasBand)
        items.append({true, -1});
    for (int i = 0; i < page.Objects.size(); ++i)
        items.append({false, i});
    if (page.HasBand)
        for (int i = 0; i < page.Band.Objects.size(); ++i)
            items.append({true, i});
    return items;
}

bool TDesignDocument::Exists(const TDesignItem& item) const {
    const TReportPage& page = CurrentPage();
    if (item.IsBand())
        return page.HasBand;
    if (item.InBand)
        return page.HasBand && item.Index >= 0 && item.Index < page.Band.Objects.size();
    return item.Index >= 0 && item.Index < page.Objects.size();
}

const TReportObject* TDesignDocument::Object(const TDesignItem& item) const {
    if (!Exists(item) || item.IsBand())
        return nullptr;
    const TReportPage& page = CurrentPage();
    return item.InBand ? &page.Band.Objects[item.Index] : &page.Objects[item.Index];
}

TReportObject* TDesignDocument::MutableObject(const TDesignItem& item) {
    if (!Exists(item) || item.IsBand())
        return nullptr;
    // through the lists' non-const access: they detach from the copies that undo keeps
    TReportPage& page = Report.Pages[Page];
    return item.InBand ? &page.Band.Objects[item.Index] : &page.Objects[item.Index];
}

// The band spans the paper between the left and right margins, from its Top. A band object with
// rect top 5 in a band at Top 40 is reported at 45.
QRectF TDesignDocument::ItemRect(const TDesignItem& item) const {
    const TReportPage& page = CurrentPage();
    if (item.IsBand())
        return QRectF(page.MarginLeft, page.Band.Top, page.Paper.width() - page.MarginLeft - page.MarginRight,
                      page.Band.Height);
    const TReportObject* object = Object(item);
    if (!object)
        return {};
    return item.InBand ? object->Rect.translated(0, page.Band.Top) : object->Rect;
}

// With tolerance 1, a horizontal line of zero height at y = 10 is hit anywhere from y 9 to 11. A
// miss returns a default-constructed item.
TDesignItem TDesignDocument::ItemAt(const QPointF& point, double tolerance) const {
    const QList<TDesignItem> items = Items();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        // a line is its diagonal, and a thin or empty rectangle still has a reach around it
        const QRectF rect = ItemRect(*it).normalized().adjusted(-tolerance, -tolerance, tolerance, tolerance);
        if (rect.contains(point))
            return *it;
    }
    return {};
}

// Any overlap selects an item; it need not lie wholly inside the area.
QList<TDesignItem> TDesignDocument::ItemsIn(const QRectF& area) const {
    QList<TDesignItem> found;
    const QRectF normalized = area.normalized();
    for (const TDesignItem& item : Items()) {
        const QRectF rect = ItemRect(item).normalized();
        // an item of no size is a point, which intersects() never reports
        if (normalized.intersects(rect) || normalized.contains(rect.topLeft()))
            found.append(item);
    }
    return found;
}

// Clearing the merge key makes the next move or resize start a new undo step. Missing and repeated
// items are dropped, order is kept, and the first item becomes the anchor for AlignSelection.
void TDesignDocument::Select(const QList<TDesignItem>& items) {
    LastMergeKey.clear();
    Selected.clear();
    for (const TDesignItem& item : items)
        if (Exists(item) && !Selected.contains(item))
            Selected.append(item);
}

void TDesignDocument::SelectAll() { Select(Items()); }

// Successive calls with the same non-empty key share one snapshot while redo is empty, so three
// "move" calls in a row undo as one step. An empty key always snapshots. The snapshot holds the
// state before the change that follows.
void TDesignDocument::Checkpoint(const QString& mergeKey) {
    if (!mergeKey.isEmpty() && mergeKey == LastMergeKey && !UndoSteps.isEmpty() && RedoSteps.isEmpty())
        return;
    LastMergeKey = mergeKey;
    UndoSteps.append({Report, Page, Selected});
    if (UndoSteps.size() > kUndoDepth)
        UndoSteps.removeFirst();
    RedoSteps.clear();
}

void TDesignDocument::Undo() { Step(UndoSteps, RedoSteps); }

void TDesignDocument::Redo() { Step(RedoSteps, UndoSteps); }

// The present state is pushed onto the other list so the step can be reversed. The merge key is
// cleared so the next move snapshots anew.
void TDesignDocument::Step(QList<TStep>& from, QList<TStep>& to) {
    if (from.isEmpty())
        return;
    to.append({Report, Page, Selected});
    const TStep step = from.takeLast();
    Report = step.Report;
    Page = step.Page;
    Selected = step.Selected;
    LastMergeKey.clear();
    DropStaleSelection();
}

void TDesignDocument::DropStaleSelection() {
    Page = std::clamp(Page, 0, int(Report.Pages.size()) - 1);
    // A copy is passed because Select clears Selected before walking the list it was given.
    Select(QList<TDesignItem>(Selected));
}

// Scans every page, page and band objects alike, and takes the first free number: with Memo1 and
// Memo3 present, a new memo is Memo2.
QString TDesignDocument::UniqueName(TObjectKind kind) const {
    QStringList names;
    for (const TReportPage& page : Report.Pages) {
        for (const TReportObject& object : page.Objects)
            names.append(object.Name);
        for (const TReportObject& object : page.Band.Objects)
            names.append(object.Name);
    }
    for (int n = 1;; ++n) {
        const QString name = QString::fromLatin1(BaseName(kind)) + QString::number(n);
        if (!names.contains(name))
            return name;
    }
}

// The object joins the band when its top-left falls inside the band, and its rect is then made
// band-relative. A new memo starts with one empty line.
TDesignItem TDesignDocument::Insert(TObjectKind kind, const QRectF& rect) {
    Checkpoint();
    TReportObject object;
    object.Kind = kind;
    object.Name = UniqueName(kind);
    object.Rect = rect;
    if (kind == TObjectKind::Memo)
        object.Memo = QStringList{QString()};
    TReportPage& page = Report.Pages[Page];
    TDesignItem item;
    const TDesignItem band{true, -1};
    if (page.HasBand && ItemRect(band).contains(rect.topLeft())) {
        object.Rect.translate(0, -page.Band.Top);
        page.Band.Objects.append(object);
        item = {true, int(page.Band.Objects.size()) - 1};
    } else {
        page.Objects.append(object);
        item = {false, int(page.Objects.size()) - 1};
    }
    Selected = {item};
    return item;
}

void TDesignDocument::InsertBand(const QRectF& rect) {
    Checkpoint();
    TReportPage& page = Report.Pages[Page];
    page.HasBand = true;
    // Height is raised to at least 5 mm, then SetItemRect keeps it within 1 mm and the paper
    // height. HasBand is set first because SetItemRect ignores the band without it.
    SetItemRect({true, -1}, QRectF(rect.left(), rect.top(), rect.width(), std::max(rect.height(), 5.0)));
    Selected = {{true, -1}};
}

// For the band, height is clamped to 1..paper height and top to 0..paper height − height: on paper
// 297 mm high, top 290 with height 20 becomes top 277. Objects stay within ±5000 mm. Only lines
// may have a negative width or height, so they can run in any direction. A band object's top is
// made band-relative and rounded again.
void TDesignDocument::SetItemRect(const TDesignItem& item, const QRectF& given) {
    // kept to what a template file can hold (to 0.01 mm: steps of 0.1 mm add up to 6.199999…), so whatever is
    // designed can be saved and opened again as it is
    using ReportTemplateFile::RoundToHundredth;
    const QRectF rect(RoundToHundredth(given.left()), RoundToHundredth(given.top()), RoundToHundredth(given.width()),
                      RoundToHundredth(given.height()));
    TReportPage& page = Report.Pages[Page];
    const double paperHeight = page.Paper.height();
    if (item.IsBand()) {
        if (page.HasBand) {
            page.Band.Height = std::clamp(rect.height(), 1.0, paperHeight);
            page.Band.Top = std::clamp(rect.top(), 0.0, paperHeight - page.Band.Height);
        }
        return;
    }
    TReportObject* object = MutableObject(item);
    if (!object)
        return;
    const bool line = object->Kind == TObjectKind::Line;
    QRectF kept(std::clamp(rect.left(), -kMaxPlace, kMaxPlace), std::clamp(rect.top(), -kMaxPlace, kMaxPlace),
                std::clamp(rect.width(), line ? -kMaxPlace : 0.0, kMaxPlace), std::clamp(rect.height(), line ? -kMaxPlace : 0.0, kMaxPlace));
    if (item.InBand)
        kept.moveTop(RoundToHundredth(kept.top() - page.Band.Top));
    object->Rect = kept;
}

// Each item moves in page coordinates through SetItemRect, so every clamp applies; a selected band
// moves too.
void TDesignDocument::MoveSelection(double dx, double dy) {
    Checkpoint(QStringLiteral("move"));
    for (const TDesignItem& item : Selected)
        SetItemRect(item, ItemRect(item).translated(dx, dy));
}

void TDesignDocument::ResizeSelection(double dw, double dh) {
    Checkpoint(QStringLiteral("resize"));
    for (const TDesignItem& item : Selected) {
        QRectF rect = ItemRect(item);
        const TReportObject* object = Object(item);
        const bool line = object && object->Kind == TObjectKind::Line; // a line may run any way
        // Sizes of anything but a line stop at zero.
        rect.setWidth(line ? rect.width() + dw : std::max(0.0, rect.width() + dw));
        rect.setHeight(line ? rect.height() + dh : std::max(0.0, rect.height() + dh));
        SetItemRect(item, rect);
    }
}

// Fewer than two items does nothing and takes no snapshot. The first selected item is the anchor:
// Left with the anchor at x = 20 moves each other item's left edge to 20 and keeps its width.
void TDesignDocument::AlignSelection(TAlign how) {
    if (Selected.size() < 2)
        return;
    Checkpoint();
    const QRectF anchor = ItemRect(Selected.first());
    for (const TDesignItem& item : Selected.mid(1)) {
        QRectF rect = ItemRect(item);
        switch (how) {
        case TAlign::Left: rect.moveLeft(anchor.left()); break;
        case TAlign::Right: rect.moveRight(anchor.right()); break;
        case TAlign::Top: rect.moveTop(anchor.top()); break;
        case TAlign::Bottom: rect.moveBottom(anchor.bottom()); break;
        case TAlign::HorizontalCenter: rect.moveCenter({anchor.center().x(), rect.center().y()}); break;
        case TAlign::VerticalCenter: rect.moveCenter({rect.center().x(), anchor.center().y()}); break;
        }
        SetItemRect(item, rect);
    }
}

void TDesignDocument::DeleteSelection() {
    if (Selected.isEmpty())
        return;
    Checkpoint();
    TReportPage& page = Report.Pages[Page];
    QList<int> pageObjects, bandObjects;
    bool band = false;
    for (const TDesignItem& item : Selected) {
        if (item.IsBand())
            band = true;
        else
            (item.InBand ? bandObjects : pageObjects).append(item.Index);
    }
    // from the highest index down, so the others keep theirs
    std::sort(pageObjects.begin(), pageObjects.end(), std::greater<>());
    std::sort(bandObjects.begin(), bandObjects.end(), std::greater<>());
    for (int index : pageObjects)
        page.Objects.removeAt(index);
    for (int index : bandObjects)
        page.Band.Objects.removeAt(index);
    // Objects inside the band are removed with it.
    if (band) { // a band goes with what it holds
        page.HasBand = false;
        page.Band = TReportBand();
    }
    Selected.clear();
}

namespace {
// A file-level list, so every document in the process shares it.
QList<TReportObject> SharedClipboard; // one for every designer window: copy in one template, paste in another
}

bool TDesignDocument::CanPaste() { return !SharedClipboard.isEmpty(); }

// Rects are stored in page coordinates, so band objects paste back as page objects in the same
// place. Selecting only the band leaves the clipboard as it was.
void TDesignDocument::CopySelection() {
    QList<TReportObject> copied;
    for (const TDesignItem& item : Selected)
        if (const TReportObject* object = Object(item)) {
            TReportObject copy = *object;
            copy.Rect = ItemRect(item);
            copied.append(copy);
        }
    if (!copied.isEmpty())
        SharedClipboard = copied;
}

// Copies always go to the current page's own objects, 5 mm down and right, under fresh names:
// pasting Memo1 twice gives Memo2 and Memo3.
void TDesignDocument::Paste() {
    if (SharedClipboard.isEmpty())
        return;
    Checkpoint();
    TReportPage& page = Report.Pages[Page];
    Selected.clear();
    for (TReportObject object : SharedClipboard) {
        object.Rect.translate(kPasteOffset, kPasteOffset);
        object.Name = UniqueName(object.Kind);
        page.Objects.append(object);
        Selected.append({false, int(page.Objects.size()) - 1});
    }
}

// Works on a copy, so nothing matches means no snapshot and no change. Hidden objects, the
// properties object among them, are skipped. The count is of objects changed, not of occurrences.
// Because memos are joined with '\n', a search can span lines, and a replacement containing '\n'
// adds lines.
int TDesignDocument::ReplaceText(const QString& find, const QString& replacement) {
    if (find.isEmpty())
        return 0;
    int changed = 0;
    TReportTemplate report = Report;
    const auto replaceIn = [&](QList<TReportObject>& objects) {
        for (TReportObject& object : objects) {
            if (!object.Visible)
                continue;
            const QString text = object.Memo.join(QLatin1Char('\n'));
            if (!text.contains(find, Qt::CaseSensitive))
                continue;
            object.Memo = QString(text).replace(find, replacement, Qt::CaseSensitive).split(QLatin1Char('\n'));
            ++changed;
        }
    };
    for (TReportPage& page : report.Pages) {
        replaceIn(page.Objects);
        replaceIn(page.Band.Objects);
    }
    if (changed > 0) {
        Checkpoint();
        Report = report;
    }
    return changed;
}

// Line endings are normalised first and blank lines are skipped. A line starting with a space
// becomes an entry under a heading, with that one space removed; any other line is a heading. For
// example, "Weights\n Net" gives heading "Weights" and entry "Net". The whole list is replaced.
void TDesignDocument::LoadVariables(const QString& text) {
    Checkpoint();
    Report.Variables.clear();
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& line : normalized.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty())
            continue;
        TTemplateVariable variable;
        variable.Heading = line.front() != QLatin1Char(' ');
        variable.Name = variable.Heading ? line : line.mid(1);
        Report.Variables.append(variable);
    }
}

// The object is searched for across the template, and if absent it is created on the first page,
// hidden and placed far off the paper. No snapshot is taken. The returned reference stays valid
// only until that object list changes.
TReportObject& TDesignDocument::PropertiesObject() {
    const QString name = QString::fromLatin1(kTemplatePropertiesObject);
    if (TReportObject* object = Report.FindObject(name))
        return *object;
    TReportObject object;
    object.Name = name;
    object.Kind = TObjectKind::Memo;
    object.Visible = false;
    object.Fill = QColor(Qt::magenta);
    object.Rect = QRectF(-1000, -1000, 10, 10);
    Report.Pages.first().Objects.append(object);
    return Report.Pages.first().Objects.last();
}

void TDesignDocument::SetMemo(const TDesignItem& item, const QStringList& lines) {
    Checkpoint();
    if (TReportObject* object = MutableObject(item))
        object->Memo = lines;
}

// Paper sides are rounded and clamped to kMinPaper..kMaxPaper, and each margin to half of its
// side. The band is then pulled back onto the paper: with paper 200 mm high, band top 250 and
// height 30 become top 199 and height 1.
void TDesignDocument::SetPageSetup(const QSizeF& paper, bool landscape, const QMarginsF& margins) {
    Checkpoint();
    TReportPage& page = Report.Pages[Page];
    using namespace ReportTemplateFile;
    page.Paper = QSizeF(std::clamp(RoundToHundredth(paper.width()), kMinPaper, kMaxPaper),
                        std::clamp(RoundToHundredth(paper.height()), kMinPaper, kMaxPaper));
    page.Landscape = landscape;
    const auto margin = [](double value, double side) { return std::clamp(RoundToHundredth(value), 0.0, side / 2); };
    page.MarginLeft = margin(margins.left(), page.Paper.width());
    page.MarginRight = margin(margins.right(), page.Paper.width());
    page.MarginTop = margin(margins.top(), page.Paper.height());
    page.MarginBottom = margin(margins.bottom(), page.Paper.height());
    if (page.HasBand) { // the band stays on the paper
        page.Band.Top = std::min(page.Band.Top, page.Paper.height() - 1);
        page.Band.Height = std::clamp(page.Band.Height, 1.0, page.Paper.height() - page.Band.Top);
    }
}

// The new page follows the current one with the same paper and orientation but default margins,
// and becomes current.
void TDesignDocument::AddPage() {
    Checkpoint();
    TReportPage page;
    page.Paper = CurrentPage().Paper;
    page.Landscape = CurrentPage().Landscape;
    Report.Pages.insert(Page + 1, page);
    ++Page;
    Selected.clear();
}

// The last page cannot be deleted: the call returns false without a snapshot. Deleting the final
// page moves the index to the new last page.
bool TDesignDocument::DeletePage() {
    if (Report.Pages.size() < 2)
        return false;
    Checkpoint();
    Report.Pages.removeAt(Page);
    Page = std::min(Page, int(Report.Pages.size()) - 1);
    Selected.clear();
    return true;
}
