#pragma once

#include <QStringList>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolButton;
class TDBGridFit;
class TDictConfig;
class TDictModel;
class TEntity;
class TEntityView;
class TFilterBars;
class TPagedRows;
struct TFilter;

// The list window of an entity view: the journal and the reference books. Browse mode lists the rows; select mode
// also chooses one for the editor that asked. The rows are the window's own copy of the configuration's query,
// filtered locally by its text filters; the window docks into the main window's workspace and refreshes when a
// change of its kind is announced.
class TDictForm : public QWidget {
    Q_OBJECT
public:
    TDictForm(TEntityView* view, TDictConfig* config);
    ~TDictForm() override;

    // Caption, buttons, columns and filters from the configuration; once, right after construction.
    void Setup();
    // Docks the window and refreshes it; every time the view shows it.
    void ShowView();
    // Reopens the configuration's query and copies its rows; the cursor stays on the entry it was on (by id), or, when that
    // entry is gone, on the row that took its place.
    // A view over many rows shows the first page at once and takes the others from the event loop.
    void Refresh();
    // Whether pages of the last refresh are still to come.
    bool Loading() const;
    // Takes every page still to come now.
    void LoadAllPages();
    // Runs the template over the rows shown now (the filters applied), each row's fields its variables, with
    // ROW_COUNT and TOTAL_<field> of every numeric field besides.
    void MakeReport(const QString& path);
    // Runs the local text filters over the rows again.
    void ApplyLocalFilters();

    void AddBtnClick();
    void EditBtnClick();
    // Opens the editor of entry id (one editor per entry: an open one comes forward).
    void OpenEditor(int id);
    // Asks first, naming what goes; refuses with the reason a row in use, and says when it is already gone.
    void DelBtnClick();
    // Prints the weighing card of the journal row under the cursor, without its editor.
    void CardBtnClick();
    // An editor opened here closed: its instance goes; a save refreshes the rows.
    void EditorClosed(TEntityView* instance, bool saved);
    void SelectBtnClick();
    void CancelBtnClick();
    void FilterMenuClick(TFilter* filter);
    void AddFilterBar(TFilter* filter);
    // Removes the bar later, out of the click of its own button.
    void FilterCloseClick(TFilter* filter);
    void RemoveFilterBar(TFilter* filter);
    // The id of the row under the cursor; 0 when there is none.
    int CurrentId() const;
    // Puts the cursor on the row of id; false when no shown row has it.
    bool SelectId(int id);
    // The filters menu's item of filter; null when it is not in the menu.
    QAction* MenuItemOf(const TFilter* filter) const;
    // Whether this view is the one in front in the workspace: keys pressed in a view covered by an editor or a
    // selection list are not its keys.
    bool InFront() const;

    TEntityView* View;
    TDictConfig* Config;
    bool SelectMode = false;
    // The instances whose editors were opened here; each leaves the program's open editors as it goes.
    std::vector<std::unique_ptr<TEntityView>> Editors;

    // Controls.
    QWidget* TopPanel = nullptr;
    QToolButton* AddBtn = nullptr;
    QToolButton* EditBtn = nullptr;
    QToolButton* DelBtn = nullptr;
    QToolButton* AddFilterBtn = nullptr;
    QToolButton* SelectBtn = nullptr;
    QToolButton* CancelBtn = nullptr;
    QToolButton* ReportBtn = nullptr;
    QToolButton* CardBtn = nullptr; // the journal's: the weighing card of the current row
    QMenu* FiltersMenu = nullptr;
    QMenu* ReportsMenu = nullptr;
    TFilterBars* Bars = nullptr;
    TDBGridFit* DBGrid = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* CountLbl = nullptr;
    TDictModel* Rows = nullptr;
    TPagedRows* Pages = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void GridActivated();
    void FilterValueChange(TFilter* filter);
    void ShowCount();
    // Says a row that is no longer there, and refreshes.
    void SayGone();
    // After a load of the row under the cursor failed (another station deleted it): said, and the rows refreshed.
    void LoadFailed();
    void FillReportsMenu();
    std::map<const TFilter*, QAction*> MenuItems;
};

// "Close" of a docked view: hide it and take it out of the navigator.
void CloseDictForm(TDictForm& form);
