/*
 * Runs the control panel's two maintenance jobs and lays out its launcher buttons. RepairData
 * rewrites derived columns in one transaction and reports each of its three steps.
 * UpdateReferenceRent sets ckzj from the expand5 text where that text is empty or numeric. The
 * dialog asks for confirmation before each job and runs it under the error guard, driving two
 * progress bars from RepairData's callback. The other buttons are bound to main window actions
 * found by name.
 */
#include "client/core/uKzt.h"

#include "client/core/ActionBinding.h"
#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "client/core/uMain.h"
#include "lib/AllClass.h"
#include "platform/base/Error.h"
#include "platform/base/Values.h"
#include "platform/data/Transaction.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QAction>
#include <QGridLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using platform::guarded;

// The tenant's column for a row of table, or the empty text when the tenant row is missing.
QString tenantColumn(const char *column, const char *table)
{
    // The table name is spliced in so the subquery correlates with the outer row; the callers pass
    // only literals from this file.
    return QStringLiteral("coalesce((select t.%1 from baseinfo t where t.flag = 2 and t.id = %2.kh_id), '')")
        .arg(QString::fromLatin1(column), QString::fromLatin1(table));
}

} // namespace

void RepairData(const std::function<void(int step, int rows)> &progress)
{
    // A null callback is allowed; report simply skips it.
    auto report = [&](int step, int rows) {
        if (progress)
            progress(step, rows);
    };
    platform::Transaction tx(DM().cdsPublic->Database());

    // rooms are occupied exactly when a current tenancy holds them
    ExecSqlOrRaise(QStringLiteral("update baseinfo set expand10 = 1 where flag = 4 and id in "
                                  "(select fw_id from client_into where istrue = 1)"));
    // The fw_id is not null condition is needed: NOT IN against a list that holds a NULL is never
    // true, so no row would ever be set to 0.
    ExecSqlOrRaise(QStringLiteral("update baseinfo set expand10 = 0 where flag = 4 and id not in "
                                  "(select fw_id from client_into where istrue = 1 and fw_id is not null)"));
    // RowsAffected counts only the last statement, so step 1 reports the rows set to 0, not those
    // set to 1.
    report(1, DM().cdsPublic->RowsAffected());

    ExecSqlOrRaise(QStringLiteral("update client_into set zkhname = %1, lxdh = %2 where istrue = 1")
                       .arg(tenantColumn("name", "client_into"), tenantColumn("expand4", "client_into")));
    report(2, DM().cdsPublic->RowsAffected());

    ExecSqlOrRaise(QStringLiteral("update cb set lxr = %1, lxdh = %2 where isover = 0 and istrue = 1")
                       .arg(tenantColumn("name", "cb"), tenantColumn("expand4", "cb")));
    report(3, DM().cdsPublic->RowsAffected());

    // The commit comes only after all three steps; an exception from any step leaves before this
    // line.
    tx.commit();
}

void UpdateReferenceRent()
{
    platform::Transaction tx(DM().cdsPublic->Database());
    platform::Dataset &rooms = *DM().cdsTemp;
    GetAllClass().DataType().OpenSql(QStringLiteral("select id, expand5 from baseinfo where flag = 4"), rooms);
    QList<QPair<qint64, QVariant>> changes;
    for (rooms.First(); !rooms.Eof(); rooms.Next()) {
        const QString rent = rooms.FieldByName(QStringLiteral("expand5")).AsString().trimmed();
        const std::optional<double> value = platform::NumberFromText(rent);
        // Empty text clears ckzj to NULL, and a number is stored as a number. Any other text
        // leaves the row out: " 1200 " trims to 1200 if NumberFromText reads it, while "abc"
        // changes nothing.
        if (rent.isEmpty())
            changes.append({rooms.FieldByName(QStringLiteral("id")).AsLargeInt(), QVariant()});
        else if (value)
            changes.append({rooms.FieldByName(QStringLiteral("id")).AsLargeInt(), *value});
    }
    // The updates run only after the scan has finished and the dataset is closed.
    rooms.Close();
    for (const auto &change : std::as_const(changes))
        ExecSqlOrRaise(QStringLiteral("update baseinfo set ckzj = ? where id = ?"), {change.second, change.first});
    tx.commit();
}

const QList<TfrmKzt::ActionButton> &TfrmKzt::ActionButtons()
{
    // 109 is the number the name table gives act_kzt.
    return LauncherButtons(109);
}

TfrmKzt::TfrmKzt(ActionFinder findAction, QWidget *parent)
    : QDialog(parent)
    , m_progress1(new QProgressBar(this))
    , m_progress2(new QProgressBar(this))
{
    setObjectName(QStringLiteral("frmKzt"));
    setWindowTitle(QStringLiteral("控制台"));
    if (!findAction)
        findAction = MainWindowAction;

    auto *grid = new QGridLayout;
    auto *repairButton = new QPushButton(QStringLiteral("数据整理"), this);
    repairButton->setObjectName(QStringLiteral("BitBtn12"));
    connect(repairButton, &QPushButton::clicked, this, [this] { guarded([this] { repair(); }); });
    auto *rentButton = new QPushButton(QStringLiteral("更新参考租金"), this);
    rentButton->setObjectName(QStringLiteral("BitBtn1"));
    connect(rentButton, &QPushButton::clicked, this, [this] { guarded([this] { updateReferenceRent(); }); });
    grid->addWidget(repairButton, 0, 0);
    grid->addWidget(rentButton, 0, 1);

    int index = 2;
    for (const ActionButton &entry : ActionButtons()) {
        auto *button = new QPushButton(QString::fromUtf8(entry.Caption), this);
        button->setObjectName(QString::fromLatin1(entry.Button));
        // Buttons start at index 2, after the two fixed ones: index 2 goes to row 1 column 0, 3 to
        // row 1 column 1, and 4 to row 2 column 0.
        grid->addWidget(button, index / 2, index % 2);
        ++index;
        // a button whose action the main window lacks does nothing
        BindButtonToAction(button, findAction(QString::fromLatin1(entry.Action)));
    }

    m_progress1->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress2->setObjectName(QStringLiteral("ProgressBar2"));
    for (QProgressBar *bar : {m_progress1, m_progress2}) {
        // A range of 0..1 at value 0 shows an empty bar until a job sets its own range.
        bar->setRange(0, 1);
        bar->setValue(0);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(m_progress1);
    layout->addWidget(m_progress2);
}

TfrmKzt::~TfrmKzt() = default;

void TfrmKzt::repair()
{
    if (!platform::messages().ask(
            QStringLiteral("数据整理功能将整理因改变房号或入住错误,导致的系统关联性错误进行自动修复!")))
        return;
    m_progress1->setRange(0, 3);
    m_progress1->setValue(0);
    RepairData([this](int step, int rows) {
        // qMax keeps the range non-empty: 0 rows gives range 0..1 at 0, and 25 rows gives a full
        // bar of 25.
        m_progress2->setRange(0, qMax(rows, 1));
        m_progress2->setValue(rows);
        m_progress1->setValue(step);
    });
    // Reached only when RepairData returned; an exception goes to the guard around the button
    // handler, and this message is skipped.
    platform::messages().messageBox(QStringLiteral("数据整理完成!"));
}

void TfrmKzt::updateReferenceRent()
{
    if (!platform::messages().ask(
            QStringLiteral("此功能将自动把房屋信息功能里的参考租金,全部改为目前的房屋租金,确定要更改吗?")))
        return;
    UpdateReferenceRent();
    platform::messages().messageBox(QStringLiteral("更改完毕,请到房屋信息功能里查看!"));
}
