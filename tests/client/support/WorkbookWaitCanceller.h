#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QApplication>
#include <QProgressDialog>
#include <QTimer>
#include <QtTest>

// Stands in for an operator while a slow workbook is read: a timer keeps ticking (the window is alive), and once
// the busy dialog shows, its "取消" button is clicked.
class WorkbookWaitCanceller : public QObject
{
public:
    WorkbookWaitCanceller()
    {
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            ++m_ticks;
            if (m_cancelled)
                return;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QProgressDialog *>(w);
                if (!dialog || !dialog->isVisible())
                    continue;
                m_label = dialog->labelText();
                for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
                    if (button->isVisible() && button->text() == QStringLiteral("取消")) {
                        m_sinceCancel.start();
                        QTest::mouseClick(button, Qt::LeftButton);
                        m_cancelled = true;
                        return;
                    }
                }
            }
        });
        m_timer.start(20);
    }

    int ticks() const { return m_ticks; }
    bool cancelled() const { return m_cancelled; }
    QString label() const { return m_label; }
    // Milliseconds since "取消" was clicked.
    qint64 sinceCancel() const { return m_sinceCancel.isValid() ? m_sinceCancel.elapsed() : -1; }

private:
    QTimer m_timer;
    int m_ticks = 0;
    bool m_cancelled = false;
    QString m_label;
    QElapsedTimer m_sinceCancel;
};

// A stand-in for the .xls reader that reads nothing for 20 s, written into `folder`; its path.
inline QString writeSlowXlsReader(const QString &folder)
{
    const QString program = folder + QStringLiteral("slow-reader.sh");
    QFile script(program);
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\nexec sleep 20\n") <= 0)
        return {};
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}
