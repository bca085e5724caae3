#pragma once

#include "platform/messages/Messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// Puts the real message boxes in place of the recorded ones, clicks OK on every box as soon as it is up, keeps the
// text of the last one, and tells the longest time the event loop went without turning: how long the window did
// not answer.
class BoxWatch : public QObject
{
public:
    QString shown;
    qint64 longestStall = 0;

    BoxWatch()
    {
        platform::setMessages(nullptr);
        connect(&m_poll, &QTimer::timeout, this, [this] {
            longestStall = qMax(longestStall, m_sinceTurn.restart());
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        m_sinceTurn.start();
        m_poll.start(10);
    }

private:
    QTimer m_poll;
    QElapsedTimer m_sinceTurn;
};
