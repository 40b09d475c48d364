// The journal's list: its filters, its pages and the period it names.
#include "DictConfig.h"
#include "JournalView.h"
#include "JournalEntry.h"

#include "ViewFixture.h"

#include <QDate>

namespace {

class JournalView : public ViewTest {
protected:
    // An entry of the tractor 1 and the trailer 2 unless said otherwise.
    void Weighed(int id, const QString& stamp, int weight, int load = -1, int tractor = 1, int trailer = 2) {
        InsertEntry(id, stamp, weight, load, tractor, trailer);
    }
    // The ids of the list's first page, opened anew.
    QStringList JournalIds(TJournalView& view) {
        view.DictConfig()->OnRefresh();
        QStringList ids;
        for (view.Query.First(); !view.Query.Eof(); view.Query.Next())
            ids.append(QString::number(view.Query.GetInt(QStringLiteral("id"))));
        return ids;
    }
};
STORAGE_TEST_SUITE(JournalView);

} // namespace

TEST_P(JournalView, JournalFiltersCombineOnTheTimeStamp) {
    const QDate today = QDate::currentDate();
    const QString now = today.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral(" 12:00:00");
    Weighed(1, QStringLiteral("2015.03.01 00:00:00"), 1000);
    Weighed(2, QStringLiteral("2015.03.05 23:59:59"), 1000, LOAD_EMPTY);
    Weighed(3, QStringLiteral("2015.03.06 00:00:00"), 1000);
    Weighed(4, now, 1000);
    Form.SetConfigDir(QStringLiteral(VYK_DIST_DIR "/config/")); // the shipped journal query
    TJournalEntryImpl record;
    TJournalView view(record);
    TDictConfig* config = view.DictConfig();
    ASSERT_EQ(config->FilterCount(), 7);
    EXPECT_FALSE(config->CanAdd);
    EXPECT_TRUE(config->CanEdit && config->CanDelete);
    EXPECT_EQ(config->GetFilter(4)->Caption, QStringLiteral("тягачи c гос. номером"));
    EXPECT_EQ(config->GetFilter(5)->FieldName, QStringLiteral("TRAILER_REGNUM"));
    EXPECT_EQ(JournalIds(view), QStringList{QStringLiteral("4")}); // "today" starts on

    config->FindFilter(QStringLiteral("today"))->Active = false;
    TFilter* from = config->FindFilter(QStringLiteral("from date"));
    from->Active = true;
    from->Value = QDate(2015, 3, 5);
    EXPECT_EQ(JournalIds(view), (QStringList{QStringLiteral("4"), QStringLiteral("3"), QStringLiteral("2")})); // newest first

    TFilter* to = config->FindFilter(QStringLiteral("to date"));
    to->Active = true;
    to->Value = QDate(2015, 3, 5);
    EXPECT_EQ(JournalIds(view), QStringList{QStringLiteral("2")});

    from->Active = to->Active = false;
    TFilter* date = config->FindFilter(QStringLiteral("date"));
    date->Active = true;
    date->Value = QDate(2015, 3, 1);
    EXPECT_EQ(JournalIds(view), QStringList{QStringLiteral("1")});
}

// The journal is read a page at a time. Pages end between two time stamps, however many entries share one; the
// entries without a time stamp come last; a doubled row stays doubled. Whatever the page sizes, the pages put
// together are the journal in one piece.
TEST_P(JournalView, TheJournalsPagesLoseAndRepeatNothing) {
    Weighed(1, QStringLiteral("2015.03.01 08:00:00"), 1000);
    for (int id = 2; id <= 5; ++id) // four entries in one second
        Weighed(id, QStringLiteral("2015.03.02 08:00:00"), 1000, LOAD_EMPTY);
    Weighed(6, QStringLiteral("2015.03.03 08:00:00"), 1000);
    Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (7, NULL, 1, 0, 0)"));
    DropKeys(QStringLiteral("measure")); // two rows of one id: a database of an older installation
    Weighed(8, QStringLiteral("2015.03.04 08:00:00"), 1000);
    Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (8, '2015.03.04 08:00:00', 1, 0, 0)"));
    Weighed(9, QStringLiteral("2015.03.04 08:00:00"), 1000);
    Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (11, NULL, 1, 0, 0)"));
    // damaged rows whose time stamp is the empty text, not NULL: a page may end on them
    Run(QStringLiteral("insert into measure (id, time_stamp, type, axes_cnt, bogies_cnt) values (12, '', 1, 0, 0), (13, '', 1, 0, 0)"));
    const QStringList whole = QString::fromLatin1("9 8 8 6 5 4 3 2 1 13 12 11 7").split(u' ');
    Form.SetConfigDir(QStringLiteral(VYK_DIST_DIR "/config/"));

    struct Pages {
        int First, More;
    };
    for (const Pages pages : {Pages{1, 1}, Pages{2, 2}, Pages{2, 3}, Pages{3, 1}, Pages{500, 2000}}) {
        SCOPED_TRACE(QStringLiteral("pages of %1, then %2").arg(pages.First).arg(pages.More).toStdString());
        TJournalEntryImpl record;
        TJournalView view(record);
        view.Query.JournalPageRows = pages.First;
        view.Query.MorePageRows = pages.More;
        view.DictConfig()->FindFilter(QStringLiteral("today"))->Active = false;
        QStringList ids = JournalIds(view);
        EXPECT_LE(ids.size(), std::max(pages.First * 4, 3)); // a page grows only for the entries of one second
        for (int page = 0; page < 40 && view.DictConfig()->OnFetchMore(); ++page)
            for (view.Query.First(); !view.Query.Eof(); view.Query.Next())
                ids.append(QString::number(view.Query.GetInt(QStringLiteral("id"))));
        EXPECT_EQ(ids, whole);
        EXPECT_FALSE(view.Query.FetchMore()); // and stays at the end
    }

    // with a date filter the pages hold that day only, and nothing without a time stamp
    TJournalEntryImpl record;
    TJournalView view(record);
    view.Query.JournalPageRows = view.Query.MorePageRows = 1;
    TDictConfig* config = view.DictConfig();
    config->FindFilter(QStringLiteral("today"))->Active = false;
    TFilter* date = config->FindFilter(QStringLiteral("date"));
    date->Active = true;
    date->Value = QDate(2015, 3, 2);
    QStringList ids = JournalIds(view);
    for (int page = 0; page < 20 && config->OnFetchMore(); ++page)
        for (view.Query.First(); !view.Query.Eof(); view.Query.Next())
            ids.append(QString::number(view.Query.GetInt(QStringLiteral("id"))));
    EXPECT_EQ(ids, QString::fromLatin1("5 4 3 2").split(u' '));
}

TEST(JournalPeriod, TheActiveDateFiltersInWords) {
    RecordingInterfaceForm form;
    TJournalEntryImpl record;
    TJournalView view(record);
    TDictConfig& config = *view.DictConfig();
    const auto set = [&config](const char* name, bool active, QDate value = {}) {
        TFilter* filter = config.FindFilter(QString::fromLatin1(name));
        filter->Active = active;
        filter->Value = value;
    };
    EXPECT_EQ(JournalPeriod(config), QStringLiteral("за ") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    set("today", false);
    EXPECT_EQ(JournalPeriod(config), QStringLiteral("за всё время"));
    set("from date", true, QDate(2015, 3, 1));
    EXPECT_EQ(JournalPeriod(config), QStringLiteral("с 01.03.2015"));
    set("to date", true, QDate(2015, 3, 31));
    EXPECT_EQ(JournalPeriod(config), QStringLiteral("с 01.03.2015 по 31.03.2015"));
    set("from date", false);
    set("date", true, QDate(2015, 3, 7));
    EXPECT_EQ(JournalPeriod(config), QStringLiteral("за 07.03.2015, по 31.03.2015"));
}

