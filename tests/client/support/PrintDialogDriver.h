#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>

#include <functional>

// The program's print dialog is modal: `open` does what opens it (a click on a preview's 打印), and `drive` runs on
// the dialog from the event loop once it is up. True when it came up and `drive` ran; a dialog still open after a
// failure is closed, so the test ends instead of waiting on it.
inline bool printThroughDialog(const std::function<void()> &open, const std::function<void(QDialog *)> &drive)
{
    bool driven = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QDialog *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String("PrintDialog"))
                dialog = qobject_cast<QDialog *>(w);
        if (!dialog || driven)
            return;
        driven = true;
        poll.stop();
        drive(dialog);
        if (dialog->isVisible() && QTest::currentTestFailed())
            dialog->reject();
    });
    poll.start();
    open();
    return driven;
}
