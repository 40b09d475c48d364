/*
 * Writes the dBase tables of an old installation through shapelib: models, vehicles and drivers
 * first, then measurements, weighings and journal rows written side by side in one loop.
 * TTableWriter creates a file with its fields and writes values into a current row that Next moves
 * on; the file closes when the writer leaves scope. WriteOldTables does nothing when a marker file
 * from an earlier run exists. Otherwise it empties the folder, writes the tables and creates the
 * marker only after WriteAll returns, so a run that throws or is cut short is redone next time.
 */
#include "OldTables.h"

#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <shapefil.h>
#include <stdexcept>

namespace {

// Row counts of the reference tables, which the journal rows index into with modulo.
constexpr int kModels = 50, kVehicles = 2000, kDrivers = 500;

struct TField {
    const char* Name;
    char Type; // C, N, L
    int Width;
};

class TTableWriter {
public:
    // Fields are added in list order, so the field number passed to Int, Text and Flag is the
    // field's position in this list.
    TTableWriter(const QString& path, std::initializer_list<TField> fields) {
        Handle = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/201"); // Windows-1251
        if (!Handle)
            throw std::runtime_error("cannot create " + path.toStdString());
        for (const TField& field : fields)
            DBFAddNativeFieldType(Handle, field.Name, field.Type, field.Width, 0);
    }
    ~TTableWriter() { DBFClose(Handle); }
    void Int(int field, int value) { DBFWriteIntegerAttribute(Handle, Row, field, value); }
    void Text(int field, const QByteArray& value) { DBFWriteStringAttribute(Handle, Row, field, value.constData()); }
    void Flag(int field, bool value) { DBFWriteLogicalAttribute(Handle, Row, field, value ? 'T' : 'F'); }
    // Every value goes to the current row until Next is called, so each row's fields must all be
    // written before Next.
    void Next() { ++Row; }

private:
    DBFHandle Handle;
    int Row = 0;
};

// The timestamp of a measurement, or of a weighing taken secondsBefore earlier. For example,
// measurement 1 with 40 seconds before gives 260 seconds, which is 2010.01.01 00:04:20, and
// measurement 288 gives 86400 seconds, which is 2010.01.02 00:00:00.
QByteArray Stamp(int measurement, int secondsBefore) {
    // a measurement every five minutes from 2010 on, in the order they were saved
    const qint64 seconds = qint64(measurement) * 300 - secondsBefore;
    const int day = int(seconds / 86400), inDay = int(seconds % 86400);
    const QDate date = QDate(2010, 1, 1).addDays(day);
    return QStringLiteral("%1 %2:%3:%4")
        .arg(date.toString(QStringLiteral("yyyy.MM.dd")))
        .arg(inDay / 3600, 2, 10, QLatin1Char('0'))
        .arg(inDay / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(inDay % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

void WriteAll(const QString& folder, int measurements) {
    {
        // Each reference table sits in its own block, so it is closed before the next one is
        // opened.
        TTableWriter models(folder + QStringLiteral("/models.dbf"), {{"ID", 'N', 10}, {"NAME", 'C', 30}, {"PRINTLABEL", 'C', 50},
                                                                     {"CLASS", 'N', 5}, {"UNLADEN_W", 'N', 10}});
        // Next is in the loop step, so it runs after each row is written.
        for (int id = 1; id <= kModels; ++id, models.Next()) {
            models.Int(0, id);
            models.Text(1, ToCp1251(QStringLiteral("МОДЕЛЬ %1").arg(id)));
            models.Text(2, ToCp1251(QStringLiteral("Модель №%1").arg(id)));
            models.Int(3, id % 2 ? 100 : 200);
            models.Int(4, 0);
        }
    }
    {
        TTableWriter vehicles(folder + QStringLiteral("/vehicles.dbf"), {{"ID", 'N', 10}, {"MODEL_ID", 'N', 10}, {"REGNUM", 'C', 20}});
        for (int id = 1; id <= kVehicles; ++id, vehicles.Next()) {
            vehicles.Int(0, id);
            // Model ids cycle through 1..kModels: id 1 gives 2, id 49 gives 50, and id 50 gives 1.
            vehicles.Int(1, id % kModels + 1);
            vehicles.Text(2, ToCp1251(QStringLiteral("А%1ВС77").arg(id, 4, 10, QLatin1Char('0'))));
        }
    }
    {
        TTableWriter drivers(folder + QStringLiteral("/drivers.dbf"),
                             {{"ID", 'N', 10}, {"NAME", 'C', 20}, {"SURNAME", 'C', 20}, {"PATRONIMYC", 'C', 20}});
        for (int id = 1; id <= kDrivers; ++id, drivers.Next()) {
            drivers.Int(0, id);
            drivers.Text(1, ToCp1251(QStringLiteral("Пётр")));
            drivers.Text(2, ToCp1251(QStringLiteral("Водитель%1").arg(id)));
            drivers.Text(3, ToCp1251(QStringLiteral("Ильич")));
        }
    }
    // These three writers stay open together because every measurement adds rows to all of them.
    TTableWriter measure(folder + QStringLiteral("/measure.dbf"), {{"ID", 'N', 10}, {"TIME_STAMP", 'C', 19}, {"TYPE", 'N', 3},
                                                                   {"AXES_CNT", 'N', 3}, {"BOGIES_CNT", 'N', 3}});
    TTableWriter weighs(folder + QStringLiteral("/weighs.dbf"),
                        {{"ID", 'N', 10}, {"TIME_STAMP", 'C', 19}, {"TYPE", 'N', 3}, {"NUM", 'N', 3}, {"CALC", 'L', 1},
                         {"AXES_CNT", 'N', 3}, {"WEIGHT", 'N', 10}, {"ERROR", 'N', 5}, {"LIMIT", 'N', 5}, {"MSR_ID", 'N', 10}});
    TTableWriter records(folder + QStringLiteral("/records.dbf"),
                         {{"ID", 'N', 10}, {"BASE_ID", 'N', 10}, {"TRACTOR_ID", 'N', 10}, {"TRAILER_ID", 'N', 10},
                          {"DRIVER_ID", 'N', 10}, {"TYPE", 'N', 3}, {"LOAD", 'N', 3}, {"NETTO", 'N', 10}, {"BRUTTO", 'N', 10},
                          {"DOCUMENT", 'C', 20}});
    const QByteArray waybill = ToCp1251(QStringLiteral("ТТН "));
    for (int id = 1; id <= measurements; ++id) {
        // Axle 1 ranges over 5000..8999 and axle 2 over 8000..16999.
        const int axle1 = 5000 + id % 4000, axle2 = 8000 + id % 9000;
        const QByteArray stamp = Stamp(id, 0);
        measure.Int(0, id), measure.Text(1, stamp), measure.Int(2, 3), measure.Int(3, 2), measure.Int(4, 0);
        measure.Next();
        const int weights[] = {axle1, axle2, axle1 + axle2};
        for (int w = 0; w < 3; ++w, weighs.Next()) {
            // Three weighing ids per measurement: measurement 2 gets 4, 5 and 6.
            weighs.Int(0, id * 3 - 2 + w);
            // The two axle weighings are stamped 40 and 20 seconds before the measurement, and the
            // total shares the measurement's stamp.
            weighs.Text(1, w < 2 ? Stamp(id, 40 - w * 20) : stamp);
            weighs.Int(2, w < 2 ? 3 : 1);
            weighs.Int(3, w < 2 ? w + 1 : 0);
            weighs.Flag(4, w == 2);
            weighs.Int(5, 0), weighs.Int(6, weights[w]), weighs.Int(7, 0), weighs.Int(8, 0), weighs.Int(9, id);
        }
        const bool loaded = id % 2 == 0;
        // Even ids are loaded and refer to the previous measurement as their base. Tractor and
        // trailer are neighbouring vehicle ids, wrapped by modulo.
        records.Int(0, id), records.Int(1, loaded ? id - 1 : 0), records.Int(2, id % kVehicles + 1);
        records.Int(3, (id + 1) % kVehicles + 1), records.Int(4, id % kDrivers + 1), records.Int(5, 0);
        // Brutto equals the measurement's total weighing.
        records.Int(6, loaded ? 2 : 1), records.Int(7, loaded ? 7000 : 0), records.Int(8, axle1 + axle2);
        records.Text(9, waybill + QByteArray::number(id));
        records.Next();
    }
}

} // namespace

void WriteOldTables(const QString& folder, int measurements) {
    // The marker is written last, so its presence means every table was finished.
    const QString complete = folder + QStringLiteral("/complete");
    if (QFile::exists(complete))
        return;
    // Clears whatever an interrupted run left behind before writing again.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    WriteAll(folder, measurements);
    QFile(complete).open(QIODevice::WriteOnly);
}
