// The lists of the reference books: each shows its kind, with its filters.
#include "DictConfig.h"
#include "Driver.h"
#include "ReferenceViews.h"
#include "Vehicle.h"

#include "ViewFixture.h"

#include <QDir>
#include <QFile>

namespace {

// Fixture whose InstallDicts copies the shipped dict files into its Folder and points Form's
// config there; the views are made afterwards and read those copies.
class ReferenceViews : public ViewTest {
protected:
    // The ids the list's refresh shows.
    static QList<int> Shown(TEntityView& view) {
        // Reads from wherever the cursor stands, with no First(), so it is called straight after
        // OnRefresh.
        TQuery& rows = *view.DictConfig()->DataSet;
        QList<int> ids;
        for (; !rows.Eof(); rows.Next())
            ids.append(rows.GetInt(QStringLiteral("id")));
        // Sorted, so the expectations do not depend on the order in which the list shows its rows.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    void InstallDicts() {
        const QString dicts = Folder.path() + QStringLiteral("/dicts");
        QDir().mkpath(dicts);
        // Only these four dicts are copied; a view needing any other would not find it in this
        // folder.
        for (const char* name : {"records", "vehicles", "models", "Drivers"})
            QFile::copy(QStringLiteral(VYK_DIST_DIR "/config/dicts/%1.dict").arg(QLatin1String(name)),
                        dicts + QStringLiteral("/%1.dict").arg(QLatin1String(name)));
        // The trailing slash matters because the config directory is joined with relative paths,
        // such as "reports/journal.frf", by plain concatenation.
        Form.SetConfigDir(Folder.path() + QStringLiteral("/"));
    }
};
STORAGE_TEST_SUITE(ReferenceViews);

} // namespace

// Three models of classes 150, 200 and 250, each with one vehicle: the tractor lists keep class
// 150 only, and the trailer lists keep both 200 and 250.
TEST_P(ReferenceViews, ShowTheirKindOnly) {
    InstallDicts();
    const int m150 = SaveModel(QStringLiteral("A"), 150), m200 = SaveModel(QStringLiteral("B"), 200),
              m250 = SaveModel(QStringLiteral("C"), 250);
    const int v150 = SaveVehicle(QStringLiteral("A1"), m150), v200 = SaveVehicle(QStringLiteral("B1"), m200),
              v250 = SaveVehicle(QStringLiteral("C1"), m250);

    TVYKModelImpl tractorModel(kTractorClass), trailerModel(kTrailerClass);
    TModelView tractorModels(tractorModel), trailerModels(trailerModel);
    tractorModels.DictConfig()->OnRefresh();
    EXPECT_EQ(Shown(tractorModels), QList<int>{m150});
    trailerModels.DictConfig()->OnRefresh();
    EXPECT_EQ(Shown(trailerModels), (QList<int>{m200, m250}));

    TVYKVehicleImpl tractor(kTractorClass), trailer(kTrailerClass);
    TVehicleView tractors(tractor), trailers(trailer);
    tractors.DictConfig()->OnRefresh();
    EXPECT_EQ(Shown(tractors), QList<int>{v150});
    trailers.DictConfig()->OnRefresh();
    EXPECT_EQ(Shown(trailers), (QList<int>{v200, v250}));
    // the list has a query of its own: the row being edited or chosen moves no cursor of the list
    EXPECT_NE(trailers.DictConfig()->DataSet, static_cast<TQuery*>(&trailer));

    TVYKDriverImpl driver;
    TDriverView drivers(driver);
    drivers.DictConfig()->OnRefresh();
    // No driver was saved, so the refresh yields zero rows, and no report request is recorded.
    EXPECT_EQ(drivers.DictConfig()->DataSet->Rows, 0);
    EXPECT_TRUE(Form.Reports.isEmpty());
}

// A plain TEST with no storage parameter: only the filters the views configure are checked, and no
// query is run.
TEST(ReferenceViewConfig, FiltersOfEachKind) {
    RecordingInterfaceForm form;
    struct Expected {
        QString Name;
        bool Active, Removable, InMenu, Requery;
        int Kind;
        QString FieldName;
    };
    // Compares the filter count, the add/edit/delete rights and each filter in order; ImageIndex
    // must be 0 on every one.
    const auto check = [](TDictConfig& config, const QList<Expected>& expected) {
        ASSERT_EQ(config.FilterCount(), expected.size());
        EXPECT_TRUE(config.CanAdd && config.CanEdit && config.CanDelete);
        for (int i = 0; i < config.FilterCount(); ++i) {
            const TFilter& f = *config.GetFilter(i);
            const Expected& e = expected[i];
            EXPECT_EQ(f.Name, e.Name);
            EXPECT_EQ(std::tuple(f.Active, f.Removable, f.InMenu, f.Requery, f.Kind, f.FieldName, f.ImageIndex),
                      std::tuple(e.Active, e.Removable, e.InMenu, e.Requery, e.Kind, e.FieldName, 0))
                << f.Name.toStdString();
        }
    };
    TVYKVehicleImpl trailerRow(kTrailerClass);
    TVehicleView trailer(trailerRow);
    // A trailer list still carries the "tractors" filter, but inactive and out of the menu;
    // "regmark" is kind 1 on REGNUM, removable and without requery.
    check(*trailer.DictConfig(), {{QStringLiteral("tractors"), false, false, false, true, 0, {}},
                                  {QStringLiteral("trailers"), true, false, true, true, 0, {}},
                                  {QStringLiteral("regmark"), true, true, true, false, 1, QStringLiteral("REGNUM")}});
    EXPECT_EQ(trailer.DictConfig()->GetFilter(2)->Caption, QStringLiteral("c гос. номером"));
    // A model row made directly with class 150 gets the tractor filter active and the trailer
    // filter off.
    TVYKModelImpl tractorModelRow(150);
    TModelView tractorModel(tractorModelRow);
    check(*tractorModel.DictConfig(), {{QStringLiteral("tractors"), true, false, true, true, 0, {}},
                                       {QStringLiteral("trailers"), false, false, false, true, 0, {}}});
    EXPECT_EQ(tractorModel.DictConfig()->GetFilter(0)->Caption, QStringLiteral("справочник моделей тягачей"));
    TVYKDriverImpl driverRow;
    TDriverView driver(driverRow);
    check(*driver.DictConfig(), {{QStringLiteral("surname"), true, true, true, false, 1, QStringLiteral("SURNAME")}});
}
