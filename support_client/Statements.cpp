/*
 * Gathers the statement constants into one list.
 */
#include "support_client/Statements.h"

namespace nuvreth {

QStringList AllStatements()
{
    return {QuestionListSql, MaxQuestionIdSql, MaxAnnouncementIdSql, AnnouncementListSql, NewQuestionSql};
}

} // namespace nuvreth
