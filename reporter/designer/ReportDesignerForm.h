#pragma once

#include "DesignDocument.h"

#include <QDialog>
#include <QHash>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolBar;
class TDesignPage;
class TPropertyPanel;

// The report designer: a template's pages to scale, a tool bar to insert, arrange, copy and delete objects, the
// property panel, undo and redo, and the three tools: replace text, load the variable list, template properties.
// "Сохранить" writes the template file; closing with changes not saved asks first.
class TReportDesignerForm : public QDialog {
    Q_OBJECT
public:
    TReportDesignerForm(const TReportTemplate& report, const QString& path, QWidget* parent = nullptr);
    ~TReportDesignerForm() override;

    // Writes the template to its file, replacing it whole; false (the reason shown, everything kept) on failure.
    bool Save();
    // "Заменить...": the find and replace dialog; its "Заменить все" replaces in every visible object.
    void ReplaceClick();
    void ReplaceAll(const QString& find, const QString& replacement);
    // "Загрузить список переменных": a plain-text list chosen in the open dialog.
    void LoadVariablesClick();
    void LoadVariables(const QString& path);
    // "Свойства шаблона": the properties dialog on the template's properties object.
    void PropertiesClick();
    // "Параметры страницы...": paper, orientation and margins of the current page.
    void PageSetupClick();
    // "Удалить страницу": asks first; the last page stays.
    void DeletePageClick();
    void EditMemo(const TDesignItem& item);

    TDesignDocument Document;
    QString Path;
    TDesignPage* Page = nullptr;
    TPropertyPanel* Properties = nullptr;
    QScrollArea* Scroll = nullptr;
    QToolBar* ToolBar = nullptr;
    QComboBox* ZoomBox = nullptr;
    QComboBox* PageBox = nullptr;
    QAction* PageBoxAction = nullptr; // shown while there is more than one page
    QLabel* StatusLbl = nullptr;
    QHash<QString, QAction*> Actions; // by object name: "SaveAction", "UndoAction", "InsertMemoAction", …

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAction* AddAction(const QString& name, const QString& text, const QIcon& icon, const QKeySequence& shortcut = {});
    void Changed();
    void SelectionChanged();
    void UpdateActions();
    void UpdateTitle();
    void FillPageBox();
    // After the pages or the current page changed: the page list, the page's drawing and the panel.
    void PagesChanged();
    bool MayClose();
};

// The picture of a designer tool from the program's resources (FR_REPLACE, FR_LOADVARIABLES, FR_PROPERTIES), its
// fuchsia made transparent.
QIcon DesignerToolIcon(const char* resource);
