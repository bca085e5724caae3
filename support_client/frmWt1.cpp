/*
 * A modal dialog where a title and a question are typed and handed to Tdm::AskQuestion. Save
 * checks the two inputs with QuestionInputError and shows any refusal. Otherwise it locks the
 * inputs while the request is out and unlocks them in the callback. On success the callback shows
 * QuestionSavedText and clears both fields for the next question.
 */
#include "support_client/frmWt1.h"

#include "support_client/QuestionInput.h"
#include "support_client/dm.h"

#include "platform/messages/Messages.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace nuvreth {

TfrmWt1::TfrmWt1(Tdm &dm, QWidget *parent)
    : QDialog(parent)
    , m_dm(dm)
    , m_title(new QLineEdit)
    , m_question(new QPlainTextEdit)
    , m_save(new QPushButton(QStringLiteral("保存")))
    , m_close(new QPushButton(QStringLiteral("返回")))
{
    setObjectName(QStringLiteral("frmWt1"));
    setWindowTitle(QStringLiteral("提问输入窗体"));
    setModal(true);
    resize(520, 400);

    m_title->setObjectName(QStringLiteral("edtTitle"));
    m_question->setObjectName(QStringLiteral("memWt"));
    m_save->setObjectName(QStringLiteral("btnSave"));
    m_close->setObjectName(QStringLiteral("btnClose"));
    // Turned off so that Enter typed in a field does not press Save or Close on the dialog's
    // behalf.
    m_save->setAutoDefault(false);
    m_close->setAutoDefault(false);

    auto *box = new QGroupBox(QStringLiteral("问题输入框"));
    auto *form = new QFormLayout(box);
    form->addRow(QStringLiteral("标题："), m_title);
    form->addRow(QStringLiteral("问题："), m_question);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, &TfrmWt1::Save);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmWt1::Save()
{
    // An empty text means the inputs pass; any other text is shown as it stands and nothing is
    // sent.
    const QString refusal = QuestionInputError(m_title->text(), m_question->toPlainText());
    if (!refusal.isEmpty()) {
        platform::messages().messageBox(refusal);
        return;
    }
    setSending(true);
    // The callback can run after the dialog has been destroyed. The QPointer then reads null, and
    // the callback returns without touching freed widgets.
    QPointer<TfrmWt1> self(this);
    m_dm.AskQuestion(m_title->text(), m_question->toPlainText(), [self](bool stored) {
        if (!self)
            return;
        self->setSending(false);
        if (!stored)
            return; // the error was shown; the inputs keep their text
        platform::messages().messageBox(QuestionSavedText);
        // Checked again because the dialog may be gone by the time the box returns; only then are
        // the fields cleared.
        if (!self)
            return;
        self->m_title->clear();
        self->m_question->clear();
        self->m_title->setFocus();
    });
}

// While the question travels, the inputs stay as they are and a second "保存" cannot send it twice.
void TfrmWt1::setSending(bool sending)
{
    m_save->setEnabled(!sending);
    m_title->setReadOnly(sending);
    m_question->setReadOnly(sending);
    if (sending)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

} // namespace nuvreth
