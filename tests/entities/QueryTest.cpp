/*
 * Tests TQuery against a small measure table seeded in SetUp, and tests TSqlStatement on its own.
 * A query takes SQL text and named parameters bound after SetSQL, then runs through OpenQuery or
 * ExecQuery, which report a failure and return false, or through Open, which throws. Rows are read
 * through Eof, Next and the typed getters. The tests cover row counts, parameter binding,
 * conversion of column values, ordering of time-stamp texts and the connection dump written to the
 * log.
 */
#include "Query.h"
#include "Logger.h"
#include "QtPrinters.h"
#include "SqlStatement.h"
#include "StorageFixture.h"

#include <QFile>

namespace {

class QueryTest : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        // When the base SetUp has skipped the test, there is no database to seed.
        if (IsSkipped())
            return;
        // Measures 2 and 3 lie one second apart across midnight, which the time filters below rely
        // on.
        Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values "
                           "(1, '2015.03.07 09:05:00', 3, 2, 0), (2, '2015.03.07 23:59:59', 1, 0, 0), "
                           "(3, '2015.03.08 00:00:00', 1, 0, 0)"));
    }
};
STORAGE_TEST_SUITE(QueryTest);

} // namespace

TEST_P(QueryTest, OpenQueryCountsRowsOnEveryDriver) {
    TQuery query;
    query.SetSQL(QStringLiteral("select * from measure order by id"));
    ASSERT_TRUE(query.OpenQuery());
    // Rows holds the full result count, and OpenQuery leaves the cursor on the first row.
    EXPECT_EQ(query.Rows, 3);
    EXPECT_EQ(query.GetInt(QStringLiteral("id")), 1); // the first row is current
    int seen = 0;
    for (; !query.Eof(); query.Next())
        ++seen;
    EXPECT_EQ(seen, 3);

    query.SetSQL(QStringLiteral("select * from measure where id = 99"));
    EXPECT_TRUE(query.OpenQuery());
    EXPECT_EQ(query.Rows, 0);
    // An empty result counts as success, with Eof already true.
    EXPECT_TRUE(query.Eof());
    EXPECT_TRUE(Errors.Reports.isEmpty());
}

TEST_P(QueryTest, FailingStatementIsReportedNotRaised) {
    TQuery query;
    query.SetSQL(QStringLiteral("select * from no_such_table"));
    // OpenQuery catches the failure: it returns false, sets Rows to 0 and LastFailed, and files
    // one report.
    EXPECT_FALSE(query.OpenQuery());
    EXPECT_EQ(query.Rows, 0);
    EXPECT_TRUE(query.LastFailed());
    ASSERT_EQ(Errors.Reports.size(), 1);
    EXPECT_EQ(Errors.Reports[0].Text, QStringLiteral("Сбой при выполнении запроса к БД"));
    const QString info = Errors.Reports[0].Info;
    // The info starts with the SQL text, then gives the driver's message, then the method name.
    EXPECT_TRUE(info.startsWith(QStringLiteral("SQL : select * from no_such_table\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("no_such_table"), Qt::CaseInsensitive));
    EXPECT_TRUE(info.endsWith(QStringLiteral("\n@ TQuery::OpenQuery")));
    EXPECT_GT(info.count(QLatin1Char('\n')), 1); // the error message stands on its own line

    query.SetSQL(QStringLiteral("delete from no_such_table"));
    EXPECT_FALSE(query.ExecQuery());
    ASSERT_EQ(Errors.Reports.size(), 2);
    EXPECT_TRUE(Errors.Reports[1].Info.endsWith(QStringLiteral("\n@ TQuery::ExecQuery")));
}

TEST_P(QueryTest, ExecQueryCountsChangedRows) {
    TQuery query;
    query.SetSQL(QStringLiteral("delete from measure where id = :id"));
    query.SetParam(QStringLiteral("id"), 42);
    // No row has id 42, so the call succeeds with Rows 0.
    EXPECT_TRUE(query.ExecQuery());
    EXPECT_EQ(query.Rows, 0);
    query.SetSQL(QStringLiteral("update measure set type = 2 where id <= :id"));
    query.SetParam(QStringLiteral("id"), 2);
    EXPECT_TRUE(query.ExecQuery());
    // Ids 1 and 2 match, so Rows is the number of changed rows, 2.
    EXPECT_EQ(query.Rows, 2);
}

TEST_P(QueryTest, ParametersByName) {
    TQuery query;
    // one name at two places gets the value at both
    query.SetSQL(QStringLiteral("select count(*) as cnt from measure where id = :id or axes_cnt = :id"));
    query.SetParam(QStringLiteral("id"), 2);
    query.Open();
    EXPECT_EQ(query.GetInt(QStringLiteral("cnt")), 2); // id 2, and id 1 with two axles

    // a value survives a new text that still names it, and is gone when the name is not there any more
    query.SetSQL(QStringLiteral("select count(*) as cnt from measure where time_stamp >= :start_time"));
    query.SetParam(QStringLiteral("start_time"), QStringLiteral("2015.03.07 23:59:59"));
    query.SetSQL(QStringLiteral("select count(*) as cnt from measure where time_stamp >= :start_time and type = :type"));
    query.SetParam(QStringLiteral("type"), 1);
    query.Open();
    // start_time was bound before the second SetSQL and still applies: ids 2 and 3 are at or after
    // 23:59:59 and have type 1.
    EXPECT_EQ(query.GetInt(QStringLiteral("cnt")), 2);
    query.SetSQL(QStringLiteral("select count(*) as cnt from measure where type = :type"));
    // After a text without start_time the value is dropped, and binding a name the text lacks
    // throws.
    EXPECT_THROW(query.SetParam(QStringLiteral("start_time"), 0), Exception);

    // a colon inside a quoted text is text
    query.SetSQL(QStringLiteral("select count(*) as cnt from measure where time_stamp = '2015.03.07 09:05:00'"));
    query.Open();
    EXPECT_EQ(query.GetInt(QStringLiteral("cnt")), 1);
}

TEST_P(QueryTest, ReadingColumns) {
    TQuery query;
    query.SetSQL(QStringLiteral("select id, time_stamp, null as empty_value, '' as blank, 'abc' as letters from measure "
                                "where id = :id"));
    query.SetParam(QStringLiteral("id"), 1);
    query.Open();
    EXPECT_EQ(query.GetTimeStamp(QStringLiteral("time_stamp")), QDateTime(QDate(2015, 3, 7), QTime(9, 5)));
    // Empty and non-time texts read as a null time stamp instead of throwing.
    EXPECT_TRUE(query.GetTimeStamp(QStringLiteral("blank")).isNull());
    EXPECT_TRUE(query.GetTimeStamp(QStringLiteral("letters")).isNull());
    EXPECT_EQ(query.GetInt(QStringLiteral("empty_value")), 0);
    EXPECT_EQ(query.GetInt(QStringLiteral("ID")), 1); // names are not case-sensitive
    EXPECT_THROW(query.GetInt(QStringLiteral("missing")), Exception);
    // a value that is not a 32-bit whole number is an error, never 0 or a wrapped number
    EXPECT_THROW(query.GetInt(QStringLiteral("letters")), Exception);
    // An empty text reads as 0, unlike 'abc' above, which throws.
    EXPECT_EQ(query.GetInt(QStringLiteral("blank")), 0);
    query.SetSQL(QStringLiteral("select 2147483647 as top, -2147483648 as bottom, 2147483648 as over, "
                                "-2147483649 as under, 1.5 as half, 3.0 as whole, '12' as digits"));
    query.Open();
    EXPECT_EQ(query.GetInt(QStringLiteral("top")), 2147483647);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
    EXPECT_EQ(query.GetInt(QStringLiteral("bottom")), -2147483647 - 1);
    EXPECT_EQ(query.GetInt(QStringLiteral("whole")), 3);
    EXPECT_EQ(query.GetInt(QStringLiteral("digits")), 12);
    // One past each end of the 32-bit range and a fraction all throw, while 3.0 and '12' convert
    // exactly.
    for (const char* column : {"over", "under", "half"})
        EXPECT_THROW(query.GetInt(QLatin1String(column)), Exception) << column;
    query.SetSQL(QStringLiteral("select * from no_such_table"));
    EXPECT_THROW(query.Open(), Exception); // the direct call raises
    // Open throws instead of reporting, so Errors stays empty.
    EXPECT_TRUE(Errors.Reports.isEmpty());
}

TEST_P(QueryTest, TimeStampTextsSortAndFilterAsTime) {
    // Id 4 is still inside the day, one second before measure 1; ids 5 and 6 fall on earlier days.
    Run(QStringLiteral("insert into measure (id, time_stamp) values (4, '2015.03.07 09:04:59'), "
                       "(5, '2014.12.31 23:59:59'), (6, '2015.03.06 23:59:59')"));
    TQuery query;
    query.SetSQL(QStringLiteral("select id from measure m where (m.time_stamp >= :start_time) and "
                                "(m.time_stamp <= :end_time) order by m.time_stamp desc"));
    query.SetParam(QStringLiteral("start_time"), QStringLiteral("2015.03.07 00:00:00"));
    query.SetParam(QStringLiteral("end_time"), QStringLiteral("2015.03.07 23:59:59"));
    query.Open();
    QList<int> ids;
    for (; !query.Eof(); query.Next())
        ids.append(query.GetInt(QStringLiteral("id")));
    // Texts in year.month.day order compare like times, so the day keeps ids 2, 1 and 4, latest
    // first, and leaves out 3, 5 and 6.
    EXPECT_EQ(ids, (QList<int>{2, 1, 4}));
}

TEST_P(QueryTest, ConnectionDumpGoesToTheLogWithoutAPassword) {
    // The dump files two reports with empty text: first the driver and server version, then the
    // connection properties.
    TQuery().LogConnectionInfo();
    ASSERT_EQ(Errors.Reports.size(), 2);
    EXPECT_TRUE(Errors.Reports[0].Text.isEmpty());
    EXPECT_TRUE(Errors.Reports[0].Info.startsWith(QStringLiteral("ADO version: ") +
                                                (IsPostgres() ? QStringLiteral("QPSQL, PostgreSQL 1")
                                                              : QStringLiteral("QSQLITE, SQLite 3."))))
        << Errors.Reports[0].Info.toStdString();
    EXPECT_TRUE(Errors.Reports[0].Info.endsWith(QStringLiteral("\n@ TQuery::LogConnectionInfo")));
    const QString info = Errors.Reports[1].Info;
    EXPECT_TRUE(info.startsWith(QStringLiteral("ADO info:\nDriver = ")));
    EXPECT_TRUE(info.contains(QStringLiteral("\nOpen = yes\n")));
    // No line may mention a password, in any case.
    EXPECT_FALSE(info.contains(QStringLiteral("assword"), Qt::CaseInsensitive));
    EXPECT_TRUE(info.endsWith(QStringLiteral("\n\n@ TQuery::LogConnectionInfo")));
}

TEST(SqlStatement, NamedParametersBecomePositional) {
    const TSqlStatement statement = TSqlStatement::Parse(
        QStringLiteral("select x::int, ':no' as \"a:b\" from t where a = :Id and b = :name_2 or c = :id"));
    EXPECT_EQ(statement.Positional,
              QStringLiteral("select x::int, ':no' as \"a:b\" from t where a = ? and b = ? or c = ?"));
    // Names are lowered, so :Id and :id are one name. Each place keeps its own entry, in order,
    // duplicates included.
    EXPECT_EQ(statement.Names, (QStringList{QStringLiteral("id"), QStringLiteral("name_2"), QStringLiteral("id")}));
}
