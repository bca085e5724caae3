#pragma once

#include "platform/report/Prepared.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>

#include <functional>

namespace platform {
class Dataset;
}

// One document to print from a template of the data folder's report/ folder.
struct PrintJob
{
    // The template's file name, e.g. "bill.frf".
    QString TemplateFile;
    // The print query. When Sql is set it is opened with Params first (through OpenSql: a failure is logged
    // and raised); otherwise the caller has opened it.
    platform::Dataset *Data = nullptr;
    QString Sql;
    QVariantList Params;
    // The name the template reads the query by; empty: the dataset of the template's master band.
    QString DatasetName;
    // Named memo objects of the template and their texts, shown as they stand.
    QList<QPair<QString, QString>> Memos;
    // Bills: offer the notice dialog when AskNoticeOnPrint is "1", then put PrintNoticeText into Memo_tz.
    bool Notice = false;
    // Shown (titled "提示信息") when the query has no row; empty: stop without a message.
    QString NoRowMessage = QStringLiteral("没有数据打印");
};

// The print pattern every document follows: the query, the notice, the template loaded with two-pass
// preparation on, the named memos set, the report prepared and shown modally in the preview window.
// A template that is missing, unreadable or lacks a named memo, and a failed preparation, show their
// message (naming the file) and nothing is previewed. True when the preview was shown.
bool PrintTemplate(const PrintJob &job);

// The template prepared for the job's query as it stands (no row check, no notice, no preview).
// Raises AppError naming the file on any fault of the template or the preparation.
platform::report::PreparedReport PrepareTemplate(const PrintJob &job);

// Where a template is read from: the data folder's report/ folder.
QString TemplatePath(const QString &templateFile);

// The notice memo of the bill template.
inline const QString PrintNoticeMemo = QStringLiteral("Memo_tz");

// The notice dialog, which sets PrintNoticeText; registered by the window that provides it. Unset: no
// dialog, the notice text in force is printed.
void SetPrintNoticeDialog(std::function<void()> dialog);
