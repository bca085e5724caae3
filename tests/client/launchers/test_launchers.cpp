/*
 * Checks the two launcher dialogs, each built around an action finder that creates a recording
 * QAction the first time a name is asked for. For each data row the test compares the window
 * title, then walks the listed buttons in order: it clicks each one and toggles its paired
 * action's enabled state. The finder, the action table and the list of triggered names are fixture
 * state shared by all rows, and cleanup empties them so each row starts with no actions.
 */
#include "TestEnvironment.h"

#include "client/billing/uCwjz.h"
#include "client/reports/uQry1.h"

#include <QAction>
#include <QHash>
#include <QPushButton>
#include <QtTest>

// Each launcher button shows its action's caption, follows its enabled state and runs it.
class LaunchersTest : public QObject
{
    Q_OBJECT

private:
    // Actions the finder created, keyed by object name and parented to the test object; the test
    // reads them back to toggle their enabled state.
    QHash<QString, QAction *> m_actions;
    // Names of triggered actions in firing order, compared at the end with the expected action
    // list.
    QStringList m_triggered;

    ActionFinder finder()
    {
        // Each name gets one action: a repeat lookup returns the same object, so a window that
        // asks twice shares it.
        return [this](const QString &name) -> QAction * {
            if (!m_actions.contains(name)) {
                // The caption comes from the name, e.g. "act_sf" gives "caption of act_sf", and
                // the button text check rebuilds the same string.
                auto *action = new QAction(QStringLiteral("caption of ") + name, this);
                action->setObjectName(name);
                connect(action, &QAction::triggered, this, [this, name] { m_triggered << name; });
                m_actions.insert(name, action);
            }
            return m_actions.value(name);
        };
    }

private Q_SLOTS:
    void cleanup()
    {
        // The actions are parented to the test object and would otherwise outlive the row, so the
        // next row would reuse them and their triggered names.
        qDeleteAll(m_actions);
        m_actions.clear();
        m_triggered.clear();
    }

    void buttonsRunTheirActions_data()
    {
        QTest::addColumn<QString>("launcher");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("actions");
        // Buttons and actions pair by index, e.g. BitBtn2 of this window must run act_sftf.
        QTest::newRow("corrections") << "cwjz"
                                     << "错误纠正" << QStringList {"BitBtn1", "BitBtn2", "BitBtn3"}
                                     << QStringList {"act_client_into", "act_sftf", "act_sf1"};
        QTest::newRow("browsers") << "qry1"
                                  << "数据浏览" << QStringList {"BitBtn4", "BitBtn1", "BitBtn2", "BitBtn3"}
                                  << QStringList {"act_qry_rz", "act_qry_money", "act_qry_cb", "act_qry_tf"};
    }
    void buttonsRunTheirActions()
    {
        QFETCH(QString, launcher);
        QFETCH(QString, caption);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, actions);
        TestEnvironment env;
        std::unique_ptr<QDialog> window;
        // Only "cwjz" picks TfrmCwjz; any other launcher value builds TfrmQry1.
        if (launcher == QLatin1String("cwjz"))
            window = std::make_unique<TfrmCwjz>(finder());
        else
            window = std::make_unique<TfrmQry1>(finder());
        QCOMPARE(window->windowTitle(), caption);
        for (int i = 0; i < buttons.size(); ++i) {
            auto *button = window->findChild<QPushButton *>(buttons.at(i));
            QVERIFY(button);
            QCOMPARE(button->text(), QStringLiteral("caption of ") + actions.at(i));
            button->click();
            // The click must append the paired name; the final comparison also proves that no
            // other action fired.
            QCOMPARE(m_triggered.last(), actions.at(i));
            // Disabling the action must disable the button at once, and enabling must restore it,
            // so the button follows the action rather than copying its state once.
            m_actions.value(actions.at(i))->setEnabled(false);
            QVERIFY(!button->isEnabled());
            m_actions.value(actions.at(i))->setEnabled(true);
            QVERIFY(button->isEnabled());
        }
        QCOMPARE(m_triggered, actions);
    }
};

QTEST_MAIN(LaunchersTest)
#include "test_launchers.moc"
