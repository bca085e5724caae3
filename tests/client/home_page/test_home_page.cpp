/*
 * Tests the home page: the counters worked out from rooms, tenancies and bills, the reading
 * reminder table wcb and its settlement-day clamping, the previous reading month, the lunar date
 * text, and the TfrmMain_tp window with its tabs, buttons, grids, footers, error reports and bound
 * actions. Each test function gets a new ClientFixture from init. It fixes the clock with setToday
 * and inserts rows through the static helpers. It then calls the home page functions or builds the
 * window and compares what they write or show. The helpers share tenant id 50, room codes of the
 * form "A#id" and default column values that a test overrides per row through with.
 */
#include "ClientFixture.h"
#include "SqlTestHelpers.h"
#include "TestServer.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/HomePage.h"
#include "client/core/uMain_tp.h"
#include "platform/base/Error.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QtTest>

// QtTest runs each private slot in turn and calls init before and cleanup after every test
// function, and again for every data row.
class HomePageTest : public QObject
{
    Q_OBJECT

private:
    // Replaced in init and released in cleanup, so the clock and recorded messages of one test are
    // not seen by the next.
    std::unique_ptr<ClientFixture> m_fx;

    // The time is fixed at 09:00, and the window test reads exactly "09:00:00" back from the clock
    // label.
    void setToday(int y, int m, int d) { m_fx->env().clock().setNow(QDateTime(QDate(y, m, d), QTime(9, 0))); }

    // Builds a parameterised insert with one "?" per value. QVariantMap's keys() and values() both
    // come in key order, so each column lines up with its bound value. A failing QVERIFY returns
    // from this helper and marks the running test as failed.
    static void insert(const QString &table, const QVariantMap &values)
    {
        const QStringList marks(values.size(), QStringLiteral("?"));
        QVERIFY(testsql::exec(QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(table, values.keys().join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            values.values()));
    }
    // Returns a copy of base in which every key of extra replaces or adds an entry. For example,
    // the tenancy defaults with {"jfdate", 20} give jfdate 20 and keep the rest.
    static QVariantMap with(QVariantMap base, const QVariantMap &extra)
    {
        for (auto it = extra.begin(); it != extra.end(); ++it)
            base.insert(it.key(), it.value());
        return base;
    }
    // Room 101 gives "A#101"; tenancies and bills store the same text in fw_code, which is what
    // the lists are compared on.
    static QString roomCode(int id) { return QStringLiteral("A#%1").arg(id); }

    // Inserts a baseinfo row with flag 4 and office expand30. zjyxq is the date the room is paid
    // up to, and it decides whether a reading falls due this month. The vacant rooms pass occupied
    // false (expand10 0) and a null zjyxq.
    static void room(int id, const QVariant &zjyxq, bool occupied = true)
    {
        insert(QStringLiteral("baseinfo"),
            {{"id", id}, {"flag", 4}, {"code", roomCode(id)}, {"expand30", QStringLiteral("管理处")},
                {"expand7", QStringLiteral("A")}, {"expand8", 2}, {"expand10", occupied ? 1 : 0}, {"zjyxq", zjyxq}});
    }
    // Inserts an active (istrue 1) client_into row for tenant 50 with settlement day jfdate 15, a
    // monthly pay type, a contract from 2025-01-01 to 2027-12-31 and rent fwzj 1000. extra
    // overrides any of these.
    static void tenancy(int id, int roomId, const QVariantMap &extra = {})
    {
        insert(QStringLiteral("client_into"),
            with({{"id", id}, {"fw_id", roomId}, {"fw_code", roomCode(roomId)}, {"glc", QStringLiteral("管理处")},
                     {"kh_id", 50}, {"zkhname", QStringLiteral("张三")}, {"istrue", 1}, {"jfdate", 15},
                     {"jzlx", QStringLiteral("月交租")}, {"startdate", QStringLiteral("2025-01-01")},
                     {"enddate", QStringLiteral("2027-12-31")}, {"fwzj", 1000}},
                extra));
    }
    // Inserts a cb row whose thismonth is an integer in yyyymm form. It is settled (isover 1) and
    // active by default, with zjyxq 2025-01-01.
    static void bill(int id, int roomId, int month, const QVariantMap &extra = {})
    {
        insert(QStringLiteral("cb"),
            with({{"id", id}, {"fw_id", roomId}, {"fw_code", roomCode(roomId)}, {"glc", QStringLiteral("管理处")},
                     {"kh_id", 50}, {"thismonth", month}, {"isover", 1}, {"istrue", 1},
                     {"zjyxq", QStringLiteral("2025-01-01")}},
                extra));
    }
    // The one tenant, id 50, that every tenancy and bill points to through kh_id; its name is what
    // the zkhname columns show.
    static void tenant()
    {
        insert(QStringLiteral("baseinfo"),
            {{"id", 50}, {"flag", 2}, {"name", QStringLiteral("张三")}, {"expand4", QStringLiteral("13800000000")}});
    }

    // Today 2026-02-17: 3 bills overdue, 4 contracts due, 2 rooms due for reading, 5 vacant rooms, 1 rent increase.
    void countersFixture()
    {
        // The ts values in the trailing comments are days from 17 February to the settlement day
        // in February. For example, jfdate 20 gives 20 - 17 = 3, and jfdate 10 gives -7.
        setToday(2026, 2, 17);
        tenant();
        const QString feb = QStringLiteral("2026-02-");
        room(101, feb + "20");
        tenancy(1, 101, {{"jfdate", 20}, {"enddate", "2026-02-28"}}); // ts 3
        room(102, feb + "01");
        tenancy(2, 102, {{"jfdate", 10}, {"enddate", "2026-04-30"}, {"zjdzrq", "2000-01-01"}}); // ts -7
        room(103, feb + "05");
        tenancy(3, 103, {{"jfdate", 22}, {"enddate", "2025-06-01"}, {"zjdzrq", "2026-04-01"}}); // ts 5
        room(104, feb + "03");
        // Room 104 has a bill for 202602 with lxr filled in (bill 5), so it counts as read this
        // month and is kept out of wcb.
        tenancy(4, 104, {{"jfdate", 19}, {"enddate", "2026-05-01"}, {"zjdzrq", "2026-01-31"}}); // read already
        room(105, QStringLiteral("2026-03-10"));
        // Room 105 is paid into March, so it needs no reading this month. Its zjdzrq of 2026-03-31
        // is the one rent increase counted: 102's is in 2000, 103's is in April and 104's has
        // passed.
        tenancy(5, 105, {{"jfdate", 18}, {"enddate", "2026-03-15"}, {"zjdzrq", "2026-03-31"}}); // next month
        room(111, feb + "09");
        // jfdate 0 is shown as the month's last day, 28 in February, so ts is 28 - 17 = 11.
        tenancy(7, 111, {{"jfdate", 0}}); // day 28, ts 11
        // Five rooms with no tenant and no zjyxq give VacantRooms 5.
        for (int id = 106; id <= 110; ++id)
            room(id, QVariant(), false);
        // istrue 0 keeps this tenancy out: its near enddate and zjdzrq add to neither the
        // contracts due nor the rent increases.
        tenancy(6, 106, {{"istrue", 0}, {"enddate", "2026-03-01"}, {"zjdzrq", "2026-02-20"}});

        // Overdue means isover 0 with zjyxq before today. Bills 1, 4 and 6 make the 3; bill 2 runs
        // to today, bill 3 is settled and bill 5 runs into March.
        bill(1, 101, 202601, {{"isover", 0}, {"zjyxq", "2026-02-16"}});
        bill(2, 102, 202601, {{"isover", 0}, {"zjyxq", "2026-02-17"}}); // paid up to today: not overdue
        bill(3, 103, 202512, {{"isover", 1}, {"zjyxq", "2026-01-01"}}); // paid
        bill(4, 105, 202511, {{"isover", 0}, {"zjyxq", "2025-12-01"}});
        bill(5, 104, 202602, {{"isover", 0}, {"zjyxq", "2026-03-03"}, {"lxr", QStringLiteral("李四")}});
        bill(6, 103, 202601, {{"isover", 0}, {"zjyxq", "2026-01-20"}});
    }

    // fw_id -> the named columns of wcb, as text ("" for NULL)
    static QMap<int, QStringList> wcbRows(const QStringList &columns)
    {
        // Keyed by fw_id, so a second wcb row for the same room would replace the first. The map's
        // key order makes the comparisons independent of table order, and a failed query leaves
        // the map empty.
        QMap<int, QStringList> rows;
        QSqlQuery q;
        q.exec(QStringLiteral("select fw_id, %1 from wcb").arg(columns.join(QLatin1Char(','))));
        while (q.next()) {
            QStringList values;
            // Index 0 is fw_id, so the named columns start at 1.
            for (int i = 1; i <= columns.size(); ++i)
                values << (q.isNull(i) ? QString() : q.value(i).toString());
            rows.insert(q.value(0).toInt(), values);
        }
        return rows;
    }
    static QStringList column(platform::Dataset &ds, const QString &field)
    {
        // Values come back in dataset row order, so comparisons on this list also check how the
        // list is sorted.
        QStringList out;
        const int c = ds.FieldIndex(field);
        for (int row = 0; row < ds.RecordCount(); ++row)
            out << ds.Value(row, c).toString();
        return out;
    }

private Q_SLOTS:
    void init() { m_fx = std::make_unique<ClientFixture>(); }
    void cleanup() { m_fx.reset(); }

    void fiveCounters()
    {
        countersFixture();
        // Working out the counters also rewrites wcb, which is read back below.
        const HomeCounters c = ComputeHomeCounters();
        QCOMPARE(c.Arrears, 3);
        QCOMPARE(c.ContractsDue, 4);
        // Only ts from 0 to 5 is counted: 101 at 3 and 103 at 5. 102 at -7 and 111 at 11 stay in
        // wcb but are not counted.
        QCOMPARE(c.ReadingsDue, 2);
        QCOMPARE(c.VacantRooms, 5);
        QCOMPARE(c.RentIncreases, 1);
        // the reading count leaves the rooms due this month, read-already 104 and next-month 105 left out
        QCOMPARE(wcbRows({"jfdate", "ts"}),
            (QMap<int, QStringList> {
                {101, {"20", "3"}}, {102, {"10", "-7"}}, {103, {"22", "5"}}, {111, {"28", "11"}}}));
        // without a home page, the refresh only computes
        RefreshHomeCounters();
    }

    // shownDay is jfdate clamped to the month, with 0 meaning its last day, and days is shownDay
    // minus today's day. For example, in the leap year 2024 jfdate 0 on 27 February gives 29 and
    // 2. Only a days value from 0 to 5 is counted, so -3 and 6 give 0.
    void meterReadingDueClampsTheSettlementDay_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("jfdate");
        QTest::addColumn<int>("shownDay");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("counted");
        QTest::newRow("day 0 is February's last day") << QDate(2026, 2, 25) << 0 << 28 << 3 << 1;
        QTest::newRow("day 31 in February") << QDate(2026, 2, 25) << 31 << 28 << 3 << 1;
        QTest::newRow("day 31 in April") << QDate(2026, 4, 27) << 31 << 30 << 3 << 1;
        QTest::newRow("day 0 in a leap February") << QDate(2024, 2, 27) << 0 << 29 << 2 << 1;
        QTest::newRow("today") << QDate(2026, 2, 17) << 17 << 17 << 0 << 1;
        QTest::newRow("three days past") << QDate(2026, 2, 17) << 14 << 14 << -3 << 0;
        QTest::newRow("six days ahead") << QDate(2026, 2, 17) << 23 << 23 << 6 << 0;
    }
    void meterReadingDueClampsTheSettlementDay()
    {
        QFETCH(QDate, today);
        QFETCH(int, jfdate);
        QFETCH(int, shownDay);
        QFETCH(int, days);
        QFETCH(int, counted);
        setToday(today.year(), today.month(), today.day());
        // Paid up to the first of this month, so the room's reading is due this month.
        room(101, QDate(today.year(), today.month(), 1).toString(Qt::ISODate));
        tenancy(1, 101, {{"jfdate", jfdate}});
        QCOMPARE(CountMeterReadingDue(), counted);
        QCOMPARE(wcbRows({"jfdate", "ts"}),
            (QMap<int, QStringList> {{101, {QString::number(shownDay), QString::number(days)}}}));
    }

    // A settlement day that can't be used leaves ts empty for that room only; the other rooms are
    // still worked out.
    void anUnusableSettlementDayLeavesTheOtherRows()
    {
        setToday(2026, 2, 17);
        for (int id = 301; id <= 304; ++id)
            room(id, QStringLiteral("2026-02-01"));
        // a server's whole-number column holds no text
        tenancy(1, 301, {{"jfdate", testserver::wanted() ? QVariant(-5) : QVariant(QStringLiteral("x"))}});
        // A negative day is unusable just like text or a missing value.
        tenancy(2, 302, {{"jfdate", -2}});
        tenancy(3, 303, {{"jfdate", 19}});
        tenancy(4, 304, {{"jfdate", QVariant()}});
        // Only 303 counts: 19 - 17 = 2.
        QCOMPARE(CountMeterReadingDue(), 1);
        QCOMPARE(wcbRows({"ts"}), (QMap<int, QStringList> {{301, {""}}, {302, {""}}, {303, {"2"}}, {304, {""}}}));

        // Rebuilding lists all four rooms as due; the rows with an unusable day keep an empty ts,
        // and 303 keeps 2.
        RebuildReadingReminder();
        platform::Dataset due;
        OpenReadingsDue(due);
        QCOMPARE(due.RecordCount(), 4);
        QCOMPARE(wcbRows({"ts"}).value(303), QStringList {"2"});
    }

    // The step back depends on the pay type: monthly and daily go back 1 month, bimonthly 2,
    // quarterly 3, half-yearly 6 and yearly 12, crossing year ends. For example, quarterly 202604
    // gives 202601. everyMonth brings the step down to 1, and a value that is not a valid yyyymm
    // gives an empty string.
    void previousReadingMonth_data()
    {
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("payType");
        QTest::addColumn<bool>("everyMonth");
        QTest::addColumn<QString>("expected");
        QTest::newRow("monthly across the year") << "202601"
                                                 << "月交租" << false << "202512";
        QTest::newRow("monthly") << "202610"
                                 << "月交租" << false << "202609";
        QTest::newRow("by day") << "202601"
                                << "按天交租" << false << "202512";
        QTest::newRow("bimonthly Jan") << "202601"
                                       << "双月交租" << false << "202511";
        QTest::newRow("bimonthly Feb") << "202602"
                                       << "双月交租" << false << "202512";
        QTest::newRow("bimonthly Dec") << "202612"
                                       << "双月交租" << false << "202610";
        QTest::newRow("quarterly Mar") << "202603"
                                       << "季度交租" << false << "202512";
        QTest::newRow("quarterly Apr") << "202604"
                                       << "季度交租" << false << "202601";
        QTest::newRow("quarterly Mar, read monthly") << "202603"
                                                     << "季度交租" << true << "202602";
        QTest::newRow("half-yearly May") << "202605"
                                         << "半年交租" << false << "202511";
        QTest::newRow("half-yearly Jul") << "202607"
                                         << "半年交租" << false << "202601";
        QTest::newRow("yearly") << "202603"
                                << "年交租" << false << "202503";
        QTest::newRow("yearly, read monthly") << "202601"
                                              << "年交租" << true << "202512";
        QTest::newRow("not a month") << "2026"
                                     << "月交租" << false << "";
        QTest::newRow("month 13") << "202613"
                                  << "月交租" << false << "";
    }
    void previousReadingMonth()
    {
        QFETCH(QString, month);
        QFETCH(QString, payType);
        QFETCH(bool, everyMonth);
        QFETCH(QString, expected);
        // The three-argument form takes the flag directly; the two-argument form below must read
        // it from appState().ReadEveryMonth.
        QCOMPARE(PreviousReadingMonth(month, payType, everyMonth), expected);
        appState().ReadEveryMonth = everyMonth;
        QCOMPARE(PreviousReadingMonth(month, payType), expected);
    }

    // The expected readings for room 201 are from 202512 when read by payment period (quarterly,
    // one back from 202603) and from 202602 when read every month.
    void readingReminder_data()
    {
        QTest::addColumn<bool>("everyMonth");
        QTest::addColumn<QStringList>("quarterly");
        QTest::newRow("by payment period") << false << QStringList {"150", "151", "152", "153", "15", "16", "17", "18"};
        QTest::newRow("every month") << true << QStringList {"200", "201", "202", "203", "20", "21", "22", "23"};
    }
    void readingReminder()
    {
        QFETCH(bool, everyMonth);
        QFETCH(QStringList, quarterly);
        appState().ReadEveryMonth = everyMonth;
        // On 1 March, ts for a room is its clamped March settlement day minus 1.
        setToday(2026, 3, 1);
        room(201, QStringLiteral("2026-03-10"));
        tenancy(1, 201, {{"jfdate", 5}, {"jzlx", QStringLiteral("季度交租")}, {"rs", 1}});
        // The meter columns rs, ls, df and mq get base to base + 3, and the usage columns get
        // usage to usage + 3, so each bill's values can be told apart.
        auto readings = [](int base, int usage) {
            return QVariantMap {{"rs", base}, {"ls", base + 1}, {"df", base + 2}, {"mq", base + 3}, {"rsyl", usage},
                {"lsyl", usage + 1}, {"ydl", usage + 2}, {"mqyl", usage + 3}};
        };
        bill(11, 201, 202512, readings(100, 10));
        // Both bills are for 202512, and the expected values 150.., 15.. show the one with the
        // higher id is used.
        bill(12, 201, 202512, readings(150, 15)); // the later row of that month counts
        bill(13, 201, 202602, readings(200, 20));
        room(202, QStringLiteral("2026-03-20"));
        // With no earlier bill, the readings come from the tenancy's own meter columns and the
        // usages are 0. jfdate 0 becomes March's 31, so ts is 30.
        tenancy(2, 202, {{"jfdate", 0}, {"rs", 5}, {"ls", 6}, {"df", 7}, {"mq", 8}}); // no earlier bill
        room(203, QStringLiteral("2026-04-05"));
        tenancy(3, 203); // paid into next month: no reading needed this month
        room(204, QStringLiteral("2026-03-02"));
        tenancy(4, 204);
        // A bill for this month with lxr filled in marks the room as read, keeping it out of wcb.
        bill(14, 204, 202603, {{"lxr", QStringLiteral("李四")}}); // read already

        RebuildReadingReminder();
        const QStringList meters {"rs", "ls", "df", "mq", "rsyl", "lsyl", "ydl", "mqyl"};
        const QMap<int, QStringList> rows = wcbRows(meters);
        // 203 is paid into April and 204 is read, so only 201 and 202 are due.
        QCOMPARE(rows.keys(), (QList<int> {201, 202}));
        auto asNumbers = [](const QStringList &values) {
            QStringList out;
            for (const QString &v : values)
                out << QString::number(v.toDouble());
            return out;
        };
        QCOMPARE(asNumbers(rows.value(201)), quarterly);
        QCOMPARE(asNumbers(rows.value(202)), (QStringList {"5", "6", "7", "8", "0", "0", "0", "0"}));

        platform::Dataset due, notDue, read;
        OpenReadingsDue(due);
        OpenNoReadingNeeded(notDue);
        OpenReadThisMonth(read);
        QCOMPARE(column(due, "fw_code"), (QStringList {"A#201", "A#202"}));
        // 201 has jfdate 5, so ts is 5 - 1 = 4; 202 gives 31 - 1 = 30.
        QCOMPARE(column(due, "ts"), (QStringList {"4", "30"}));
        QCOMPARE(column(due, "jfdate"), (QStringList {"5", "31"}));
        QCOMPARE(column(due, "zkhname"), (QStringList {"张三", "张三"}));
        QCOMPARE(column(notDue, "fw_code"), QStringList {"A#203"});
        QCOMPARE(column(read, "lxr"), QStringList {"李四"});
    }

    // Covers a lunar new year's day, the day before it and the first day of a leap month.
    void lunarDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("new year 2026") << QDate(2026, 2, 17) << QStringLiteral("丙午(马)年 正月初一");
        QTest::newRow("eve of 2026") << QDate(2026, 2, 16) << QStringLiteral("乙巳(蛇)年 腊月廿九");
        QTest::newRow("leap month") << QDate(2025, 7, 25) << QStringLiteral("乙巳(蛇)年 闰六月初一");
        QTest::newRow("new year 2024") << QDate(2024, 2, 10) << QStringLiteral("甲辰(龙)年 正月初一");
    }
    void lunarDate()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(LunarDateText(date), text);
    }

    void windowBuildsEveryTabWithItsButtons()
    {
        countersFixture();
        // The meter names become grid captions such as those of rs and mqyl, and FeeCaptions[0]
        // becomes the caption of expand13 in the vacant-room grid.
        appState().MeterNames
            = {QStringLiteral("热水"), QStringLiteral("冷水"), QStringLiteral("电"), QStringLiteral("煤气")};
        appState().FeeCaptions[0] = QStringLiteral("卫生费");
        TfrmMain_tp page;
        // Building the window makes it the one frmMain_tp() returns.
        QCOMPARE(frmMain_tp(), &page);

        auto *tabs = page.findChild<QTabWidget *>(QStringLiteral("RzPageControl1"));
        QVERIFY(tabs);
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        QCOMPARE(titles,
            (QStringList {
                "业务流程", "办公管理", "空房查看", "报警提醒", "当月入住", "抄表提醒", "租金变化", "租金递增"}));
        // The rent-change tab exists but is hidden; it is loaded only through LoadPage further
        // down.
        QVERIFY(!tabs->isTabVisible(TfrmMain_tp::RentChangePage));

        const QStringList captions {"每月抄表", "订房登记", "租户交钱", "供应商", "信息综合查询", "软件安装目录定位",
            "其他收入", "房屋信息", "盈利分析图解", "其他支出", "客户事件", "数据清零", "短信群发收费通知", "批量抄表",
            "补入住费用", "补收租费用", "客户资料", "安全隐患检查", "装修押金收入", "委托人信息登记表", "客户异动登记",
            "公告管理", "工作请示", "工作周报录入", "工作周报查看", "领导任务下达", "工作联系单", "服务公司登记",
            "员工查看任务", "工作审批", "房屋信息强行变更", "房屋信息顺序调整"};
        // Buttons are named RzBitBtn1 upward, in the order of the captions.
        for (int i = 0; i < captions.size(); ++i) {
            auto *b = page.findChild<QPushButton *>(QStringLiteral("RzBitBtn%1").arg(i + 1));
            QVERIFY2(b, qPrintable(QString::number(i + 1)));
            QCOMPARE(b->text(), captions.at(i));
        }
        for (const char *name : {"RxClock1", "DateTimePicker1", "Label9", "Label10", "Label1", "Label12", "Label4"})
            QVERIFY2(page.findChild<QLabel *>(QString::fromLatin1(name)), name);
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("Animate2")));

        // Showing the window opens the first tab and fills the clock and date labels from the
        // fixed clock.
        page.show();
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(page.findChild<QLabel *>(QStringLiteral("RxClock1"))->text(), QStringLiteral("09:00:00"));
        QVERIFY(page.findChild<QLabel *>(QStringLiteral("DateTimePicker1"))
                    ->text()
                    .contains(QStringLiteral("2026年2月17日 星期二\n农历 丙午(马)年 正月初一")));

        // the login's refresh writes the counters
        RefreshHomeCounters();
        // Once the window exists, the refresh writes each count into its label, in the order
        // Arrears, ContractsDue, ReadingsDue, VacantRooms, RentIncreases.
        QStringList counters;
        for (const char *name : {"Label9", "Label10", "Label1", "Label12", "Label4"})
            counters << page.findChild<QLabel *>(QString::fromLatin1(name))->text();
        QCOMPARE(counters,
            (QStringList {
                "今天欠费房数：3", "今天到期报警：4", "五天内抄表提醒：2", "空房数：5", "一月内租金递增：1"}));

        // counter labels open their lists
        auto click = [&](const char *label) {
            // Going back to the first tab first means any tab change seen afterwards comes from
            // the click.
            tabs->setCurrentIndex(TfrmMain_tp::FlowPage);
            QTest::mouseClick(page.findChild<QLabel *>(QString::fromLatin1(label)), Qt::LeftButton);
        };
        // only a left click counts
        QTest::mouseClick(page.findChild<QLabel *>(QStringLiteral("Label12")), Qt::RightButton);
        // The right click left the tab unchanged.
        QCOMPARE(tabs->currentIndex(), int(TfrmMain_tp::FlowPage));
        click("Label12");
        QCOMPARE(tabs->currentIndex(), int(TfrmMain_tp::VacantPage));
        auto *kf = page.findChild<platform::DataGrid *>(QStringLiteral("cxGridKf"));
        QCOMPARE(kf->dataset()->RecordCount(), 5);
        QCOMPARE(kf->footerText(QStringLiteral("expand30")), QStringLiteral("空房数：5"));
        QCOMPARE(kf->column(QStringLiteral("expand13"))->caption, QStringLiteral("卫生费"));

        click("Label9");
        QCOMPARE(tabs->currentIndex(), int(TfrmMain_tp::AlarmPage));
        auto *arrears = page.findChild<platform::DataGrid *>(QStringLiteral("cxGridQzbj"));
        auto *contracts = page.findChild<platform::DataGrid *>(QStringLiteral("cxGridDq"));
        QCOMPARE(arrears->dataset()->RecordCount(), 3);
        QCOMPARE(contracts->dataset()->RecordCount(), 4);
        // soonest first: the contract ended last year leads, with the room code and tenant looked up
        QCOMPARE(contracts->model()->cellText(0, 1), QStringLiteral("A#103"));
        QCOMPARE(contracts->model()->cellText(0, 2), QStringLiteral("张三"));
        QVERIFY(contracts->model()->rowStyle(0)); // ended: highlighted
        QVERIFY(!contracts->model()->rowStyle(3)); // two months ahead: not

        click("Label1");
        QCOMPARE(tabs->currentIndex(), int(TfrmMain_tp::ReadingPage));
        auto *reading = page.findChild<platform::DataGrid *>(QStringLiteral("cxGridWcb"));
        platform::Dataset &wcb = *reading->dataset();
        // Sorted by ts ascending: 102 at -7, 101 at 3, 103 at 5, 111 at 11.
        QCOMPARE(column(wcb, "fw_code"), (QStringList {"A#102", "A#101", "A#103", "A#111"}));
        QCOMPARE(reading->footerText(QStringLiteral("glc")), QStringLiteral("抄表数：4"));
        // days to settlement at most 5 (past ones too) are highlighted; only 0 to 5 are counted
        QList<bool> highlighted;
        for (int row = 0; row < wcb.RecordCount(); ++row)
            highlighted << (reading->model()->rowStyle(row) != nullptr);
        // Rows are highlighted for ts up to 5, including -7, but only 0 to 5 were counted; 111 at
        // 11 is plain.
        QCOMPARE(highlighted, (QList<bool> {true, true, true, false}));
        QCOMPARE(reading->column(QStringLiteral("rs"))->caption, QStringLiteral("上月热水刻度"));
        QCOMPARE(reading->column(QStringLiteral("mqyl"))->caption, QStringLiteral("煤气用量"));
        QVERIFY(page.findChild<QWidget *>(QStringLiteral("Animate2"))->isHidden());
        auto *read = page.findChild<platform::DataGrid *>(QStringLiteral("cxGridYcb"));
        // 104's bill for this month with lxr puts it in the read-this-month grid.
        QCOMPARE(column(*read->dataset(), "fw_code"), QStringList {"A#104"});

        click("Label4");
        QCOMPARE(tabs->currentIndex(), int(TfrmMain_tp::RentIncreasePage));
        QCOMPARE(column(*page.findChild<platform::DataGrid *>(QStringLiteral("cxGridZjbj"))->dataset(), "fw_code"),
            QStringList {"A#105"});

        // this month's check-ins, with the count and the sums of deposit, check-in rent and receipts
        tenancy(20, 120, {{"startdate", "2026-02-03"}, {"sbyj", 500}, {"yjfy", 1000}, {"hj", 1500}});
        // Neither 120 nor 121 has a baseinfo row; the tenancy's own fw_code is what the check-in
        // list shows.
        tenancy(21, 121, {{"startdate", "2026-02-28"}, {"sbyj", 300.5}, {"yjfy", 800}, {"hj", 1100.5}});
        tenancy(22, 122, {{"startdate", "2026-01-31"}});
        tenancy(23, 123, {{"startdate", "2026-02-10"}, {"istrue", 0}});
        // Only active tenancies starting in February are listed, so 122 (31 January) and 123
        // (istrue 0) are left out. The sums are 500 + 300.5 = 800.50, 1000 + 800 = 1800.00 and
        // 1500 + 1100.5 = 2600.50, shown with two decimals.
        tabs->setCurrentIndex(TfrmMain_tp::CheckInPage);
        auto *checkIns = page.findChild<platform::DataGrid *>(QStringLiteral("cxGridDyRz"));
        QCOMPARE(column(*checkIns->dataset(), "fw_code"), (QStringList {"A#120", "A#121"}));
        QCOMPARE(QStringList({checkIns->footerText(QStringLiteral("glc")), checkIns->footerText(QStringLiteral("sbyj")),
                     checkIns->footerText(QStringLiteral("yjfy")), checkIns->footerText(QStringLiteral("hj"))}),
            (QStringList {"入住数：2", "800.50", "1800.00", "2600.50"}));

        // the hidden rent-change list: rents that differ from the room's reference rent, with the difference
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set ckzj = 900 where id in (101, 102)")));
        // Room 102's rent is brought to its reference rent, so only 101 differs, by 1000 - 900 =
        // 100 in zjc.
        QVERIFY(testsql::exec(QStringLiteral("update client_into set fwzj = 900 where id = 2")));
        // LoadPage fills a tab's lists without making the tab current, which is how the hidden tab
        // is reached.
        page.LoadPage(TfrmMain_tp::RentChangePage);
        platform::Dataset &changes = *page.findChild<platform::DataGrid *>(QStringLiteral("cxGridZjdz"))->dataset();
        QCOMPARE(column(changes, "fw_code"), QStringList {"A#101"});
        QCOMPARE(column(changes, "zjc"), QStringList {"100"});
    }

    // Rooms and tenancies without an office: every footer still counts the rows of its list.
    void footersCountRowsWithoutAnOffice()
    {
        // The same data as the counters, plus one February check-in, so the expected row counts
        // match the earlier test.
        countersFixture();
        tenancy(20, 120, {{"startdate", "2026-02-03"}});
        // A null office is written on some rows of every source table the lists read.
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set expand30 = null where id in (106, 108)")));
        QVERIFY(testsql::exec(QStringLiteral("update client_into set glc = null where id in (1, 3, 20)")));
        QVERIFY(testsql::exec(QStringLiteral("update cb set glc = null")));
        // This gives the rent-change list exactly one row.
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set ckzj = 900 where id = 101")));

        TfrmMain_tp page;
        const struct
        {
            TfrmMain_tp::Page Page;
            const char *Grid;
            const char *Field;
            QString Footer;
            int Rows;
        } lists[] = {
            {TfrmMain_tp::VacantPage, "cxGridKf", "expand30", "空房数：", 5},
            {TfrmMain_tp::AlarmPage, "cxGridQzbj", "glc", "欠费数：", 3},
            {TfrmMain_tp::AlarmPage, "cxGridDq", "glc", "房间数：", 4},
            {TfrmMain_tp::CheckInPage, "cxGridDyRz", "glc", "入住数：", 1},
            {TfrmMain_tp::ReadingPage, "cxGridWcb", "glc", "抄表数：", 4},
            {TfrmMain_tp::ReadingPage, "cxGridYcb", "glc", "房间数：", 1},
            {TfrmMain_tp::RentChangePage, "cxGridZjdz", "glc", "房间数：", 1},
        };
        // Each footer is its caption followed by the grid's row count, checked against the
        // expected count.
        for (const auto &list : lists) {
            page.LoadPage(list.Page);
            auto *grid = page.findChild<platform::DataGrid *>(QString::fromLatin1(list.Grid));
            QCOMPARE(grid->dataset()->RecordCount(), list.Rows);
            QCOMPARE(grid->footerText(QString::fromLatin1(list.Field)), list.Footer + QString::number(list.Rows));
        }
        // The not-due reading grid is only checked for a footer matching its own row count.
        auto *notDue = page.findChild<platform::DataGrid *>(QStringLiteral("cxGridWcb1"));
        QCOMPARE(notDue->footerText(QStringLiteral("glc")),
            QStringLiteral("房间数：") + QString::number(notDue->dataset()->RecordCount()));
    }

    void aFailingListOrExportIsReportedAndThePageGoesOn()
    {
        setToday(2026, 2, 17);
        TfrmMain_tp page;
        auto *tabs = page.findChild<QTabWidget *>(QStringLiteral("RzPageControl1"));
        // With cb gone, every list that reads it fails.
        QVERIFY(testsql::exec(QStringLiteral("drop table cb")));
        tabs->setCurrentIndex(TfrmMain_tp::AlarmPage);
        // The tab change still happens, and exactly one error is recorded, naming the failing
        // query.
        QCOMPARE(tabs->currentIndex(), int(TfrmMain_tp::AlarmPage));
        const QStringList errors = m_fx->env().messages().texts(QStringLiteral("error"));
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(QStringLiteral("from cb")), qPrintable(errors.first()));
        // the other lists still load
        tabs->setCurrentIndex(TfrmMain_tp::VacantPage);
        // The vacant-room list loads without a new error.
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("error")).size(), 1);

        // ExportGrid is replaced so that the export action fails, and the thrown FileError's text
        // must come back as the latest error.
        page.ExportGrid = [](platform::DataGrid &) { throw platform::FileError(QStringLiteral("无法写入")); };
        page.findChild<QAction *>(QStringLiteral("Excel1"))->trigger();
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("error")).last(), QStringLiteral("无法写入"));
    }

    void buttonsRunActionsAndDirectWindows()
    {
        TfrmMain_tp page;
        QList<QAction *> actions;
        int triggered = 0;
        // Each name gets a new action parented to the page that counts its triggers. act_sf_cb
        // gets its own text so the button's caption can be seen to follow it; act_dx finds
        // nothing.
        auto find = [&](const QString &name) -> QAction * {
            if (name == QStringLiteral("act_dx"))
                return nullptr; // an action the main window lacks
            auto *action = new QAction(name == QStringLiteral("act_sf_cb") ? QStringLiteral("抄表") : name, &page);
            connect(action, &QAction::triggered, &page, [&triggered] { ++triggered; });
            actions << action;
            return action;
        };
        page.BindToActions(find);
        page.BindToActions(find); // binding again does not run an action twice
        auto *reading = page.findChild<QPushButton *>(QStringLiteral("RzBitBtn1"));
        // A bound button takes its action's text, and an unbound one such as 13 keeps its caption.
        QCOMPARE(reading->text(), QStringLiteral("抄表"));
        QCOMPARE(
            page.findChild<QPushButton *>(QStringLiteral("RzBitBtn30"))->text(), QStringLiteral("act_base_gzqksp"));
        QCOMPARE(
            page.findChild<QPushButton *>(QStringLiteral("RzBitBtn13"))->text(), QStringLiteral("短信群发收费通知"));
        reading->click();
        // One click runs the action once, although the page was bound twice.
        QCOMPARE(triggered, 1);

        QStringList opened;
        // Button 32 stays disabled until a window is set for it.
        QVERIFY(!page.findChild<QPushButton *>(QStringLiteral("RzBitBtn32"))->isEnabled()); // no window yet
        // Each class name is given a callback that records it when its button opens the window.
        for (const QString cls : {"TfrmSjql", "TfrmYskbg", "TfrmFwsx"})
            page.SetDirectWindow(cls, [&opened, cls] { opened << cls; });
        // With rights loaded and isby25 false, button 31 shows the no-rights box and opens
        // nothing.
        appState().RightsLoaded = true;
        appState().OperatorRights.insert(QStringLiteral("isby25"), false);
        appState().OperatorRights.insert(QStringLiteral("is_field1"), false);
        page.findChild<QPushButton *>(QStringLiteral("RzBitBtn31"))->click();
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")), QStringList {"您没有使用该功能的权限!"});
        page.findChild<QPushButton *>(QStringLiteral("RzBitBtn12"))->click();
        page.findChild<QPushButton *>(QStringLiteral("RzBitBtn32"))->click();
        appState().OperatorRights.insert(QStringLiteral("isby25"), true);
        page.findChild<QPushButton *>(QStringLiteral("RzBitBtn31"))->click();
        // The order shows button 12 opens TfrmSjql, 32 opens TfrmFwsx and 31, once isby25 is true,
        // opens TfrmYskbg.
        QCOMPARE(opened, (QStringList {"TfrmSjql", "TfrmFwsx", "TfrmYskbg"}));

        // With these rights, ApplyRights disables button 1 and leaves 31 and 6 enabled.
        page.ApplyRights();
        QVERIFY(!reading->isEnabled());
        QVERIFY(page.findChild<QPushButton *>(QStringLiteral("RzBitBtn31"))->isEnabled());
        QVERIFY(page.findChild<QPushButton *>(QStringLiteral("RzBitBtn6"))->isEnabled());

        // Button 6 opens the application path as a local-file URL, which the fixture records under
        // "url".
        page.findChild<QPushButton *>(QStringLiteral("RzBitBtn6"))->click();
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("url")),
            QStringList {QUrl::fromLocalFile(appState().AppPath).toString()});

        QList<platform::DataGrid *> exported;
        page.ExportGrid = [&exported](platform::DataGrid &grid) { exported << &grid; };
        // menuAdd, menuDel and Excel1 export the arrears, contracts-due and reading grids, in that
        // order.
        for (const char *name : {"menuAdd", "menuDel", "Excel1"})
            page.findChild<QAction *>(QString::fromLatin1(name))->trigger();
        QCOMPARE(exported,
            (QList<platform::DataGrid *> {page.findChild<platform::DataGrid *>("cxGridQzbj"),
                page.findChild<platform::DataGrid *>("cxGridDq"), page.findChild<platform::DataGrid *>("cxGridWcb")}));
    }
};

// QTEST_MAIN builds the application and runs the slots. The moc include is needed because this
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(HomePageTest)
#include "test_home_page.moc"
