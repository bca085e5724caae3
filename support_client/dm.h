#pragma once

#include "support_client/Banner.h"
#include "support_client/ErrorBoxes.h"
#include "support_client/NuvrethSettings.h"

#include "platform/appserver/AppServerClient.h"

#include <QObject>

#include <functional>
#include <optional>

namespace nuvreth {

// The status line when server.ini names no server.
extern const QString NotConfiguredStatus;

// Nuvreth's data module: the questions and announcements read from the vendor's application server, the reference
// ids news is measured against, and the new question sent to it. Every call runs asynchronously; busy() is true
// while one runs, so the window shows it and the timer starts no other check meanwhile.
class Tdm : public QObject
{
    Q_OBJECT

public:
    explicit Tdm(const NuvrethSettings &settings, QObject *parent = nullptr);

    // Loads the question list and takes the largest question and announcement ids as the reference ids. A server
    // that cannot be reached shows "连接不上服务器！" and "连接不上数据库！". Without a server address (most offices
    // have no vendor server) nothing is asked and nothing is shown but the status line.
    void Start();
    // Reloads the question list and compares the largest ids with the reference ids. When the reference ids are
    // not known yet (no server at start), it takes them instead. A server that stays unreachable is retried on the
    // next check without another message; a connection lost after it worked is reported once.
    void CheckNews();
    // The timer's check: left out while a call is running.
    void TimerTick();
    // The question list again (question tab chosen).
    void ReloadQuestions();
    // The announcement list (announcement tab chosen); the list is emptied first.
    void LoadAnnouncements();
    // Sends a new question with the account name; `done` gets true when the server stored it. Errors are shown.
    void AskQuestion(const QString &title, const QString &question, std::function<void(bool stored)> done);

    const platform::appserver::Table &cdsWt() const { return m_questions; }
    const platform::appserver::Table &cdsDwgg() const { return m_announcements; }
    News news() const { return m_news; }
    bool busy() const { return m_running > 0; }
    bool connected() const { return m_connected; }
    bool configured() const { return m_client.isConfigured(); }
    // One line on the state of the connection, for the window's status line.
    const QString &status() const { return m_status; }
    std::optional<qint64> MaxQuestionId() const { return m_maxQuestionId; }
    std::optional<qint64> MaxAnnouncementId() const { return m_maxAnnouncementId; }
    const QString &AccountName() const { return m_settings.accountName; }
    ErrorBoxes &errorBoxes() { return m_boxes; }

Q_SIGNALS:
    void questionsChanged();
    void announcementsChanged();
    void newsChanged(nuvreth::News news);
    void busyChanged(bool busy);
    void statusChanged(const QString &status);

private:
    // Who asked for a call decides how loud its failure is.
    enum class Origin { Start, Check, User };

    void runCheck(Origin origin);
    void compareIds(qint64 maxQuestionId, qint64 maxAnnouncementId);
    // True when the call succeeded; else reports the failure as the origin wants it.
    bool succeeded(const platform::appserver::CallResult &result, Origin origin);
    void setStatus(const QString &status);
    void beginCall();
    void endCall();

    NuvrethSettings m_settings;
    platform::appserver::AppServerClient m_client;
    ErrorBoxes m_boxes;
    platform::appserver::Table m_questions;
    platform::appserver::Table m_announcements;
    std::optional<qint64> m_maxQuestionId;
    std::optional<qint64> m_maxAnnouncementId;
    News m_news = News::None;
    bool m_connected = false;
    QString m_status;
    int m_running = 0;
};

} // namespace nuvreth
