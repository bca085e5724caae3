#include "ClientFixture.h"
#include "SqlTestHelpers.h"
#include "TestServer.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QtTest>

#include <memory>
#include <vector>

// Several workstations on one database, each a process of its own that connects as the client does.
class RacesTest : public QObject
{
    Q_OBJECT

private:
    static qint64 cents(const QVariant &amount) { return qRound64(amount.toDouble() * 100); }

    std::unique_ptr<ClientFixture> m_fx;

    // Starts the workers one after the other (each connects and says it is ready), then lets them all go at once;
    // their output lines once all have ended successfully.
    QList<QStringList> race(int workers, const QString &mode, int count)
    {
        QStringList modes;
        for (int i = 0; i < workers; ++i)
            modes << mode;
        return race(modes, count);
    }
    // One worker per mode.
    QList<QStringList> race(const QStringList &modes, int count)
    {
        const QString go = m_fx->env().dataFolder() + QStringLiteral("go");
        std::vector<std::unique_ptr<QProcess>> processes;
        for (const QString &mode : modes) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QStringLiteral(RACE_WORKER), {m_fx->dataFolder(), go, mode, QString::number(count)});
            if (!p->waitForStarted() || !p->waitForReadyRead(30000)
                || p->readLine().trimmed() != QByteArrayLiteral("ready")) {
                QTest::qFail("a worker did not get ready", __FILE__, __LINE__);
                return {};
            }
            processes.push_back(std::move(p));
        }
        QFile flag(go);
        if (!flag.open(QIODevice::WriteOnly))
            return {};
        flag.close();
        QList<QStringList> out;
        for (auto &p : processes) {
            if (!p->waitForFinished(240000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0) {
                QTest::qFail("a worker failed", __FILE__, __LINE__);
                return {};
            }
            out << QString::fromUtf8(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        }
        return out;
    }

private Q_SLOTS:
    void init() { m_fx = std::make_unique<ClientFixture>(); }
    void cleanup() { m_fx.reset(); }

    void idsAreNeverIssuedTwice()
    {
        const int workers = 8;
        const int each = 1000;
        const QList<QStringList> out = race(workers, QStringLiteral("ids"), each);
        QCOMPARE(out.size(), workers);
        QSet<qint64> all;
        for (const QStringList &lines : out) {
            QCOMPARE(lines.size(), each);
            for (const QString &line : lines)
                all.insert(line.toLongLong());
        }
        QCOMPARE(all.size(), workers * each);
        QCOMPARE(*std::min_element(all.begin(), all.end()), 1);
        QCOMPARE(*std::max_element(all.begin(), all.end()), workers * each);
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from maxvalue where tablename = 'race'")).toInt(),
            workers * each);
    }

    void aNewCodeIsSavedOnceWhoeverSavesItFirst_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("room code") << "codes"
                                   << "code" << QStringLiteral("房屋信息已经存在,请输入其他房屋信息");
        QTest::newRow("internal code") << "internal"
                                       << "dxze" << QStringLiteral("内部编码已经存在,请输入其他编码!");
    }
    void aNewCodeIsSavedOnceWhoeverSavesItFirst()
    {
        QFETCH(QString, mode);
        QFETCH(QString, column);
        QFETCH(QString, refusal);
        const int codes = 40;
        const QList<QStringList> out = race(2, mode, codes);
        QCOMPARE(out.size(), 2);
        QHash<QString, int> saved;
        int refused = 0;
        for (const QStringList &lines : out) {
            QCOMPARE(lines.size(), codes);
            for (const QString &line : lines) {
                const QStringList parts = line.split(QLatin1Char(' '));
                if (parts.at(0) == QLatin1String("saved")) {
                    ++saved[parts.at(1)];
                } else {
                    ++refused;
                    QCOMPARE(parts.value(2), refusal);
                }
            }
        }
        QCOMPARE(saved.size(), codes);
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
        QCOMPARE(refused, codes);
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from baseinfo where flag = 4")).toInt(), codes);
        QCOMPARE(testsql::scalar(QStringLiteral("select count(distinct %1) from baseinfo where flag = 4").arg(column))
                     .toInt(),
            codes);
    }

    // Workstations moving the same balances at the same moment (a supplementary check-in payment beside an arrears
    // instalment of the same room, two instalments of one tenancy or of one bill): every move lands, to the cent.
    void balancesMovedAtOnceAddUp_data()
    {
        QTest::addColumn<QStringList>("modes");
        const QString checkIn = QStringLiteral("checkin-instalments");
        const QString arrears = QStringLiteral("arrears-instalments");
        QTest::newRow("check-in payment beside arrears") << QStringList {checkIn, arrears};
        QTest::newRow("one tenancy twice") << QStringList {checkIn, checkIn};
        QTest::newRow("one bill twice") << QStringList {arrears, arrears};
    }
    void balancesMovedAtOnceAddUp()
    {
        QFETCH(QStringList, modes);
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, code, yskye) values (9021, 4, 'JQ#101', 1000)")));
        QVERIFY(testsql::exec(QStringLiteral("insert into client_into (id, fw_id, fw_code, yskye, hj, istrue) "
                                             "values (9030, 9021, 'JQ#101', 500.25, 0, 1)")));
        QVERIFY(
            testsql::exec(QStringLiteral("insert into cb (id, fw_id, fw_code, thismonth, ysje, ssje, yskye, isover, "
                                         "istrue) values (9040, 9021, 'JQ#101', 202603, 800, 300, 500.25, 1, 1)")));
        const int each = 40;
        const QList<QStringList> out = race(modes, each);
        QCOMPARE(out.size(), modes.size());
        for (const QStringList &lines : out)
            QVERIFY2(lines == QStringList(QList<QString>(each, QStringLiteral("saved"))),
                qPrintable(lines.join(QLatin1Char('\n'))));
        const int checkIns = int(modes.count(QStringLiteral("checkin-instalments"))) * each;
        const int instalments = int(modes.count(QStringLiteral("arrears-instalments"))) * each;
        QCOMPARE(testsql::row(QStringLiteral("select yskye from baseinfo where id = 9021"), QStringLiteral(" ")),
            QString::number(1000 - checkIns - instalments));
        QCOMPARE(testsql::row(QStringLiteral("select yskye, hj from client_into where id = 9030"), QStringLiteral(" ")),
            QStringLiteral("%1.25 %2").arg(500 - checkIns).arg(checkIns));
        QCOMPARE(testsql::row(QStringLiteral("select ssje, yskye from cb where id = 9040"), QStringLiteral(" ")),
            QStringLiteral("%1 %2.25").arg(300 + instalments).arg(500 - instalments));
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from baseinfo where flag = 116")).toInt(), checkIns);
        // each instalment keeps the remainder its save left on the bill: every one from 499.25 down, once
        QCOMPARE(
            testsql::scalar(QStringLiteral("select count(distinct expand13) from baseinfo where flag = 117")).toInt(),
            instalments);
        if (instalments > 0)
            QCOMPARE(testsql::row(
                         QStringLiteral("select min(expand13) from baseinfo where flag = 117"), QStringLiteral(" ")),
                QStringLiteral("%1.25").arg(500 - instalments));
    }

    // Workstations paying the bills of one room at the same moment: each bill is paid once, and the room's balance
    // grows by what every paid bill still owes.
    void paymentsOfOneRoomAtOnceAddUp()
    {
        const int bills = 30;
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, code, yskye) values (9021, 4, 'JQ#101', 0.5)")));
        for (int i = 0; i < bills; ++i)
            QVERIFY(testsql::exec(
                QStringLiteral("insert into cb (id, fw_id, fw_code, thismonth, ysje, ssje, isover, istrue) "
                               "values (?, 9021, 'JQ#101', 202603, 100.1, 100.1, 0, 1)"),
                {9100 + i}));
        const QList<QStringList> out = race(3, QStringLiteral("payments"), 0);
        QCOMPARE(out.size(), 3);
        int saved = 0;
        for (const QStringList &lines : out) {
            for (const QString &line : lines) {
                QVERIFY2(line == QStringLiteral("saved") || line == QStringLiteral("refused"), qPrintable(line));
                saved += line == QStringLiteral("saved") ? 1 : 0;
            }
        }
        QCOMPARE(saved, bills);
        QCOMPARE(
            testsql::row(QStringLiteral("select count(*), sum(yskye) from cb where isover = 1"), QStringLiteral(" ")),
            QStringLiteral("%1 %1").arg(bills));
        QCOMPARE(testsql::row(QStringLiteral("select yskye from baseinfo where id = 9021"), QStringLiteral(" ")),
            QStringLiteral("30.5"));
    }

    // Every kind of money work on one room at the same moment: payments of its bills, supplementary check-in
    // payments on its tenancy, arrears instalments on a paid bill and corrections of another paid bill that change the
    // payment type. None of them waits on another that waits on it: nothing fails, no transaction is ended for
    // crossing another's, and every balance is exact.
    void everyKindOfMoneyWorkOnOneRoomAtOnceAddsUp()
    {
        const int bills = 30;
        const int each = 40;
        QVERIFY(testsql::exec(
            QStringLiteral("insert into baseinfo (id, flag, code, yskye) values (9021, 4, 'JQ#101', 1000)")));
        QVERIFY(testsql::exec(QStringLiteral("insert into client_into (id, fw_id, fw_code, jzlx, yskye, hj, istrue) "
                                             "values (9030, 9021, 'JQ#101', '月交租', 500.25, 0, 1)")));
        QVERIFY(testsql::exec(QStringLiteral("insert into cb (id, fw_id, fw_code, thismonth, jzlx, ysje, ssje, yskye, "
                                             "isover, istrue) values (9040, 9021, 'JQ#101', 202602, '月交租', 800, "
                                             "300, 500.25, 1, 1), (9041, 9021, 'JQ#101', 202602, '月交租', 100, 90, "
                                             "10, 1, 1)")));
        for (int i = 0; i < bills; ++i)
            QVERIFY(testsql::exec(
                QStringLiteral("insert into cb (id, fw_id, fw_code, thismonth, jzlx, ysje, ssje, isover, istrue) "
                               "values (?, 9021, 'JQ#101', 202603, '月交租', 100.1, 100.1, 0, 1)"),
                {9100 + i}));
        const QString checkIn = QStringLiteral("checkin-instalments");
        const QStringList modes {QStringLiteral("payments"), checkIn, QStringLiteral("arrears-instalments"),
            QStringLiteral("payments"), checkIn, QStringLiteral("corrections")};
        const QList<QStringList> out = race(modes, each);
        QCOMPARE(out.size(), modes.size());
        int paid = 0;
        for (int w = 0; w < modes.size(); ++w) {
            const QStringList &lines = out.at(w);
            if (modes.at(w) == QLatin1String("payments")) {
                for (const QString &line : lines) {
                    QVERIFY2(line == QLatin1String("saved") || line == QLatin1String("refused"), qPrintable(line));
                    paid += line == QLatin1String("saved") ? 1 : 0;
                }
            } else {
                QVERIFY2(lines == QStringList(QList<QString>(each, QStringLiteral("saved"))),
                    qPrintable(lines.join(QLatin1Char('\n'))));
            }
        }
        QCOMPARE(paid, bills);
        // 30 bills each leaving 1 owed, 80 check-in and 40 arrears instalments of 1, 40 corrections adding 1
        QCOMPARE(testsql::row(QStringLiteral("select yskye from baseinfo where id = 9021"), QStringLiteral(" ")),
            QStringLiteral("950"));
        QCOMPARE(testsql::row(QStringLiteral("select yskye, hj from client_into where id = 9030"), QStringLiteral(" ")),
            QStringLiteral("420.25 80"));
        QCOMPARE(testsql::row(QStringLiteral("select ssje, yskye from cb where id = 9040"), QStringLiteral(" ")),
            QStringLiteral("340 460.25"));
        QCOMPARE(testsql::row(QStringLiteral("select yskye from cb where id = 9041"), QStringLiteral(" ")),
            QStringLiteral("50"));
        QCOMPARE(testsql::row(QStringLiteral("select count(*), sum(yskye) from cb where isover = 1 and id >= 9100"),
                     QStringLiteral(" ")),
            QStringLiteral("30 30"));
    }

    // Check-outs of rooms against supplementary payments or check-in corrections on their tenancies from other
    // workstations at the same moment: nothing is booked on a tenancy once it has ended, every check-out settles
    // what its tenancy owed at that moment, and every balance is exact afterwards.
    void checkOutsAgainstTenancyWorkLeaveExactBalances_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("sign"); // what one saved piece of work does to what the tenancy owes
        QTest::newRow("supplementary payments") << QStringLiteral("tenancy-instalments") << -1;
        QTest::newRow("check-in corrections") << QStringLiteral("tenancy-corrections") << 1;
    }
    void checkOutsAgainstTenancyWorkLeaveExactBalances()
    {
        QFETCH(QString, mode);
        QFETCH(int, sign);
        const int rooms = 12;
        for (int i = 0; i < rooms; ++i) {
            QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, expand5, expand10, yskye) "
                                                 "values (?, 4, ?, '1000', 1, 100.25)"),
                {9201 + i, QStringLiteral("JQ#%1").arg(9201 + i)}));
            QVERIFY(testsql::exec(QStringLiteral("insert into client_into (id, fw_id, fw_code, jzlx, jfdate, sbyj, "
                                                 "yj1, ysje, hj, yskye, istrue) values (?, ?, ?, '月交租', '1', 1000, "
                                                 "1000, 1100.25, 1000, 100.25, 1)"),
                {9301 + i, 9201 + i, QStringLiteral("JQ#%1").arg(9201 + i)}));
        }
        const QList<QStringList> out = race({QStringLiteral("checkouts"), mode, mode}, rooms);
        QCOMPARE(out.size(), 3);
        QStringList checkedOut;
        for (const QString &line : out.at(0))
            checkedOut << line;
        QCOMPARE(checkedOut.size(), rooms);
        QHash<QString, int> saved;
        for (int w = 1; w < 3; ++w) {
            for (const QString &line : out.at(w)) {
                const QStringList parts = line.split(QLatin1Char(' '));
                QVERIFY2(
                    parts.at(0) == QLatin1String("saved") || parts.at(0) == QLatin1String("refused"), qPrintable(line));
                if (parts.at(0) == QLatin1String("saved"))
                    ++saved[parts.value(1)];
            }
        }
        for (int i = 0; i < rooms; ++i) {
            const QString tenancy = QString::number(9301 + i);
            const int done = saved.value(tenancy);
            // settled at check-out: the tenancy and the room owe nothing, the settlement took what was owed then
            QCOMPARE(testsql::row(QStringLiteral("select istrue, yskye from client_into where id = ?"),
                         QStringLiteral(" "), {9301 + i}),
                QStringLiteral("0 0"));
            QCOMPARE(testsql::row(
                         QStringLiteral("select yskye from baseinfo where id = ?"), QStringLiteral(" "), {9201 + i}),
                QStringLiteral("0"));
            QCOMPARE(testsql::row(
                         QStringLiteral("select count(*) from tf where fw_id = ?"), QStringLiteral(" "), {9201 + i}),
                QStringLiteral("1"));
            QCOMPARE(cents(testsql::scalar(QStringLiteral("select yskye from tf where fw_id = ?"), {9201 + i})),
                10025 + sign * 100 * done);
            // every payment saved is one row and came in before the check-out
            if (sign < 0) {
                QCOMPARE(testsql::scalar(
                             QStringLiteral("select count(*) from baseinfo where flag = 116 and bm_id = ?"), {9301 + i})
                             .toInt(),
                    done);
                QCOMPARE(cents(testsql::scalar(QStringLiteral("select hj from client_into where id = ?"), {9301 + i})),
                    100000 + 100 * done);
            }
        }
    }

    // Several workstations connect to a server database without tables at the same moment: one creates them, the
    // others find them; every one connects.
    void firstConnectionsAtOnceCreateTheTablesOnce()
    {
        if (!testserver::wanted())
            QSKIP("a new office's file is made with its tables");
        const QByteArray fixtureOptions = qgetenv("PGOPTIONS");
        const QString empty = testserver::createSchema(); // the workers start with it first in their search path
        const QList<QStringList> out = race(4, QStringLiteral("first-connection"), 0);
        qputenv("PGOPTIONS", fixtureOptions);
        QCOMPARE(out.size(), 4);
        for (const QStringList &lines : out)
            QCOMPARE(lines, QStringList {QStringLiteral("connected")});
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from %1.baseinfo").arg(empty)).toInt(), 12);
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from %1.cs").arg(empty)).toInt(), 1);
        testserver::dropSchema(empty);
    }

    // Check-outs of rooms racing arrears instalments on their bills from other workstations: an instalment saved
    // before a check-out is settled by it, one saved after is refused (the bill is settled), and a check-out that
    // finds the debt moved is confirmed again. Afterwards every bill, tenancy and room owes exactly nothing, and each
    // check-out took from the deposit exactly what the instalments before it left owing.
    void checkOutsRacingInstalmentsLeaveExactBalances()
    {
        const int rooms = 12;
        for (int i = 0; i < rooms; ++i) {
            const int room = 9201 + i;
            QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, expand10, yskye) values "
                                                 "(?, 4, ?, 1, 120.35)"),
                {room, QStringLiteral("JQ#%1").arg(room)}));
            QVERIFY(
                testsql::exec(QStringLiteral("insert into client_into (id, fw_id, fw_code, zkhname, jzlx, sbyj, "
                                             "yskye, hj, istrue) values (?, ?, ?, '租客', '月交租', 1000, 20, 0, 1)"),
                    {9301 + i, room, QStringLiteral("JQ#%1").arg(room)}));
            QVERIFY(testsql::exec(QStringLiteral("insert into cb (id, fw_id, fw_code, thismonth, jzlx, ysje, ssje, "
                                                 "yskye, cldate, isover, istrue) values (?, ?, ?, 202603, '月交租', "
                                                 "300, 199.65, 100.35, '2026-03-20', 1, 1)"),
                {9401 + i, room, QStringLiteral("JQ#%1").arg(room)}));
        }
        const QStringList modes {
            QStringLiteral("room-arrears"), QStringLiteral("checkouts"), QStringLiteral("room-arrears")};
        const QList<QStringList> out = race(modes, rooms);
        QCOMPARE(out.size(), modes.size());
        for (const QString &line : out.at(1))
            QVERIFY2(line.startsWith(QLatin1String("out ")), qPrintable(line));
        QCOMPARE(out.at(1).size(), rooms);
        for (int w : {0, 2})
            for (const QString &line : out.at(w))
                QVERIFY2(line == QLatin1String("saved") || line == QLatin1String("refused"), qPrintable(line));

        QCOMPARE(testsql::row(QStringLiteral("select count(*), sum(yskye), sum(istrue) from cb where id >= 9401"),
                     QStringLiteral(" ")),
            QStringLiteral("%1 0 0").arg(rooms));
        QCOMPARE(
            testsql::row(QStringLiteral("select count(*), sum(yskye), sum(istrue) from client_into where id >= 9301"),
                QStringLiteral(" ")),
            QStringLiteral("%1 0 0").arg(rooms));
        QCOMPARE(testsql::row(QStringLiteral("select count(*), sum(yskye) from baseinfo where flag = 4 and id >= 9201"),
                     QStringLiteral(" ")),
            QStringLiteral("%1 0").arg(rooms));
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from tf")).toInt(), rooms);
        int collected = 0;
        for (int i = 0; i < rooms; ++i) {
            // 120.35 owed: what the instalments took and what the check-out took, to the cent
            const int n = testsql::scalar(
                QStringLiteral("select count(*) from baseinfo where flag = 117 and bm_id = ?"), {9401 + i})
                              .toInt();
            collected += n;
            QCOMPARE(testsql::row(
                         QStringLiteral("select yskye, tfje from tf where fw_id = ?"), QStringLiteral(" "), {9201 + i}),
                QStringLiteral("%1.35 %2.65").arg(120 - n).arg(879 + n));
            QCOMPARE(testsql::row(QStringLiteral("select ssje from cb where id = ?"), QStringLiteral(" "), {9401 + i}),
                QStringLiteral("%1.65").arg(199 + n));
        }
        int saved = 0;
        for (int w : {0, 2})
            saved += int(out.at(w).count(QStringLiteral("saved")));
        QCOMPARE(collected, saved);
    }
};

QTEST_MAIN(RacesTest)
#include "test_races.moc"
