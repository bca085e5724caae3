#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace nuvreth {

class Tdm;

// The question window "提问输入窗体": a title and a question, sent to the vendor with "保存".
class TfrmWt1 : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmWt1(Tdm &dm, QWidget *parent = nullptr);

    void Save();

private:
    void setSending(bool sending);

    Tdm &m_dm;
    QLineEdit *m_title;
    QPlainTextEdit *m_question;
    QPushButton *m_save;
    QPushButton *m_close;
};

} // namespace nuvreth
