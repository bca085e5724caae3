#pragma once

#include "platform/messages/Messages.h"

#include <QEventLoop>
#include <QList>
#include <QQueue>
#include <QStringList>
#include <QTimer>

#include <functional>

// Records every message instead of showing it, and answers questions and choosers from queues.
class RecordingMessages : public platform::Messages
{
public:
    struct Entry
    {
        QString kind; // "message", "box", "warning", "ask", "error", "input", "open", "save", "url"
        QString title;
        QString text;
    };

    void showMessage(const QString &text) override { record({QStringLiteral("message"), {}, text}); }
    void messageBox(const QString &text, const QString &title) override
    {
        record({QStringLiteral("box"), title, text});
    }
    void warningBox(const QString &text, const QString &title) override
    {
        record({QStringLiteral("warning"), title, text});
    }
    bool ask(const QString &text, const QString &title) override
    {
        record({QStringLiteral("ask"), title, text});
        return m_answers.isEmpty() ? m_defaultAnswer : m_answers.dequeue();
    }
    // Answered from its own queue, else like ask.
    Answer askYesNoCancel(const QString &text, const QString &title) override
    {
        if (!m_choices.isEmpty()) {
            record({QStringLiteral("ask"), title, text});
            return m_choices.dequeue();
        }
        return ask(text, title) ? Answer::Yes : Answer::No;
    }
    void showError(const QString &text) override { record({QStringLiteral("error"), {}, text}); }
    std::optional<QString> inputText(const QString &title, const QString &prompt, const QString &initial) override
    {
        record({QStringLiteral("input"), title, prompt});
        if (m_inputs.isEmpty())
            return initial;
        return m_inputs.dequeue();
    }
    QString chooseOpenFile(const QString &caption, const QString &, const QString &) override
    {
        m_entries.append({QStringLiteral("open"), caption, {}});
        return m_files.isEmpty() ? QString() : m_files.dequeue();
    }
    QString pickSaveFile(const QString &caption, const QString &, const QString &) override
    {
        m_entries.append({QStringLiteral("save"), caption, {}});
        return m_files.isEmpty() ? QString() : m_files.dequeue();
    }
    // Answered by the function set with setPrintDialog, else cancelled; not recorded.
    bool choosePrinter(QPrinter &printer, int pageCount) override
    {
        return m_printDialog ? m_printDialog(printer, pageCount) : false;
    }
    bool openUrl(const QUrl &url) override
    {
        m_entries.append({QStringLiteral("url"), {}, url.toString()});
        return m_openSucceeds;
    }

    // What was shown, in order.
    const QList<Entry> &entries() const { return m_entries; }
    QStringList texts() const
    {
        QStringList out;
        for (const Entry &e : m_entries)
            out << e.text;
        return out;
    }
    QStringList texts(const QString &kind) const
    {
        QStringList out;
        for (const Entry &e : m_entries)
            if (e.kind == kind)
                out << e.text;
        return out;
    }
    void clear() { m_entries.clear(); }

    // Scripted answers.
    void queueAnswer(bool yes) { m_answers.enqueue(yes); }
    void queueChoice(Answer answer) { m_choices.enqueue(answer); }
    void setDefaultAnswer(bool yes) { m_defaultAnswer = yes; }
    void queueInput(const std::optional<QString> &text) { m_inputs.enqueue(text); }
    void queueFile(const QString &path) { m_files.enqueue(path); }
    void setOpenSucceeds(bool ok) { m_openSucceeds = ok; }
    // Sets the printer up and says whether to print.
    void setPrintDialog(std::function<bool(QPrinter &printer, int pageCount)> dialog)
    {
        m_printDialog = std::move(dialog);
    }
    // Every box and question runs an event loop while it is "open", as a real modal box does: what the program
    // queued before showing it runs before the call returns.
    void setRunsEventLoop(bool on) { m_runsEventLoop = on; }

private:
    void record(const Entry &entry)
    {
        m_entries.append(entry);
        if (!m_runsEventLoop)
            return;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }

    QList<Entry> m_entries;
    QQueue<bool> m_answers;
    QQueue<Answer> m_choices;
    QQueue<std::optional<QString>> m_inputs;
    QQueue<QString> m_files;
    bool m_defaultAnswer = true;
    bool m_openSucceeds = true;
    bool m_runsEventLoop = false;
    std::function<bool(QPrinter &, int)> m_printDialog;
};
