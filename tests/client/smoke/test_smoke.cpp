#include "ClientFixture.h"

#include "RecordingMessages.h"
#include "client/AllWindows.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/FunctionWindows.h"
#include "client/core/cs_Namechange.h"
#include "client/core/uMain.h"
#include "lib/AllClass.h"

#include <QAction>
#include <QDialog>
#include <QPointer>
#include <QtTest>

// Opens the window of every function that has one, through the dispatcher as a user would, with every right, and
// closes it again. A window that throws, crashes or shows an error on opening fails here.
class SmokeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyRegisteredWindowOpensAndCloses()
    {
        ClearFunctionWindows();
        ClientFixture fx(ClientFixture::Options().inOfficeFolder(QStringLiteral("office")));
        TfrmMain main;
        fx.dm().SetMainWindow(&main);
        SetShowFormMainWindow(&main);
        SetShowFormBlocking(false);
        appState().OperatorName = QStringLiteral("system");
        RegisterAllWindows();
        main.RefreshActionStates();

        int opened = 0;
        for (const FunctionEntry &entry : GetNameChange().Entries()) {
            if (!entry.NeedsWindow() || !HasFunctionWindow(entry.Number))
                continue;
            QAction *action = main.FindAction(entry.Action);
            if (!action)
                continue; // a number without an action of the main window is opened by its own caller
            const QString what = QStringLiteral("%1 %2").arg(entry.Number).arg(entry.Action);
            const int messagesBefore = fx.env().messages().texts().size();
            QWidget *before = LastShownForm();
            action->trigger();
            QPointer<QWidget> window = LastShownForm();
            QVERIFY2(window && window != before, qPrintable(what + QStringLiteral(": no window")));
            QVERIFY2(window->isVisible(), qPrintable(what + QStringLiteral(": not shown")));
            const QStringList texts = fx.env().messages().texts();
            QVERIFY2(texts.size() == messagesBefore,
                qPrintable(what + QStringLiteral(": ") + texts.value(texts.size() - 1)));
            window->close();
            delete window.data();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ++opened;
        }
        qInfo("%d windows opened", opened);
        QVERIFY(opened > 0);

        SetShowFormBlocking(true);
        SetShowFormMainWindow(nullptr);
        ClearFunctionWindows();
        resetAppState();
    }
};

QTEST_MAIN(SmokeTest)
#include "test_smoke.moc"
