#include "client/core/uSjql.h"

#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "client/core/Rights.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "platform/base/Error.h"
#include "platform/data/Transaction.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// What the reset empties, in this order (the twelve seed rows of baseinfo stay).
const char *const kResetStatements[] = {
    "delete from baseinfo where id > 12",
    "delete from cb",
    "delete from cb1",
    "delete from client_into",
    "delete from dz",
    "delete from dzday",
    "delete from Tessup_wt",
    "delete from gz",
    "delete from log",
    "delete from maxvalue",
    "delete from mon",
    "delete from sfyk",
    "delete from tf",
    "delete from tf1",
    "delete from wcb",
    "delete from wcb1",
};

// Tables besides baseinfo whose ids maxvalue issues.
const char *const kIdTables[] = {"baseinfo1", "client_into", "cb", "tf"};

using platform::guarded;

} // namespace

void ResetData()
{
    {
        platform::Transaction tx(DM().cdsPublic->Database());
        for (const char *statement : kResetStatements)
            ExecSqlOrRaise(QString::fromLatin1(statement));
        // the counters start again above what is left: baseinfo above its seed rows, the others above the rows
        // the reset keeps (baseinfo1 is not emptied)
        ExecSqlOrRaise(QStringLiteral("insert into maxvalue(tablename, id) select 'baseinfo', "
                                      "case when coalesce(max(id), 0) > 12 then max(id) else 12 end from baseinfo"));
        for (const char *table : kIdTables) {
            const QString name = QString::fromLatin1(table);
            // table names come from the list above, never from input
            ExecSqlOrRaise(QStringLiteral("insert into maxvalue(tablename, id) select cast(? as text), id "
                                          "from (select max(id) as id from %1) as m where id is not null")
                               .arg(name),
                {name});
        }
        tx.commit();
    }
    // windows reading the data module's queries see the emptied tables
    for (platform::Dataset *query : DM().Queries())
        if (query->state() == platform::Dataset::State::Browse)
            query->Requery();
}

TfrmSjql::TfrmSjql(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSjql"));
    setWindowTitle(QStringLiteral("数据清零"));

    m_btnOk = new QPushButton(QStringLiteral("确定"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnCancel = new QPushButton(QStringLiteral("返回"), this);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(m_btnOk, &QPushButton::clicked, this, [this] {
        guarded([this] { confirmAndReset(); });
        accept();
    });
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("说明：数据清零后，所有数据均要全部重新输入，"), this));
    layout->addWidget(new QLabel(QStringLiteral("请先备份后再做清零处理。"), this));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    buttons->addWidget(m_btnCancel);
    layout->addLayout(buttons);
}

TfrmSjql::~TfrmSjql() = default;

void TfrmSjql::Execute()
{
    if (!CheckRight(kDataResetRightFunction))
        return;
    if (ShowFormBlocking())
        exec();
    else
        open();
}

void TfrmSjql::confirmAndReset()
{
    // also when the window was shown some other way than Execute
    if (!CheckRight(kDataResetRightFunction))
        return;
    if (!platform::messages().confirm(QStringLiteral("确定要清零吗?")))
        return;
    ResetData();
    platform::messages().messageBox(QStringLiteral("数据清零完毕!"));
}
