/*
 * Collects a notice text for printed bills and stores it in appState().PrintNoticeText;
 * AskPrintNotice creates and shows the dialog.
 */
#include "client/billing/uPrint_Tz.h"

#include "client/core/AppState.h"
#include "lib/FormBase.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPrint_Tz::TfrmPrint_Tz(QWidget *parent)
    : QDialog(parent)
    , m_memo(new QPlainTextEdit(this))
    , m_btnOk(new QPushButton(QStringLiteral("确定"), this))
    , m_btnCancel(new QPushButton(QStringLiteral("退出"), this))
{
    setObjectName(QStringLiteral("frmPrint_Tz"));
    setWindowTitle(QStringLiteral("打印单据通知输入框"));
    resize(520, 300);

    auto *label1 = new QLabel(QStringLiteral("要在打印单上显示的通知内容："), this);
    label1->setObjectName(QStringLiteral("Label1"));
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *label2
        = new QLabel(QStringLiteral("说明：如果想在单据上面附加通知内容告诉各租户的话，请在这里输入通知内容。"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setWordWrap(true);
    label2->setStyleSheet(QStringLiteral("color: blue;"));
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setDefault(true);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    m_btnCancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label1);
    layout->addWidget(m_memo, 1);
    layout->addWidget(label2);
    layout->addLayout(buttons);

    connect(m_btnOk, &QPushButton::clicked, this, &TfrmPrint_Tz::btnOkClick);
    // Both buttons run btnOkClick, which uses sender() to tell them apart.
    connect(m_btnCancel, &QPushButton::clicked, this, &TfrmPrint_Tz::btnOkClick);
}

void TfrmPrint_Tz::btnOkClick()
{
    const QString text = m_memo->toPlainText();
    // Text that is blank after trimming clears the notice. Otherwise the untrimmed text is stored
    // behind the "公告：" prefix, so leading and trailing lines are kept.
    appState().PrintNoticeText = text.trimmed().isEmpty() ? QString() : QStringLiteral("公告：") + text;
    // Only the result code differs: 退出 rejects and 确定 accepts, but both have already stored the
    // text.
    if (sender() == m_btnCancel)
        reject();
    else
        accept();
}

void TfrmPrint_Tz::keyPressEvent(QKeyEvent *event)
{
    // Esc is the "退出" button, which also takes the text over
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc without modifiers clicks 退出 instead of taking QDialog's plain reject, so the text is
        // still stored. Esc with any modifier falls through to the default handling.
        m_btnCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AskPrintNotice()
{
    auto *dialog = new TfrmPrint_Tz;
    // The dialog has no parent and deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // When ShowFormBlocking() is false, open() returns at once, and PrintNoticeText is set only
    // later, when a button is pressed.
    if (ShowFormBlocking())
        dialog->exec();
    else
        dialog->open();
}
