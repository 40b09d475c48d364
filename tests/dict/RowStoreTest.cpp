#include "RowStore.h"

#include <gtest/gtest.h>

#include <limits>

// What goes into the store comes out as it was: every kind of value a query gives, rows of unequal length, and rows
// enough to fill more than one block, one of them larger than a block.
TEST(RowStore, KeepsEveryValueAcrossBlocks) {
    const QVariantList kinds = {QVariant(),
                                QVariant(qlonglong(0)),
                                QVariant(qlonglong(-1)),
                                QVariant(std::numeric_limits<qlonglong>::min()),
                                QVariant(std::numeric_limits<qlonglong>::max()),
                                QVariant(int(40000)),
                                QVariant(true),
                                QVariant(2.5),
                                QVariant(QString()),
                                QVariant(QStringLiteral("А123ВС77")),
                                QVariant(QStringLiteral("с грузом")),
                                QVariant(QString(300, QChar(u'Ж')))};
    TRowStore store;
    store.Append(kinds);
    store.Append({});
    store.Append({QVariant(QStringLiteral("один"))});
    store.Append({QVariant(QString(700'000, QChar(u'Щ'))), QVariant(qlonglong(7))}); // 1.4 MB of text: a block of its own
    for (int i = 0; i < 40'000; ++i)
        store.Append({QVariant(qlonglong(i)), QVariant(QStringLiteral("Фамилия%1 Имя%1").arg(i))});
    ASSERT_EQ(store.Size(), 40'004);

    for (int column = 0; column < kinds.size(); ++column) {
        SCOPED_TRACE(column);
        const QVariant value = store.Value(0, column);
        EXPECT_EQ(value.isNull(), kinds[column].isNull());
        // a flag is kept as the number it is in the database
        EXPECT_EQ(store.Text(0, column), kinds[column].typeId() == QMetaType::Bool ? QStringLiteral("1") : kinds[column].toString());
        if (kinds[column].typeId() == QMetaType::Double) {
            EXPECT_EQ(value.toDouble(), 2.5);
        } else if (!kinds[column].isNull() && kinds[column].typeId() != QMetaType::QString) {
            EXPECT_EQ(value.toLongLong(), kinds[column].toLongLong());
        }
    }
    EXPECT_TRUE(store.Value(0, int(kinds.size())).isNull()); // past the row's end
    EXPECT_TRUE(store.Value(1, 0).isNull());
    EXPECT_EQ(store.Text(2, 0), QStringLiteral("один"));
    EXPECT_EQ(store.Text(3, 0).size(), 700'000);
    EXPECT_EQ(store.Value(3, 1).toInt(), 7);
    for (int i : {0, 1, 20'000, 39'999}) {
        EXPECT_EQ(store.Value(4 + i, 0).toInt(), i);
        EXPECT_EQ(store.Text(4 + i, 1), QStringLiteral("Фамилия%1 Имя%1").arg(i));
    }
    EXPECT_TRUE(store.Value(-1, 0).isNull());
    EXPECT_TRUE(store.Value(store.Size(), 0).isNull());

    store.Clear();
    EXPECT_EQ(store.Size(), 0);
}
