/*
 * Runs Nuvreth's server traffic: each public call opens an asynchronous request on
 * AppServerClient, counts itself through beginCall and endCall, and turns results into stored
 * tables and signals. A news check chains three requests (question list, largest question id,
 * largest announcement id), each started from the previous callback and abandoned on failure. The
 * first successful check records the reference ids; later ones compare against them to set the
 * news state. succeeded decides, by who asked, whether a failure shows boxes, an error, or only
 * the status line.
 */
#include "support_client/dm.h"

#include "support_client/QuestionInput.h"
#include "support_client/Statements.h"

#include "platform/messages/Messages.h"

namespace nuvreth {

using platform::appserver::CallResult;
using platform::appserver::CallStatus;

namespace {

// The server could not be reached (or is not set up): nothing of the call arrived there.
bool IsConnectionFailure(CallStatus status)
{
    switch (status) {
    case CallStatus::NotConfigured:
    case CallStatus::InvalidSettings:
    case CallStatus::ConnectFailed:
    case CallStatus::ConnectTimeout:
    case CallStatus::CallTimeout:
        return true;
    default:
        return false;
    }
}

} // namespace

const QString NotConfiguredStatus = QStringLiteral("没有设置应用服务器（server.ini），不读取问题与公告");

Tdm::Tdm(const NuvrethSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_client(settings.server)
{ }

void Tdm::Start()
{
    if (!configured()) {
        setStatus(NotConfiguredStatus);
        return;
    }
    setStatus(QStringLiteral("正在连接应用服务器…"));
    runCheck(Origin::Start);
}

void Tdm::CheckNews()
{
    if (configured())
        runCheck(Origin::Check);
}

void Tdm::TimerTick()
{
    // A tick during any running call, a user's reload included, is dropped rather than queued; the
    // next tick tries again.
    if (!busy())
        CheckNews();
}

void Tdm::runCheck(Origin origin)
{
    beginCall();
    // Each failure returns through endCall, and the last callback calls it whatever happens, so
    // m_running goes back down.
    m_client.openData(QuestionListSql, {}, this, [this, origin](const CallResult &list) {
        if (!succeeded(list, origin))
            return endCall();
        m_questions = list.table;
        Q_EMIT questionsChanged();
        m_client.getMax(MaxQuestionIdSql, {}, this, [this, origin](const CallResult &questions) {
            if (!succeeded(questions, origin))
                return endCall();
            const qint64 maxQuestionId = questions.max;
            m_client.getMax(MaxAnnouncementIdSql, {}, this, [this, origin, maxQuestionId](const CallResult &ann) {
                if (succeeded(ann, origin))
                    compareIds(maxQuestionId, ann.max);
                endCall();
            });
        });
    });
}

void Tdm::compareIds(qint64 maxQuestionId, qint64 maxAnnouncementId)
{
    // the reference ids are taken once, by the first check that reaches the server, and kept for the whole run
    if (!m_maxQuestionId || !m_maxAnnouncementId) {
        m_maxQuestionId = maxQuestionId;
        m_maxAnnouncementId = maxAnnouncementId;
        return;
    }
    // Starting from the current news, a question change sets Questions and an announcement change
    // then overrides it, so when both moved the banner shows Announcements; this method never sets
    // None.
    News news = m_news;
    if (maxQuestionId != *m_maxQuestionId)
        news = News::Questions;
    if (maxAnnouncementId != *m_maxAnnouncementId)
        news = News::Announcements;
    if (news != m_news) {
        m_news = news;
        Q_EMIT newsChanged(news);
    }
}

void Tdm::ReloadQuestions()
{
    if (!configured())
        return;
    beginCall();
    m_client.openData(QuestionListSql, {}, this, [this](const CallResult &list) {
        if (succeeded(list, Origin::User)) {
            m_questions = list.table;
            Q_EMIT questionsChanged();
        }
        endCall();
    });
}

void Tdm::LoadAnnouncements()
{
    // Emptied and announced first, so the memo clears even when no server is configured or the
    // call fails.
    m_announcements = {};
    Q_EMIT announcementsChanged();
    if (!configured())
        return;
    beginCall();
    m_client.openData(AnnouncementListSql, {}, this, [this](const CallResult &list) {
        if (succeeded(list, Origin::User)) {
            m_announcements = list.table;
            Q_EMIT announcementsChanged();
        }
        endCall();
    });
}

void Tdm::AskQuestion(const QString &title, const QString &question, std::function<void(bool)> done)
{
    beginCall();
    m_client.execData(NewQuestionSql, NewQuestionParams(title, question, m_settings.accountName), this,
        [this, done = std::move(done)](const CallResult &result) {
            // endCall runs before done, so this call is no longer counted in busy() when the
            // caller reacts.
            const bool stored = succeeded(result, Origin::User);
            endCall();
            done(stored);
        });
}

bool Tdm::succeeded(const CallResult &result, Origin origin)
{
    if (result.ok()) {
        m_connected = true;
        setStatus(QStringLiteral("已连接应用服务器"));
        return true;
    }
    // A cancelled call is silent: no status and no box.
    if (result.status == CallStatus::Cancelled)
        return false;
    // For NotConfigured the status line keeps the text set by Start.
    if (result.status != CallStatus::NotConfigured)
        setStatus(result.error);
    if (IsConnectionFailure(result.status)) {
        const bool wasConnected = m_connected;
        m_connected = false;
        // At start both boxes are shown as one guarded show, and no error box follows them.
        if (origin == Origin::Start) {
            m_boxes.showOne([] {
                platform::messages().messageBox(QStringLiteral("连接不上服务器！"));
                platform::messages().messageBox(QStringLiteral("连接不上数据库！"));
            });
            return false;
        }
        // still unreachable: the next check tries again without another message
        if (origin == Origin::Check && !wasConnected)
            return false;
    }
    // Everything else (user calls, errors other than connection failures, or a check that just
    // lost a working connection) ends in an error box, left out while one is already open.
    m_boxes.showError(result.error);
    return false;
}

void Tdm::setStatus(const QString &status)
{
    if (status == m_status)
        return;
    m_status = status;
    Q_EMIT statusChanged(status);
}

void Tdm::beginCall()
{
    // Only the change from none running to one, and back, is signalled, so overlapping calls give
    // one busy period.
    if (m_running++ == 0)
        Q_EMIT busyChanged(true);
}

void Tdm::endCall()
{
    if (--m_running == 0)
        Q_EMIT busyChanged(false);
}

} // namespace nuvreth
