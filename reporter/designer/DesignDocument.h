#pragma once

#include "ReportTemplate.h"

#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>

// One thing on the designer's page: an object of the page, an object of its data band, or the band itself
// (Index −1 with InBand).
struct TDesignItem {
    bool InBand = false;
    int Index = -1;
    bool IsBand() const { return InBand && Index < 0; }
    bool operator==(const TDesignItem&) const = default;
};

// The template being designed, what is selected on the current page, and the steps to undo and redo. Positions are
// millimetres on the page; the objects of a band keep theirs relative to its top, which the document hides.
class TDesignDocument {
public:
    explicit TDesignDocument(TReportTemplate report = {});

    const TReportTemplate& Template() const { return Report; }
    // The template as last saved (or opened): what Modified compares with.
    void MarkSaved() { Saved = Report; }
    bool Modified() const { return Report != Saved; }

    int PageIndex() const { return Page; }
    void SetPageIndex(int index);
    const TReportPage& CurrentPage() const { return Report.Pages[Page]; }

    // Every item of the current page: the band first, then the page's objects, then the band's, in drawing order.
    QList<TDesignItem> Items() const;
    bool Exists(const TDesignItem& item) const;
    const TReportObject* Object(const TDesignItem& item) const;
    QRectF ItemRect(const TDesignItem& item) const; // on the page
    // The topmost item under point; objects smaller than a pointer's reach are found by a margin of tolerance mm.
    // nullopt-like: Index −1 and not InBand when nothing is there.
    TDesignItem ItemAt(const QPointF& point, double tolerance) const;
    QList<TDesignItem> ItemsIn(const QRectF& area) const; // wholly or partly inside

    const QList<TDesignItem>& Selection() const { return Selected; }
    void Select(const QList<TDesignItem>& items);
    void SelectAll();
    bool IsSelected(const TDesignItem& item) const { return Selected.contains(item); }

    // Changes. Each is one step of undo, except that changes with the same non-empty merge key in a row are one
    // (a spin box stepping, a name typed letter by letter, a drag).
    void Checkpoint(const QString& mergeKey = {});
    // The next change is a step of its own, whatever its merge key.
    void EndMerge() { LastMergeKey.clear(); }
    TDesignItem Insert(TObjectKind kind, const QRectF& rect); // in the band when it starts there
    void InsertBand(const QRectF& rect);
    void SetItemRect(const TDesignItem& item, const QRectF& rect);
    void MoveSelection(double dx, double dy);
    void ResizeSelection(double dw, double dh);
    enum class TAlign { Left, Right, Top, Bottom, HorizontalCenter, VerticalCenter };
    void AlignSelection(TAlign how); // to the first selected
    void DeleteSelection();
    void CopySelection();
    void Paste();
    // Whether anything was copied, in this designer window or another.
    static bool CanPaste();
    // The current page's paper (as it stands: a landscape page is wider than high), orientation and margins, held
    // to what a template file may hold. One step of undo.
    void SetPageSetup(const QSizeF& paper, bool landscape, const QMarginsF& margins);
    // A new, empty page after the current one, of its paper; it becomes the current page.
    void AddPage();
    // Deletes the current page with everything on it; the last page of a template stays.
    bool DeletePage();
    // Applies change to every selected object (the band has no such properties).
    template <typename Change> void ChangeObjects(const QString& mergeKey, Change change) {
        Checkpoint(mergeKey);
        for (const TDesignItem& item : Selected)
            if (TReportObject* object = MutableObject(item))
                change(*object);
    }
    // Replaces find by replacement in the memo text of every visible object on every page; the number of objects
    // changed. Case counts; an empty find text changes nothing.
    int ReplaceText(const QString& find, const QString& replacement);
    // The variable list from a plain text: a line that starts with a blank names a variable (the rest of the
    // line), any other line is a heading.
    void LoadVariables(const QString& text);
    // The memo text of the template properties object, created (invisible, on the first page, far off it) when
    // there is none.
    TReportObject& PropertiesObject();
    // Stores text as the memo of object item.
    void SetMemo(const TDesignItem& item, const QStringList& lines);

    bool CanUndo() const { return !UndoSteps.isEmpty(); }
    bool CanRedo() const { return !RedoSteps.isEmpty(); }
    void Undo();
    void Redo();

private:
    struct TStep {
        TReportTemplate Report;
        int Page = 0;
        QList<TDesignItem> Selected;
    };
    TReportObject* MutableObject(const TDesignItem& item);
    QString UniqueName(TObjectKind kind) const;
    void DropStaleSelection();
    // Undo and redo: the current state goes onto to, the last of from becomes current.
    void Step(QList<TStep>& from, QList<TStep>& to);

    TReportTemplate Report;
    TReportTemplate Saved;
    int Page = 0;
    QList<TDesignItem> Selected;
    QList<TStep> UndoSteps, RedoSteps;
    QString LastMergeKey;
};
