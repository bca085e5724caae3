#include "updater/Downloader.h"

#include "updater/ContentRange.h"
#include "updater/Url.h"

#include "platform/base/ChosenFile.h"
#include "platform/base/Error.h"
#include "platform/base/PeerText.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTimer>

#include <unistd.h>

namespace skelvan {

namespace {

const QByteArray userAgent = QByteArrayLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.0.3705)");

QString cancelledText()
{
    return QStringLiteral("下载已取消");
}

int statusOf(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString statusText(int status)
{
    if (status == 404)
        return QStringLiteral("下载服务器上没有这个文件（HTTP 404）");
    return QStringLiteral("下载服务器回答 HTTP %1").arg(status);
}

} // namespace

struct Downloader::Run
{
    QFile *file = nullptr;
    qint64 offset = 0;
    qint64 total = 0;
    qint64 partLength = 0;
    qint64 received = 0;
    bool answered = false; // the answer's status and headers have been judged
    bool accepted = false; // its body goes into the file
    bool alreadyComplete = false;
    QString refusal;
    bool disconnected = false;
};

Downloader::Downloader(QObject *parent)
    : QObject(parent)
{
    m_manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

Downloader::~Downloader()
{
    Cancel();
}

void Downloader::Cancel()
{
    if (!m_running)
        return;
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
}

bool Downloader::waitFor(QNetworkReply *reply)
{
    m_reply = reply;
    if (!reply->isFinished()) {
        QEventLoop loop;
        connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!reply->isFinished()) {
        // the application is quitting
        m_cancelled = true;
        reply->abort();
    }
    m_reply = nullptr;
    return !m_cancelled;
}

QString Downloader::networkFailure(QNetworkReply *reply, bool *disconnected) const
{
    const QString host = reply->url().authority();
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
        *disconnected = true;
        return QStringLiteral("下载服务器 %1 拒绝连接").arg(host);
    case QNetworkReply::HostNotFoundError:
        *disconnected = true;
        return QStringLiteral("找不到下载服务器 %1").arg(host);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("下载服务器 %1 秒内没有回应").arg(m_timeoutMs / 1000.0);
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("下载服务器中途断开了连接");
    default:
        *disconnected = !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
        return QStringLiteral("网络错误：%1").arg(platform::PeerText(reply->errorString()));
    }
}

bool Downloader::acceptContentAnswer(Run &run, QNetworkReply *reply)
{
    if (run.answered)
        return run.accepted;
    const int status = statusOf(reply);
    if (status == 0)
        return false; // no answer yet
    run.answered = true;

    auto refuse = [&](const QString &why) {
        run.refusal = why;
        QTimer::singleShot(0, reply, &QNetworkReply::abort);
    };
    if (status == 206) {
        const QByteArray header = reply->rawHeader("Content-Range");
        const auto range = ParseContentRange(header);
        if (!range || range->first != run.offset || range->first < 0 || range->last >= run.total
            || (range->length >= 0 && range->length != run.total)) {
            refuse(QStringLiteral("下载服务器返回的下载范围不对（%1）").arg(platform::PeerLatin1Text(header)));
            return false;
        }
        run.partLength = range->last - range->first + 1;
        run.accepted = true;
        return true;
    }
    if (status == 416 && run.offset == run.total) {
        run.alreadyComplete = true;
        return false;
    }
    if (status == 200)
        refuse(QStringLiteral("下载服务器不支持断点续传（对分段请求回答了整个文件），未写入任何内容"));
    else
        refuse(statusText(status));
    return false;
}

void Downloader::contentAnswerChanged(Run &run, QNetworkReply *reply)
{
    if (run.answered && run.refusal.isEmpty()) {
        if (run.received > 0) {
            // the network layer repeated the request after part of the body had been written
            run.refusal = QStringLiteral("下载服务器的回答中途重新开始");
            QTimer::singleShot(0, reply, &QNetworkReply::abort);
            return;
        }
        run.answered = run.accepted = run.alreadyComplete = false;
    }
    acceptContentAnswer(run, reply);
}

void Downloader::receiveBody(Run &run, QNetworkReply *reply)
{
    if (!acceptContentAnswer(run, reply) || !run.refusal.isEmpty()) {
        reply->readAll(); // not ours to keep
        return;
    }
    while (reply->bytesAvailable() > 0) {
        const qint64 room = run.total - (run.offset + run.received);
        if (room <= 0) {
            run.refusal = QStringLiteral("下载服务器发送的内容超过了文件大小");
            QTimer::singleShot(0, reply, &QNetworkReply::abort);
            return;
        }
        const QByteArray block = reply->read(qMin(BlockSize, room));
        if (block.isEmpty())
            break;
        if (run.file->write(block) != block.size()) {
            run.refusal = QStringLiteral("无法写入本地文件 %1：%2").arg(run.file->fileName(), run.file->errorString());
            run.disconnected = true;
            QTimer::singleShot(0, reply, &QNetworkReply::abort);
            return;
        }
        run.received += block.size();
        Q_EMIT progress(int(run.received * 100 / run.partLength));
    }
}

DownloadResult Downloader::DownloadFile(const QString &url, const QString &localFile, qint64 maxSize)
{
    DownloadResult result;
    if (m_running) {
        result.reason = QStringLiteral("已有下载正在进行");
        return result;
    }
    m_running = true;
    m_cancelled = false;
    const auto done = qScopeGuard([this] { m_running = false; });

    QFile file(localFile);
    auto finish = [&]() {
        if (file.isOpen()) {
            result.fileSize = file.size();
            file.close();
        }
        return result;
    };
    auto fileFailure = [&](const QString &what) {
        result.disconnected = true;
        result.reason = QStringLiteral("%1本地文件 %2：%3").arg(what, localFile, file.errorString());
        return finish();
    };
    // never through a link planted where the download goes, nor into a pipe or over the database
    int descriptor = -1;
    try {
        descriptor = platform::paths::openForWriting(localFile, platform::paths::Opening::AsItIs);
    } catch (const platform::FileError &e) {
        result.disconnected = true;
        result.reason = QStringLiteral("无法打开本地文件 %1：%2").arg(localFile, e.message());
        return finish();
    }
    if (!file.open(descriptor, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return fileFailure(QStringLiteral("无法打开"));
    }

    const QUrl address = RequestUrl(url);
    if (!address.isValid()) {
        result.disconnected = true;
        result.reason = QStringLiteral("下载地址不正确：%1").arg(url);
        return finish();
    }
    auto request = [&]() {
        QNetworkRequest r(address);
        r.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        r.setTransferTimeout(m_timeoutMs);
        r.setRawHeader("User-Agent", userAgent);
        r.setRawHeader("Accept-Encoding", "identity");
        return r;
    };

    // the size
    QNetworkRequest sizeRequest = request();
    sizeRequest.setRawHeader("Pragma", "no-cache");
    sizeRequest.setRawHeader("Cache-Control", "no-cache");
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> head(
        m_manager.head(sizeRequest), [](QNetworkReply *r) { r->deleteLater(); });
    if (!waitFor(head.get())) {
        result.reason = cancelledText();
        return finish();
    }
    const int headStatus = statusOf(head.get());
    if (headStatus != 0 && headStatus != 200) {
        result.reason = statusText(headStatus);
        return finish();
    }
    if (head->error() != QNetworkReply::NoError) {
        result.reason = networkFailure(head.get(), &result.disconnected);
        return finish();
    }
    const auto total = ParseByteCount(head->rawHeader("Content-Length"));
    if (!total) {
        result.reason = QStringLiteral("下载服务器没有告知文件大小");
        return finish();
    }
    result.totalSize = *total;
    if (maxSize >= 0 && *total > maxSize) {
        result.reason = QStringLiteral("下载服务器上的文件有 %1 字节，超过了允许的 %2 字节").arg(*total).arg(maxSize);
        return finish();
    }

    Run run;
    run.file = &file;
    run.total = *total;
    run.offset = file.size();
    if (run.offset > run.total) {
        // not a beginning of this file: start again
        if (!file.resize(0))
            return fileFailure(QStringLiteral("无法清空"));
        run.offset = 0;
    }
    if (!file.seek(run.offset))
        return fileFailure(QStringLiteral("无法定位"));

    // the rest
    QNetworkRequest contentRequest = request();
    contentRequest.setRawHeader("Accept", "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*");
    contentRequest.setRawHeader("RANGE", "bytes=" + QByteArray::number(run.offset) + '-');
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> get(
        m_manager.get(contentRequest), [](QNetworkReply *r) { r->deleteLater(); });
    QNetworkReply *reply = get.get();
    connect(reply, &QNetworkReply::metaDataChanged, this, [&run, reply, this] { contentAnswerChanged(run, reply); });
    connect(reply, &QNetworkReply::readyRead, this, [&run, reply, this] { receiveBody(run, reply); });
    const bool finished = waitFor(reply);
    if (finished && run.refusal.isEmpty())
        receiveBody(run, reply);
    reply->disconnect(this);

    const qint64 size = file.size();
    if (!finished) {
        result.reason = cancelledText();
    } else if (!run.refusal.isEmpty()) {
        result.reason = run.refusal;
        result.disconnected = run.disconnected;
    } else if (run.alreadyComplete || (run.accepted && size == run.total)) {
        result.complete = true;
    } else if (!run.answered) {
        result.reason = networkFailure(reply, &result.disconnected);
    } else if (reply->error() != QNetworkReply::NoError) {
        bool ignored = false;
        result.reason = QStringLiteral("下载中断，已收到 %1 / %2 字节：%3")
                            .arg(size)
                            .arg(run.total)
                            .arg(networkFailure(reply, &ignored));
    } else {
        result.reason = QStringLiteral("文件不完整，已收到 %1 / %2 字节").arg(size).arg(run.total);
    }
    return finish();
}

} // namespace skelvan
