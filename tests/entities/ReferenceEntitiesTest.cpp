#include "Driver.h"
#include "QtPrinters.h"
#include "StorageFixture.h"
#include "Vehicle.h"

namespace {

class ReferenceStorage : public StorageTest {
protected:
    void Record(int id, int tractor, int trailer, int driver) {
        Run(QStringLiteral("insert into records (id, tractor_id, trailer_id, driver_id) values (%1, %2, %3, %4)")
                .arg(id)
                .arg(tractor)
                .arg(trailer)
                .arg(driver));
    }
};
STORAGE_TEST_SUITE(ReferenceStorage);

} // namespace

TEST_P(ReferenceStorage, VehicleLoadsWithItsModel) {
    const int model = SaveModel(QStringLiteral("МАЗ-5440"), 150);
    const int id = SaveVehicle(QStringLiteral("А123ВС77"), model);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(Value(QStringLiteral("select regnum from vehicles where id = 1")).toString(), QStringLiteral("А123ВС77"));

    TVYKVehicleImpl vehicle(kTrailerClass);
    ASSERT_TRUE(vehicle.Load(id));
    EXPECT_EQ(vehicle.RegNum, QStringLiteral("А123ВС77"));
    EXPECT_EQ(vehicle.Model->Id, model);
    EXPECT_EQ(vehicle.Model->Class, 150); // the stored class replaces the kind it was made with
    EXPECT_EQ(vehicle.Model->PrintLabel, QStringLiteral("МАЗ-5440 для печати"));
    EXPECT_FALSE(vehicle.IsTrailer());

    vehicle.RegNum = QStringLiteral("В777ОР99");
    vehicle.Save();
    EXPECT_EQ(Count(QStringLiteral("vehicles")), 1);
    EXPECT_FALSE(vehicle.Load(42)); // a missing row is no report
    EXPECT_TRUE(vehicle.RegNum.isEmpty());
    EXPECT_TRUE(Errors.Reports.isEmpty());
}

TEST_P(ReferenceStorage, KindSurvivesClearAndPassesToNewInstances) {
    TVYKVehicleImpl trailer(kTrailerClass);
    trailer.RegNum = QStringLiteral("АА1234");
    trailer.Model->ModelName = QStringLiteral("x");
    trailer.Clear();
    EXPECT_EQ(trailer.Model->Class, 200);
    EXPECT_TRUE(trailer.RegNum.isEmpty());
    EXPECT_TRUE(trailer.Model->ModelName.isEmpty());
    EXPECT_EQ(static_cast<TVYKVehicle&>(*trailer.CreateInstance()).Model->Class, 200);
    EXPECT_EQ(static_cast<TVYKVehicle&>(*TVYKVehicleImpl().CreateInstance()).Model->Class, 100);

    TVYKModelImpl model(250);
    model.Clear();
    EXPECT_EQ(model.Class, 200);
    EXPECT_EQ(static_cast<TVYKModel&>(*TVYKModelImpl(150).CreateInstance()).Class, 100);
}

TEST_P(ReferenceStorage, ReferencedRowsCannotBeDeleted) {
    const int tractorModel = SaveModel(QStringLiteral("T"), 100), trailerModel = SaveModel(QStringLiteral("P"), 200);
    const int tractor = SaveVehicle(QStringLiteral("A1"), tractorModel);
    const int trailer = SaveVehicle(QStringLiteral("P1"), trailerModel);
    const int other = SaveVehicle(QStringLiteral("A2"), tractorModel);
    TVYKDriverImpl driver;
    driver.Surname = QStringLiteral("Иванов");
    driver.Save();
    Record(1, tractor, trailer, driver.Id);

    TVYKVehicleImpl vehicles;
    EXPECT_FALSE(vehicles.Delete(tractor));
    EXPECT_FALSE(vehicles.Delete(trailer));
    TVYKModelImpl models;
    EXPECT_FALSE(models.Delete(tractorModel));
    TVYKDriverImpl drivers;
    EXPECT_FALSE(drivers.Delete(driver.Id));
    EXPECT_EQ(Count(QStringLiteral("vehicles")), 3);
    EXPECT_EQ(Count(QStringLiteral("drivers")), 1);

    Run(QStringLiteral("update records set tractor_id = %1, trailer_id = 0, driver_id = 0").arg(other));
    EXPECT_TRUE(vehicles.Delete(tractor));
    EXPECT_TRUE(vehicles.Delete(trailer));
    EXPECT_FALSE(vehicles.Delete(other));
    EXPECT_FALSE(models.Delete(tractorModel)); // still used by the other tractor
    EXPECT_TRUE(models.Delete(trailerModel));

    // 0 is no row for every kind alike, also where an instance holds a loaded row
    const int vehiclesBefore = Count(QStringLiteral("vehicles")), modelsBefore = Count(QStringLiteral("models"));
    EXPECT_FALSE(driver.Delete(0));
    EXPECT_FALSE(TVYKDriverImpl().Delete(0));
    ASSERT_TRUE(vehicles.Load(other));
    EXPECT_FALSE(vehicles.Delete(0));
    EXPECT_FALSE(models.Delete(0));
    EXPECT_EQ(Count(QStringLiteral("drivers")), 1);
    EXPECT_EQ(Count(QStringLiteral("vehicles")), vehiclesBefore);
    EXPECT_EQ(Count(QStringLiteral("models")), modelsBefore);
    EXPECT_TRUE(driver.Delete(driver.Id));
    EXPECT_EQ(Count(QStringLiteral("drivers")), 0);
    EXPECT_FALSE(drivers.Delete(77)); // nothing deleted is no success
    EXPECT_TRUE(Errors.Reports.isEmpty());
}

TEST_P(ReferenceStorage, DriverNamesAndFullName) {
    TVYKDriverImpl driver;
    driver.Surname = QStringLiteral("Иванов");
    EXPECT_EQ(driver.FullName(), QStringLiteral("Иванов  "));
    driver.FirstName = QStringLiteral("Пётр");
    driver.Patronymic = QStringLiteral("Ильич");
    driver.Save();
    TVYKDriverImpl loaded;
    ASSERT_TRUE(loaded.Load(driver.Id));
    EXPECT_EQ(loaded.FullName(), QStringLiteral("Иванов Пётр Ильич"));
}

TEST_P(ReferenceStorage, FailedSaveKeepsTheInstanceNew) {
    Run(QStringLiteral("DROP TABLE drivers"));
    TVYKDriverImpl driver;
    driver.Surname = QStringLiteral("Петров");
    EXPECT_THROW(driver.Save(), Exception);
    EXPECT_EQ(driver.Id, 0);
}
