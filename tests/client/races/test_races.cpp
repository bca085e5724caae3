#include "ClientFixture.h"
#include "SqlTestHelpers.h"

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
    std::unique_ptr<ClientFixture> m_fx;

    // Starts the workers one after the other (each connects and says it is ready), then lets them all go at once;
    // their output lines once all have ended successfully.
    QList<QStringList> race(int workers, const QString &mode, int count)
    {
        const QString go = m_fx->env().dataFolder() + QStringLiteral("go");
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int i = 0; i < workers; ++i) {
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
        QCOMPARE(
            testsql::scalar(QStringLiteral("select count(distinct %1) from baseinfo where flag = 4").arg(column)).toInt(),
            codes);
    }
};

QTEST_MAIN(RacesTest)
#include "test_races.moc"
