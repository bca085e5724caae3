#pragma once

#include "platform/appserver/AppServerCall.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace nuvreth {

// The question viewer "问题解答查看窗体": title, question and answer of one question, with Previous and Next.
class TfrmWt : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmWt(QWidget *parent = nullptr);

    // Shows the row of the list; the buttons move through the list's rows.
    void setQuestions(const platform::appserver::Table &questions, int row);
    int row() const { return m_row; }

private:
    void showRow(int row);

    platform::appserver::Table m_questions;
    int m_row = -1;
    QLineEdit *m_title;
    QPlainTextEdit *m_question;
    QPlainTextEdit *m_answer;
    QPushButton *m_prior;
    QPushButton *m_next;
};

} // namespace nuvreth
