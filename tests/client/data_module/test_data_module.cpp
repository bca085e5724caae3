#include "ClientFixture.h"
#include "SqlTestHelpers.h"

#include "client/core/AppState.h"
#include "client/core/DataFolder.h"
#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "platform/base/Error.h"
#include "platform/data/Connection.h"
#include "platform/ini/IniFile.h"

#include <QGroupBox>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <QtTest>

class DataModuleTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;

    void connect() { QVERIFY(m_fx->dm().ConnectDatabase(QStringLiteral("本机"))); }

private Q_SLOTS:
    void init() { m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().notConnected()); }
    void cleanup() { m_fx.reset(); }

    void readsTheIniFilesAtCreation()
    {
        m_fx->destroyDm();
        const QString fields = m_fx->env().dataFolder() + QStringLiteral("fields.ini");
        platform::ini::writeString(fields, QStringLiteral("Ffield"), QStringLiteral("rs"), QStringLiteral("热水"));
        platform::ini::writeString(fields, QStringLiteral("Ffield"), QStringLiteral("ls"), QStringLiteral("冷水"));
        platform::ini::writeString(m_fx->env().dataFolder() + QStringLiteral("login.ini"), QStringLiteral("login1"),
            QStringLiteral("comp"), QStringLiteral("供应商"));
        m_fx->createDm();
        const AppState &app = appState();
        QCOMPARE(app.AppPath, m_fx->env().dataFolder());
        QCOMPARE(app.MeterNames, (std::array<QString, 4>{QStringLiteral("热水"), QStringLiteral("冷水"), {}, {}}));
        QCOMPARE(app.FeeCaptions[0], QString());
        QCOMPARE(app.SupplierCompany, QStringLiteral("供应商"));
        QCOMPARE(app.ServerAddress, QString());
        QCOMPARE(m_fx->dm().RowStyles[1].Background, QColor(0xC0, 0xDC, 0xC0));
        QCOMPARE(m_fx->dm().RowStyles[1].Text, QColor(0x80, 0, 0));
    }

    void connectsOpensStartupQueriesAndLoadsSettings()
    {
        // login.ini missing: connecting creates it with an empty ip
        connect();
        QCOMPARE(
            platform::ini::readKeys(m_fx->env().dataFolder() + QStringLiteral("login.ini"), QStringLiteral("login1")),
            QStringList { QStringLiteral("ip") });
        QStringList open;
        for (platform::Dataset *ds : m_fx->dm().Queries())
            if (ds->Active())
                open << ds->objectName();
        QCOMPARE(open, (QStringList{"cdsOpr", "cdsClient", "cdsHx", "cdsAdd", "cdsWxtype", "cdsWhtype", "cdsCs",
                                    "cdsSq_gg", "cdsQtsr_type", "cdszh_type"}));
        QVERIFY(m_fx->dm().cdsOpr->RecordCount() >= 1);
        QCOMPARE(appState().RentLateRate, QStringLiteral("0"));
        // the current tenancies
        QCOMPARE(m_fx->dm().cdsClient_into->Sql(), QStringLiteral("select * from client_into where istrue=1"));
    }

    void settingsWithNullsAnEmptyRowOrAMissingColumn()
    {
        // never loaded: the documented defaults
        QCOMPARE(appState().OtherLateRate, QStringLiteral("0"));
        QCOMPARE(appState().RoundMoney, false);

        connect();
        QVERIFY(testsql::exec(
            QStringLiteral("update cs set comp = '某物业', znl = NULL, fday = '', khbh = 0.5, mrjz = NULL, "
                           "ismoney = 1, iscb = 1, rs1 = 1, db11 = 1, rs3 = 30")));
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
        const AppState &app = appState();
        QCOMPARE(app.CompanyName, QStringLiteral("某物业"));
        QCOMPARE(app.RentLateRate, QStringLiteral("0"));
        QCOMPARE(app.RentGraceDays, QStringLiteral("0"));
        QCOMPARE(app.OtherLateRate, QStringLiteral("0.5"));
        QCOMPARE(app.DefaultSettlementDay, QString());
        QCOMPARE(app.RoundMoney, true);
        QCOMPARE(app.ReadEveryMonth, true);
        QCOMPARE(app.WaterSummaryMeters, (std::array<bool, 4>{true, false, false, false}));
        QCOMPARE(app.PowerSummaryMeters, (std::array<bool, 4>{false, false, true, false}));
        QCOMPARE(app.AnomalyThresholds[0], QStringLiteral("30"));

        QVERIFY(testsql::exec(QStringLiteral("delete from cs")));
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
        QCOMPARE(app.CompanyName, QString());
        QCOMPARE(app.RentLateRate, QStringLiteral("0"));
        QCOMPARE(app.RoundMoney, false);

        QVERIFY(testsql::exec(QStringLiteral("alter table cs drop column currdate")));
        QVERIFY(!m_fx->dm().ConnectDatabase(QString()));
    }

    void aFailingStartupQueryStopsTheRest()
    {
        connect();
        QVERIFY(testsql::exec(QStringLiteral("alter table baseinfo rename to baseinfo_gone")));
        QVERIFY(testsql::exec(QStringLiteral("create table baseinfo (id integer)"))); // no flag column: cdsOpr fails
        m_fx->env().messages().clear();
        QVERIFY(m_fx->dm().ConnectDatabase(QString()));
        QCOMPARE(
            m_fx->env().messages().texts(QStringLiteral("box")), QStringList { QStringLiteral("cdsOprData Error!") });
        QVERIFY(!m_fx->dm().cdsCs->Active());
    }

    void aMissingDatabaseFailsAndIsNotCreated()
    {
        QFile::remove(m_fx->env().dataFolder() + QStringLiteral("fw.db"));
        QVERIFY(!m_fx->dm().ConnectDatabase(QString()));
        QVERIFY(!QFile::exists(m_fx->env().dataFolder() + QStringLiteral("fw.db")));
    }

    void aNewDataFolderStartsFromTheResources()
    {
        const QString folder = m_fx->env().dataFolder() + QStringLiteral("new/");
        core::PrepareDataFolder(folder);
        QVERIFY(QFile::exists(folder + QStringLiteral("fw.db")));
        QVERIFY(QFile::exists(folder + QStringLiteral("fields.ini")));
        QCOMPARE(QFileInfo(folder).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        // an existing folder without a database stays without one
        QFile::remove(folder + QStringLiteral("fw.db"));
        core::PrepareDataFolder(folder);
        QVERIFY(!QFile::exists(folder + QStringLiteral("fw.db")));
    }

    void nextIdNeverRepeatsAndRecordsEveryIssue()
    {
        connect();
        const qint64 first = NextId(QStringLiteral("baseinfo"));
        QVERIFY(first > 12);
        QCOMPARE(NextId(QStringLiteral("  baseinfo ")), first + 1);
        QCOMPARE(NextId(QStringLiteral("cb")), 1);
        QCOMPARE(
            testsql::scalar(QStringLiteral("select count(*) from maxvalue where tablename = 'cb' and id = 1")).toInt(),
            1);
    }

    void nextIdFromTwoConnectionsAtOnce()
    {
        connect();
        const QString path = TDM::DatabasePath();
        QList<qint64> ids[2];
        auto worker = [&](int n) {
            const QString name = QStringLiteral("worker%1").arg(n);
            {
                QSqlDatabase db = platform::data::openDatabase(path, name);
                for (int i = 0; i < 100; ++i)
                    ids[n] << NextIdOn(db, QStringLiteral("tf"));
            }
            platform::data::closeDatabase(name);
        };
        std::unique_ptr<QThread> a(QThread::create(worker, 0));
        std::unique_ptr<QThread> b(QThread::create(worker, 1));
        a->start();
        b->start();
        a->wait();
        b->wait();
        QSet<qint64> all;
        for (const auto &list : ids)
            for (qint64 id : list)
                all.insert(id);
        QCOMPARE(all.size(), 200);
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from maxvalue where tablename = 'tf'")).toInt(), 200);
    }

    void nextIdFailsRatherThanHandOutAnUnrecordedId()
    {
        connect();
        QVERIFY(testsql::exec(QStringLiteral("drop table maxvalue")));
        QVERIFY_THROWS_EXCEPTION(platform::SqlError, NextId(QStringLiteral("baseinfo")));
    }

    void codeChecks()
    {
        connect();
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name, expand4) values "
                                             "(101, 4, 'A#101', 'r1', ''), (102, 4, 'A#102', 'r2', ''), "
                                             "(201, 16, 'Addr 1', 'b1', 'A'), (202, 16, 'Addr 2', 'b2', 'B'), "
                                             "(301, 13, 'T1', 'type', ''), (103, 4, 'A#103', 'r3', '')")));
        QVERIFY(testsql::exec(QStringLiteral("update baseinfo set expand8 = '301' where id = 103")));
        QVERIFY(!IsCodeFree(4, QStringLiteral("a#101")));
        QVERIFY(IsCodeFree(4, QStringLiteral("A#999")));
        QVERIFY(IsCodeFree(2, QStringLiteral("A#101"))); // another kind
        QVERIFY(IsCodeFreeExcept(4, QStringLiteral("A#101"), QStringLiteral("A#101")));
        QVERIFY(!IsCodeFreeExcept(4, QStringLiteral("A#102"), QStringLiteral("A#101")));
        // buildings by their number, not by their code
        QVERIFY(!IsCodeFree(16, QStringLiteral("b")));
        QVERIFY(IsCodeFree(16, QStringLiteral("Addr 1")));
        QVERIFY(!IsCodeFreeExcept(16, QStringLiteral("B"), QStringLiteral("A")));
        QVERIFY(IsCodeFreeExcept(16, QStringLiteral("C"), QStringLiteral("A")));
        // a quote in a code is just a character
        QVERIFY(IsCodeFree(4, QStringLiteral("x' or '1'='1")));
        QVERIFY(!IsUnreferenced(13, QStringLiteral("301")));
        QVERIFY(IsUnreferenced(13, QStringLiteral("302")));
        QVERIFY(IsUnreferenced(15, QStringLiteral("301")));
        QVERIFY(IsRoomVacant(QStringLiteral("101")));
        QVERIFY(!IsRoomVacant(QStringLiteral("999")));
    }

    void checksAndTheirMessages()
    {
        connect();
        m_fx->env().messages().clear();
        QVERIFY(!CheckAllNotEmpty({QStringLiteral("a"), QStringLiteral(" "), QString()},
                                  {QStringLiteral("房号"), QStringLiteral("名称"), QStringLiteral("面积")}));
        QVERIFY(IsNumber(QString()));
        QVERIFY(IsNumber(QStringLiteral("12.5")));
        QVERIFY(!IsNumber(QStringLiteral("12a")));
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("box")),
            (QStringList { QStringLiteral("名称不能为空!"), QStringLiteral("输入不正确,请输入数值型!") }));

        QString result = QStringLiteral("unchanged");
        PadDatePart(1, QStringLiteral("7"), false, result);
        QCOMPARE(result, QStringLiteral("07"));
        PadDatePart(0, QStringLiteral("2008"), false, result);
        QCOMPARE(result, QStringLiteral("2008"));
        PadDatePart(0, QStringLiteral("08"), false, result);
        QCOMPARE(result, QStringLiteral("2008"));
        PadDatePart(1, QStringLiteral("08-3-5"), true, result);
        QCOMPARE(result, QStringLiteral("20080305"));
        PadDatePart(5, QStringLiteral("1"), false, result);
        QCOMPARE(result, QStringLiteral("20080305"));
    }

    void postStampsAndDeleteAsks()
    {
        connect();
        platform::Dataset &q = *m_fx->dm().cdsTemp;
        q.SetSql(QStringLiteral("select * from baseinfo where flag = 13"));
        q.Open();
        q.Append();
        q.FieldByName(QStringLiteral("id")).SetValue(NextId(QStringLiteral("baseinfo")));
        q.FieldByName(QStringLiteral("flag")).SetValue(13);
        q.FieldByName(QStringLiteral("code")).SetValue(QStringLiteral("新类型"));
        PostAndReopen(q);
        QVERIFY(q.Locate(QStringLiteral("code"), QStringLiteral("新类型")));
        QCOMPARE(q.FieldByName(QStringLiteral("clientflag")).AsString(), QStringLiteral("6666666666"));
        const int before = q.RecordCount();

        m_fx->env().messages().queueAnswer(false);
        ConfirmDelete(q, QStringLiteral("房屋类型"));
        QCOMPARE(q.RecordCount(), before);
        m_fx->env().messages().queueAnswer(true);
        ConfirmDelete(q, QStringLiteral("房屋类型"));
        QCOMPARE(q.RecordCount(), before - 1);
        QCOMPARE(m_fx->env().messages().texts(QStringLiteral("ask")).value(0), QStringLiteral("是否要删除该房屋类型"));

        QVERIFY(DeleteWhere(QStringLiteral("baseinfo"), QStringLiteral("where flag = ? and code = ?"),
                            {13, QStringLiteral("nothing")}));
    }

    void toggleEditModeByTag()
    {
        QWidget window;
        auto *box14 = new QGroupBox(&window);
        box14->setProperty("Tag", 14);
        auto *box27 = new QGroupBox(&window);
        box27->setProperty("Tag", 27);
        auto *inner = new QPushButton(box27);
        inner->setProperty("Tag", 27);
        auto *grid27 = new QTableView(&window);
        grid27->setProperty("Tag", 27);
        auto *tool = new QToolButton(&window);
        tool->setProperty("Tag", 27);
        appState().FunctionNo = 27;
        ToggleEditMode(&window, true);
        QVERIFY(box14->isEnabled());
        QVERIFY(!box27->isEnabled());
        QVERIFY(!grid27->isEnabled());
        QVERIFY(tool->isEnabled());
        ToggleEditMode(&window, true);
        QVERIFY(box27->isEnabled() && grid27->isEnabled() && inner->isEnabled());
        ToggleEditMode(&window, false);
        QVERIFY(!box14->isEnabled() && !box27->isEnabled());
    }
};

QTEST_MAIN(DataModuleTest)
#include "test_data_module.moc"
