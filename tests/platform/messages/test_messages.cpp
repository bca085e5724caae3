#include "TestEnvironment.h"
#include "platform/base/Error.h"
#include "platform/base/ErrorLog.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/WidgetMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// What the next message box showed; the box is answered with `button` as soon as it is up.
struct SeenBox
{
    bool seen = false;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
};

SeenBox answerNextBox(QMessageBox::StandardButton button, const std::function<void()> &show)
{
    SeenBox seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        seen.seen = true;
        seen.format = box->textFormat();
        seen.text = box->text();
        box->button(button)->click();
    });
    poll.start(10);
    show();
    return seen;
}

} // namespace

class MessagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A statement refused because another connection holds the file is shown as the busy sentence alone; the
    // statement and the driver's text are kept in the error log. Other errors are shown as they stand.
    void aBusyDatabaseIsShownAsItsSentenceAlone()
    {
        TestEnvironment env;
        const QString busy = QStringLiteral("insert into cb (id) values (?)\r\ndatabase is locked Unable to fetch row");
        QCOMPARE(platform::errorText(platform::SqlError(busy)), platform::kDatabaseBusyText);
        QFile log(platform::dailyLogPath(env.clock().today()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(busy));

        const QString other = QStringLiteral("insert into cb (id) values (?)\r\nUNIQUE constraint failed: cb.id");
        QCOMPARE(platform::errorText(platform::SqlError(other)), other);
    }

    // A server's error, a file's or a row's text is shown as it stands: markup in it is never loaded or followed.
    void outsideTextIsShownAsPlainText_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("answer");
        QTest::newRow("message") << 0 << int(QMessageBox::Ok) << 0;
        QTest::newRow("box") << 1 << int(QMessageBox::Ok) << 0;
        QTest::newRow("error") << 2 << int(QMessageBox::Ok) << 0;
        QTest::newRow("ask yes") << 3 << int(QMessageBox::Yes) << 1;
        QTest::newRow("ask no") << 3 << int(QMessageBox::No) << 0;
        QTest::newRow("yes/no/cancel") << 4 << int(QMessageBox::Cancel) << int(platform::Messages::Answer::Cancel);
        QTest::newRow("confirm") << 5 << int(QMessageBox::Ok) << 1;
    }

    void outsideTextIsShownAsPlainText()
    {
        QFETCH(int, call);
        QFETCH(int, button);
        QFETCH(int, answer);
        const QString text = QStringLiteral("拒绝：<img src=\"missing-picture.png\"><b>粗体</b>\n第二行");
        platform::WidgetMessages messages;
        int answered = 0;
        const SeenBox seen = answerNextBox(QMessageBox::StandardButton(button), [&] {
            switch (call) {
            case 0:
                messages.showMessage(text);
                break;
            case 1:
                messages.messageBox(text, QStringLiteral("提示信息"));
                break;
            case 2:
                messages.showError(text);
                break;
            case 3:
                answered = messages.ask(text, QStringLiteral("提示信息")) ? 1 : 0;
                break;
            case 4:
                answered = int(messages.askYesNoCancel(text, QStringLiteral("提示信息")));
                break;
            case 5:
                answered = messages.confirm(text, QStringLiteral("提示信息")) ? 1 : 0;
                break;
            }
        });
        QVERIFY(seen.seen);
        QCOMPARE(seen.format, Qt::PlainText);
        QCOMPARE(seen.text, text);
        QCOMPARE(answered, answer);
    }
};

QTEST_MAIN(MessagesTest)
#include "test_messages.moc"
