#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "打印单据通知输入框": asks, before a bill is printed, for a notice the printed bills carry. Both buttons (and Esc)
// take over what was typed into PrintNoticeText; closing by the title bar changes nothing.
class TfrmPrint_Tz : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmPrint_Tz(QWidget *parent = nullptr);

    QPlainTextEdit *memo() const { return m_memo; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void btnOkClick();

    QPlainTextEdit *m_memo;
    QPushButton *m_btnOk;
    QPushButton *m_btnCancel;
};

// The notice dialog as the print routines offer it: a new dialog, shown modally (opened without waiting when
// modal windows do not block, as in tests).
void AskPrintNotice();
