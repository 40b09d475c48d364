#include "DictConfig.h"
#include "Entity.h"
#include "EntityView.h"
#include "MainForm.h"
#include "ModalWatcher.h"
#include "ProgramFolder.h"

#include <QTreeWidget>
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

class TestEntity : public TEntity {
public:
    int TypeCode() const override { return TYPE_VEHICLE; }
    bool Load(int) override { return false; }
    void Save() override {}
    bool Delete(int) override { return false; }
    std::unique_ptr<TEntity> CreateInstance() const override { return std::make_unique<TestEntity>(); }
};

class TestView : public TEntityView {
public:
    TestView() : TEntityView(std::make_unique<TestEntity>()) {}
    std::unique_ptr<TDictConfig> CreateDictConfig() override { return nullptr; }
    std::unique_ptr<TEntityView> CreateInstanceView() const override { return std::make_unique<TestView>(); }
};

class FormServicesTest : public ::testing::Test {
protected:
    FormServicesTest() {
        ModalWatcher closeWarning; // no database here: the start-up failure window is answered
        Form = std::make_unique<TMainForm>(Folder.Path());
    }

    ProgramFolder Folder;
    std::unique_ptr<TMainForm> Form;
};

} // namespace

// A list's choice and an editor's close reach the view's callbacks once the window that said them has returned,
// and never after the view is gone.
TEST_F(FormServicesTest, AViewHearsOfAChoiceAndAClosedEditorAfterTheCallerReturned) {
    ModalWatcher none;
    TestView entity;
    int selected = 0;
    QList<bool> closed;
    entity.OnSelected = [&] { ++selected; };
    entity.OnEditorClosed = [&](TEntityView* which, bool saved) {
        EXPECT_EQ(which, &entity);
        closed.append(saved);
    };

    entity.NotifySelected();
    entity.NotifyEditorClosed(true);
    entity.NotifyEditorClosed(false);
    EXPECT_EQ(selected, 0);
    EXPECT_TRUE(closed.isEmpty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(closed, (QList<bool>{true, false}));

    TestView silent; // no callbacks: nothing happens
    silent.NotifySelected();
    silent.NotifyEditorClosed(true);
    auto gone = std::make_unique<TestView>();
    bool heard = false;
    gone->OnSelected = [&heard] { heard = true; };
    gone->NotifySelected();
    gone.reset(); // closed with its list before the event loop came round
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(heard);
    EXPECT_EQ(none.Count, 0);
}

TEST_F(FormServicesTest, DockFormAddsOneNavigatorNodePerForm) {
    QTreeWidget* tree = Form->NavigatorTreeView;
    auto* journal = new QWidget;
    journal->setWindowTitle(QStringLiteral("Журнал"));
    Form->DockForm(journal, false); // nothing selected: a root node
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Журнал"));
    EXPECT_EQ(journal->parentWidget(), Form->TabControl);

    auto* vehicles = new QWidget;
    vehicles->setWindowTitle(QStringLiteral("Транспорт"));
    Form->DockForm(vehicles, false); // under the selected journal node
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Транспорт"));

    auto* drivers = new QWidget;
    drivers->setWindowTitle(QStringLiteral("Водители"));
    Form->DockForm(drivers, true);
    EXPECT_EQ(tree->topLevelItemCount(), 2);

    Form->DockForm(journal, true); // already docked: only brought to the front
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);

    Form->UndockForm(vehicles); // its parent node becomes the selected one
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Журнал"));
    EXPECT_EQ(vehicles->parentWidget(), Form->TabControl); // neither hidden nor destroyed
}
