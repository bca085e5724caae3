/*
 * Checks and packages a new question: the title is checked before the content, so a form with both
 * empty reports the missing title.
 */
#include "support_client/QuestionInput.h"

namespace nuvreth {

QString QuestionInputError(const QString &title, const QString &question)
{
    if (title.trimmed().isEmpty())
        return QStringLiteral("请输入标题！");
    if (question.trimmed().isEmpty())
        return QStringLiteral("请输入问题的内容！");
    return {};
}

QVariantList NewQuestionParams(const QString &title, const QString &question, const QString &accountName)
{
    return {title, question, accountName};
}

} // namespace nuvreth
