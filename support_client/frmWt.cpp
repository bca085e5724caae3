/*
 * A modal, read-only viewer that shows a table of questions one row at a time. setQuestions stores
 * the table and asks showRow for a starting row. The Previous and Next buttons call showRow with
 * the current row minus or plus one. showRow clamps that row into range, fills the title, question
 * and answer fields from the row's title, wt and jd columns, and enables each button only where a
 * move is possible.
 */
#include "support_client/frmWt.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nuvreth {

TfrmWt::TfrmWt(QWidget *parent)
    : QDialog(parent)
    , m_title(new QLineEdit)
    , m_question(new QPlainTextEdit)
    , m_answer(new QPlainTextEdit)
    , m_prior(new QPushButton(QStringLiteral("上一条")))
    , m_next(new QPushButton(QStringLiteral("下一条")))
{
    setObjectName(QStringLiteral("frmWt"));
    setWindowTitle(QStringLiteral("问题解答查看窗体"));
    setModal(true);
    resize(560, 480);

    m_title->setObjectName(QStringLiteral("edtTitle"));
    m_question->setObjectName(QStringLiteral("memWt"));
    m_answer->setObjectName(QStringLiteral("memJd"));
    m_prior->setObjectName(QStringLiteral("btnPrior"));
    m_next->setObjectName(QStringLiteral("btnNext"));
    m_title->setReadOnly(true);
    m_question->setReadOnly(true);
    m_answer->setReadOnly(true);

    auto *box = new QGroupBox(QStringLiteral("问题查看框"));
    box->setStyleSheet(QStringLiteral("QLineEdit, QPlainTextEdit { background: #FFFFE1; }"));
    auto *form = new QFormLayout(box);
    form->addRow(QStringLiteral("标题："), m_title);
    form->addRow(QStringLiteral("问题："), m_question);
    form->addRow(QStringLiteral("解答："), m_answer);

    auto *navigator = new QHBoxLayout;
    navigator->addWidget(m_prior);
    navigator->addWidget(m_next);
    navigator->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(navigator);
    layout->addWidget(box);

    // No range check is needed here because showRow clamps, so a click past either end stays on
    // the first or last row.
    connect(m_prior, &QPushButton::clicked, this, [this] { showRow(m_row - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showRow(m_row + 1); });
}

void TfrmWt::setQuestions(const platform::appserver::Table &questions, int row)
{
    m_questions = questions;
    m_row = -1;
    showRow(row);
}

void TfrmWt::showRow(int row)
{
    const int count = static_cast<int>(m_questions.rows.size());
    // An empty table gives -1, meaning no row. Otherwise the row is clamped: with 5 rows, a
    // request for 7 shows row 4 and -2 shows row 0.
    m_row = count == 0 ? -1 : qBound(0, row, count - 1);
    m_title->setText(m_questions.value(m_row, QStringLiteral("title")).toString());
    m_question->setPlainText(m_questions.value(m_row, QStringLiteral("wt")).toString());
    m_answer->setPlainText(m_questions.value(m_row, QStringLiteral("jd")).toString());
    m_prior->setEnabled(m_row > 0);
    // With a single row both buttons end up disabled, and with no rows the -1 disables both as
    // well.
    m_next->setEnabled(m_row >= 0 && m_row < count - 1);
}

} // namespace nuvreth
