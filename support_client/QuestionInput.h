#pragma once

#include <QString>
#include <QVariantList>

namespace nuvreth {

// The message that refuses a new question ("请输入标题！" ...), empty when it may be sent.
QString QuestionInputError(const QString &title, const QString &question);

// The values of the new-question statement: title and question as typed (line breaks kept), the account name.
QVariantList NewQuestionParams(const QString &title, const QString &question, const QString &accountName);

inline const QString QuestionSavedText = QStringLiteral("提问成功,我们将会在2个工作日内解答，谢谢合作！");

} // namespace nuvreth
