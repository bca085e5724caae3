#pragma once

#include <QString>
#include <QStringList>

namespace nuvreth {

// The statements sent to the vendor's application server (docs/vendor-server.md); values travel as parameters.
inline const QString QuestionListSql = QStringLiteral("select * from wt order by id desc");
inline const QString MaxQuestionIdSql = QStringLiteral("select max(id) from wt");
inline const QString MaxAnnouncementIdSql = QStringLiteral("select max(id) from sys_gg where flag=0");
inline const QString AnnouncementListSql = QStringLiteral("select * from sys_gg where flag=0 order by id desc");
inline const QString NewQuestionSql = QStringLiteral("insert into wt(title,wt,zh) values(?,?,?)");

// Every statement above, for a server's allow-list.
QStringList AllStatements();

} // namespace nuvreth
