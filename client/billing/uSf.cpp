/*
 * Charging window over the shared dataset DM().cdsCb: the grid lists unpaid bills, and the bound
 * edits below show and edit that dataset's fields. The filter buttons reopen the dataset with
 * different statements. The late-fee buttons lock the bills, check them against the values first
 * read, and post the computed fee, arrears days and amounts. 编辑 and 保存 bracket a manual edit of
 * one bill. The other buttons hand the current bill to payment or printing, open the multi-bill
 * print dialog, or export the grid. m_previousLateFee is taken whenever the bill enters edit state
 * and is the baseline the amounts are adjusted against when the late-fee field loses focus.
 */
#include "client/billing/uSf.h"
#include "client/billing/StaleBills.h"
#include "client/core/Buttons.h"

#include "client/billing/PaymentData.h"
#include "client/billing/uPl_dysfd.h"
#include "client/billing/uSf_sub.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/HomePage.h"
#include "client/core/LockOrder.h"
#include "client/core/PaymentType.h"
#include "client/core/PrintReport.h"
#include "client/core/RecordHelpers.h"
#include "client/core/SqlCatalogue.h"
#include "client/tenancy/RoomRecords.h"
#include "lib/AllClass.h"
#include "lib/Form.h"
#include "lib/FormBase.h"
#include "platform/base/Clock.h"
#include "platform/bound/BoundComboBox.h"
#include "platform/bound/BoundDateEdit.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/bound/EnterMovesFocus.h"
#include "platform/bound/NumberEdits.h"
#include "platform/data/Dataset.h"
#include "platform/data/Transaction.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <array>

namespace {

using platform::GridColumn;
using State = platform::Dataset::State;
using Kind = GridColumn::Kind;

// The fee columns after the rent, in the order the late fee adds them.
constexpr std::array<const char *, 12> kOtherFees {
    "rsfy", "lsfy", "ydfy", "mqfy", "dsf", "swf", "field1", "field2", "field3", "field4", "field5", "field6"};
// kMeterFees and kUsages are parallel, and index i is meter i, captioned from MeterNames[i] at
// first show. The four meter fees are also the first four entries of kOtherFees.
constexpr std::array<const char *, 4> kMeterFees {"rsfy", "lsfy", "ydfy", "mqfy"};
constexpr std::array<const char *, 4> kUsages {"rsyl", "lsyl", "ydl", "mqyl"};
// These are the other eight entries of kOtherFees, in the order of m_feeLabels and FeeCaptions.
constexpr std::array<const char *, 8> kFixedFees {
    "dsf", "swf", "field1", "field2", "field3", "field4", "field5", "field6"};

// The object name is "edt" plus the field, for example "edtznj". The edit is bound to that field
// of DM().cdsCb, the dataset the grid shows.
template <class Edit> Edit *boundEdit(const char *field, QWidget *parent)
{
    // typing into a bill puts it into edit state
    return platform::MakeBound<Edit>(QStringLiteral("edt") + QString::fromLatin1(field), DM().cdsCb,
        QString::fromLatin1(field), platform::BoundInput::AutoEdit, parent);
}

platform::BoundLineEdit *boundLabel(const char *field, QWidget *parent)
{
    // Display-only counterpart of boundEdit, named "lbl" plus the field and drawn without a frame.
    auto *e = platform::MakeBound<platform::BoundLineEdit>(QStringLiteral("lbl") + QString::fromLatin1(field),
        DM().cdsCb, QString::fromLatin1(field), platform::BoundInput::ReadOnly, parent);
    e->setFrame(false);
    return e;
}

} // namespace

TfrmSf::TfrmSf(QWidget *parent)
    : QDialog(parent)
    , m_grid(new platform::DataGrid(this))
    , m_cdsTzd(new platform::Dataset(this))
    , m_edit1(new QLineEdit(this))
    , m_edit2(new QLineEdit(this))
    , m_btnEdit(NamedButton("btnEdit", QStringLiteral("编辑"), this))
    , m_btnSave(NamedButton("btnSave", QStringLiteral("保存"), this))
    , m_znj(nullptr)
{
    setObjectName(QStringLiteral("frmSf"));
    resize(1100, 760);
    m_cdsTzd->setObjectName(QStringLiteral("cdsTzd"));

    m_grid->setObjectName(QStringLiteral("cxGrid3"));
    GridColumn month = GridColumn::of(QStringLiteral("thismonth"), QStringLiteral("抄表月份"));
    month.summary = GridColumn::Summary::RowCount;
    month.summaryText = QStringLiteral("记录数：%1");
    m_grid->setColumns({month, GridColumn::of(QStringLiteral("glc"), QStringLiteral("管理处")),
        GridColumn::of(QStringLiteral("lxr"), QStringLiteral("客户名称")),
        GridColumn::of(QStringLiteral("fw_code"), QStringLiteral("房号")),
        GridColumn::of(QStringLiteral("fwcode"), QStringLiteral("内部编码")),
        GridColumn::lookup(QStringLiteral("kh_id"), QStringLiteral("银行帐号"), DM().cdsClient, QStringLiteral("id"),
            QStringLiteral("expand19")),
        GridColumn::of(QStringLiteral("ysje"), QStringLiteral("应收金额"), Kind::Money),
        GridColumn::of(QStringLiteral("zjyxq"), QStringLiteral("租金有效期"), Kind::Date),
        GridColumn::of(QStringLiteral("upthismonth"), QStringLiteral("上次抄表月份")),
        GridColumn::of(QStringLiteral("jzlx"), QStringLiteral("收费类型")),
        GridColumn::of(QStringLiteral("fwzj"), QStringLiteral("房租"), Kind::Money),
        GridColumn::of(QStringLiteral("jfdate1"), QStringLiteral("结算时间")),
        GridColumn::of(QStringLiteral("lxdh"), QStringLiteral("联系电话"))});
    m_grid->setDataset(bills());

    // 收费信息框
    auto *info = new QGroupBox(QStringLiteral("收费信息框"), this);
    info->setObjectName(QStringLiteral("GroupBox1"));
    auto *infoGrid = new QGridLayout(info);
    // Each pair takes three grid columns: the caption at col*3, the widget at col*3+1 and an
    // optional unit at col*3+2. Pair column 2 therefore uses grid columns 6 to 8.
    auto addPair = [infoGrid](int row, int col, const QString &caption, QWidget *w, const QString &unit = {}) {
        infoGrid->addWidget(new QLabel(caption), row, col * 3);
        infoGrid->addWidget(w, row, col * 3 + 1);
        if (!unit.isEmpty())
            infoGrid->addWidget(new QLabel(unit), row, col * 3 + 2);
    };
    addPair(0, 0, QStringLiteral("房号："), boundLabel("fw_code", info));
    addPair(0, 1, QStringLiteral("客户名称："), boundLabel("lxr", info));
    addPair(0, 2, QStringLiteral("联系电话："), boundLabel("lxdh", info));
    addPair(1, 0, QStringLiteral("结算时间："), boundLabel("jfdate1", info), QStringLiteral("（号）"));
    addPair(1, 1, QStringLiteral("抄表月份："), boundLabel("thismonth", info));
    addPair(1, 2, QStringLiteral("应收金额："), boundEdit<platform::BoundNumberEdit>("ysje", info),
        QStringLiteral("（元）"));
    auto *jzlx = boundEdit<platform::BoundComboBox>("jzlx", info);
    QStringList types;
    // The six payment types are offered in this order. btnSaveClick refuses any jzlx text that
    // PaymentTypeFromText does not accept.
    for (PaymentType t : {PaymentType::Monthly, PaymentType::TwoMonthly, PaymentType::Quarterly,
             PaymentType::HalfYearly, PaymentType::Yearly, PaymentType::Daily})
        types << PaymentTypeText(t);
    jzlx->setItems(types);
    addPair(2, 0, QStringLiteral("收费类型："), jzlx);
    addPair(2, 1, QStringLiteral("租金有效期："), boundEdit<platform::BoundDateEdit>("zjyxq", info));
    m_znj = boundEdit<platform::BoundNumberEdit>("znj", info);
    // eventFilter catches focus leaving the late-fee edit and rebalances the amounts.
    m_znj->installEventFilter(this);
    addPair(3, 0, QStringLiteral("滞纳金："), m_znj);
    auto *qfday = boundEdit<platform::BoundNumberEdit>("qfday", info);
    // Arrears days are written only by the late-fee calculation; the user cannot type them.
    qfday->setEnabled(false);
    addPair(3, 1, QStringLiteral("租金欠费天数："), qfday);

    // 费用框
    auto *fees = new QGroupBox(QStringLiteral("费用框"), info);
    fees->setObjectName(QStringLiteral("GroupBox3"));
    auto *feeGrid = new QGridLayout(fees);
    // Rows 0 to 3 hold meter i: its read-only usage and its editable fee, in grid columns 0 to 3.
    for (int i = 0; i < 4; ++i) {
        auto *usageLabel = new QLabel(fees);
        m_usageLabels << usageLabel;
        feeGrid->addWidget(usageLabel, i, 0);
        feeGrid->addWidget(boundLabel(kUsages[i], fees), i, 1);
        auto *feeLabel = new QLabel(fees);
        m_meterFeeLabels << feeLabel;
        feeGrid->addWidget(feeLabel, i, 2);
        feeGrid->addWidget(boundEdit<platform::BoundNumberEdit>(kMeterFees[i], fees), i, 3);
    }
    for (int i = 0; i < int(kFixedFees.size()); ++i) {
        auto *label = new QLabel(fees);
        m_feeLabels << label;
        const int row = i / 2;
        // The eight fixed fees sit two label and edit pairs per row, from column 4. For example, i
        // = 5 goes to row 2, with the label in column 6 and the edit in column 7.
        const int col = 4 + (i % 2) * 2;
        feeGrid->addWidget(label, row, col);
        feeGrid->addWidget(boundEdit<platform::BoundNumberEdit>(kFixedFees[i], fees), row, col + 1);
    }
    feeGrid->addWidget(new QLabel(QStringLiteral("房屋租金："), fees), 4, 0);
    feeGrid->addWidget(boundEdit<platform::BoundNumberEdit>("fwzj", fees), 4, 1);
    feeGrid->addWidget(new QLabel(QStringLiteral("（元）"), fees), 4, 2);
    // The fee box fills row 4 of the info grid across all nine columns of the three pairs.
    infoGrid->addWidget(fees, 4, 0, 1, 9);

    // 快速定位
    auto *filter = new QGroupBox(QStringLiteral("快速定位"), this);
    filter->setObjectName(QStringLiteral("GroupBox2"));
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit2->setObjectName(QStringLiteral("Edit2"));
    auto *btnQuery = NamedButton("btnQuery", QStringLiteral("查询显示"), filter);
    auto *btnAll = NamedButton("btnAll", QStringLiteral("全部数据"), filter);
    auto *btnBank = NamedButton("btnBank", QStringLiteral("银行租户"), filter);
    auto *btnNoBank = NamedButton("btnNoBank", QStringLiteral("非银行租户"), filter);
    auto *filterRow = new QHBoxLayout(filter);
    filterRow->addWidget(new QLabel(QStringLiteral("房号："), filter));
    filterRow->addWidget(m_edit1);
    filterRow->addWidget(new QLabel(QStringLiteral("内部编码："), filter));
    filterRow->addWidget(m_edit2);
    for (QPushButton *b : {btnQuery, btnAll, btnBank, btnNoBank})
        filterRow->addWidget(b);
    filterRow->addStretch();

    auto *btnPrintMany = NamedButton("btnPrintMany", QStringLiteral("多单合打"), this);
    auto *btnPrintOne = NamedButton("btnPrintOne", QStringLiteral("单个通知单"), this);
    auto *btnLateFee = NamedButton("btnLateFee", QStringLiteral("单个计算滞纳金"), this);
    auto *btnLateFeeAll = NamedButton("btnLateFeeAll", QStringLiteral("批量计算滞纳金"), this);
    auto *btnPay = NamedButton("btnPay", QStringLiteral("收费"), this);
    auto *btnExport = NamedButton("btnExport", QStringLiteral("导出"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b :
        {btnPrintMany, btnPrintOne, btnLateFee, btnLateFeeAll, m_btnEdit, m_btnSave, btnPay, btnExport})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *note = new QLabel(
        QStringLiteral("说明：如多次收租，则第一次必需把房租收完，剩余的款项的滞纳金将按非房租的滞纳率核算。"), this);
    note->setObjectName(QStringLiteral("Label_note"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(m_grid, 1);
    layout->addWidget(info);
    layout->addWidget(note);
    layout->addLayout(buttons);
    platform::OnClickGuarded(btnAll, this, &TfrmSf::btnAllClick);
    platform::OnClickGuarded(btnQuery, this, &TfrmSf::btnQueryClick);
    platform::OnClickGuarded(btnBank, this, &TfrmSf::btnBankClick);
    platform::OnClickGuarded(btnNoBank, this, &TfrmSf::btnNoBankClick);
    platform::OnClickGuarded(btnLateFee, this, &TfrmSf::CalcLateFee);
    platform::OnClickGuarded(btnLateFeeAll, this, &TfrmSf::CalcLateFeesAll);
    platform::OnClickGuarded(m_btnEdit, this, &TfrmSf::btnEditClick);
    platform::OnClickGuarded(m_btnSave, this, &TfrmSf::btnSaveClick);
    platform::OnClickGuarded(btnPay, this, &TfrmSf::btnPayClick);
    platform::OnClickGuarded(btnPrintOne, this, &TfrmSf::btnPrintOneClick);
    platform::OnClickGuarded(btnPrintMany, this, &TfrmSf::btnPrintManyClick);
    platform::OnClickGuarded(btnExport, this, &TfrmSf::btnExportClick);

    // the previous late fee is the one the bill had when its editing began, however it began
    connect(bills(), &platform::Dataset::stateChanged, this, [this](platform::Dataset::State state) {
        if (state == State::Edit)
            takePreviousLateFee();
    });
    m_btnSave->setEnabled(false);
    // a payment, a late fee or a re-read that ends the edit ends "编辑" as well
    LeaveEditModeWhenRowEnds(
        this, bills(), [this] { return m_btnSave->isEnabled(); }, [this] { setEditButtons(false); });
    platform::EnterMovesFocus::install(this);
}

TfrmSf::~TfrmSf()
{
    // an edit left pending when the window closes is dropped
    if (HasDM() && bills()->state() == State::Edit)
        platform::guarded([this] { bills()->Cancel(); });
    RefreshHomeCountersIfShown(); // bills may have been paid
}

platform::Dataset *TfrmSf::bills() const
{
    return DM().cdsCb;
}

void TfrmSf::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    const AppState &app = appState();
    // m_feeLabels[i] is captioned from FeeCaptions[i], so FeeCaptions needs at least eight
    // entries; MeterNames needs four.
    for (int i = 0; i < m_feeLabels.size(); ++i)
        m_feeLabels[i]->setText(app.FeeCaptions[size_t(i)] + QStringLiteral("："));
    for (int i = 0; i < 4; ++i) {
        m_usageLabels[i]->setText(app.MeterNames[size_t(i)] + QStringLiteral("用量："));
        m_meterFeeLabels[i]->setText(app.MeterNames[size_t(i)] + QStringLiteral("费用："));
    }
    // After the captions are set, the full unpaid list is loaded, as 全部数据 would load it.
    platform::guarded([this] { btnAllClick(); });
}

bool TfrmSf::eventFilter(QObject *watched, QEvent *event)
{
    // Only focus-out on the late-fee edit is acted on, and the event is still passed on.
    if (watched == m_znj && event->type() == QEvent::FocusOut)
        platform::guarded([this] { edtZnjExit(); });
    return QDialog::eventFilter(watched, event);
}

void TfrmSf::openList(int bankFilter)
{
    // A negative value means the unfiltered list, ignoring both edits. Any other value is a
    // payments::BankFilter, combined with the typed room code and internal code.
    if (bankFilter < 0) {
        rooms::OpenStatement(*bills(), payments::UnpaidBillsSql());
        return;
    }
    rooms::OpenStatement(
        *bills(), payments::UnpaidBillsFilterSql(m_edit1->text(), m_edit2->text(), payments::BankFilter(bankFilter)));
}

void TfrmSf::btnAllClick()
{
    openList(-1);
}

void TfrmSf::btnQueryClick()
{
    openList(int(payments::BankFilter::Any));
}

void TfrmSf::btnBankClick()
{
    openList(int(payments::BankFilter::WithAccount));
}

void TfrmSf::btnNoBankClick()
{
    openList(int(payments::BankFilter::WithoutAccount));
}

void TfrmSf::takePreviousLateFee()
{
    platform::Dataset &cb = *bills();
    // A closed or empty list leaves the previous value as it was.
    if (cb.Active() && !cb.IsEmpty())
        m_previousLateFee = cb.FieldByName(QStringLiteral("znj")).AsFloat();
}

bool TfrmSf::applyLateFee(const latefee::LateFeeSettings &settings, const QDate &today)
{
    platform::Dataset &cb = *bills();
    // The row enters edit before any check. A missing reading date therefore returns false with
    // the edit still pending and nothing posted.
    if (cb.state() != State::Edit)
        cb.Edit();
    const std::optional<int> days
        = latefee::DaysSinceReading(cb.FieldByName(QStringLiteral("cbdatetime")).AsDate(), today);
    if (!days) {
        platform::messages().messageBox(QStringLiteral("房号 %1 的账单没有抄表日期,不能计算滞纳金!")
                                            .arg(cb.FieldByName(QStringLiteral("fw_code")).AsString()));
        return false;
    }
    latefee::BillFees fees;
    fees.Rent = cb.FieldByName(QStringLiteral("fwzj")).AsFloat();
    // Others[i] is filled index by index in kOtherFees order.
    for (size_t i = 0; i < kOtherFees.size(); ++i)
        fees.Others[i] = cb.FieldByName(QString::fromLatin1(kOtherFees[i])).AsFloat();
    const latefee::LateFee fee = latefee::CalcLateFee(fees, *days, settings);
    cb.FieldByName(QStringLiteral("qfday")).SetValue(fee.ArrearsDays);
    cb.FieldByName(QStringLiteral("znj")).SetValue(fee.Fee);
    // Both ysje and ssje receive the new amount due, and the row is posted at once.
    cb.FieldByName(QStringLiteral("ysje")).SetValue(fee.AmountDue);
    cb.FieldByName(QStringLiteral("ssje")).SetValue(fee.AmountDue);
    cb.Post();
    return true;
}

namespace {

latefee::LateFeeSettings currentSettings()
{
    const AppState &app = appState();
    // The rent and other-fee rates, their grace days and the rounding setting are read from app
    // state on every calculation.
    return latefee::ReadLateFeeSettings(
        app.RentLateRate, app.RentGraceDays, app.OtherLateRate, app.OtherGraceDays, app.RoundMoney);
}

} // namespace

void TfrmSf::CalcLateFee()
{
    platform::Dataset &cb = *bills();
    if (!cb.Active() || cb.IsEmpty())
        return;
    // If CheckNumberEdits rejects a typed number in this window, the method stops before any lock
    // is taken.
    if (!platform::CheckNumberEdits(this))
        return;
    const latefee::LateFeeSettings settings = currentSettings(); // a bad setting stops here, nothing posted
    // Snapshot of the bill as listed, compared against the database once the row is locked.
    const stale::BillAsRead read = stale::ReadBill(cb);
    bool done = false;
    // This is ReloadWhenChanged's second handler: it drops the pending edit, rereads the list and
    // leaves edit mode.
    const auto readAgain = [this, &cb] {
        if (cb.state() == State::Edit)
            cb.Cancel();
        cb.Requery();
        setEditButtons(false);
    };
    stale::ReloadWhenChanged(
        [&] {
            platform::RunOperation(
                cb.Database(),
                [&] {
                    // Only this bill's row is locked, by the id from the snapshot.
                    LockMoneyRows({.Bills = {read.Id.toLongLong()}});
                    // paid, deleted or corrected by another desk since the list was read: refused
                    stale::RequireBillAsRead(read, stale::kUnpaidBillChanged);
                    done = applyLateFee(settings, platform::clock().today());
                },
                [&] { RequirePending(cb); });
        },
        readAgain);
    // done is true only when applyLateFee posted, so a refused or dateless bill gets no success
    // message.
    if (done)
        platform::messages().messageBox(QStringLiteral("计算滞纳金处理完毕！"));
    // Edit mode ends whatever the outcome, because the row was posted, dropped or reread.
    setEditButtons(false);
}

void TfrmSf::CalcLateFeesAll()
{
    platform::Dataset &cb = *bills();
    if (!cb.Active() || cb.IsEmpty())
        return;
    if (!platform::CheckNumberEdits(this))
        return;
    const latefee::LateFeeSettings settings = currentSettings();
    const QDate today = platform::clock().today();
    bool done = true;
    // Thrown only to abort RunOperation when a bill cannot be computed, and swallowed by the first
    // catch below.
    struct Stopped
    { };
    // Unlike the single-bill handler, this one leaves the edit buttons to the end of the method.
    auto readAgain = [&cb] {
        if (cb.state() == State::Edit)
            cb.Cancel();
        cb.Requery();
    };
    try {
        platform::RunOperation(
            cb.Database(),
            [&] {
                // every listed bill, in the one order, before the first is changed
                QList<qint64> ids;
                // Ids are read by row and column index, so collecting them does not move the
                // cursor.
                const int idColumn = cb.FieldIndex(QStringLiteral("id"));
                for (int row = 0; row < cb.RecordCount(); ++row)
                    ids << cb.Value(row, idColumn).toLongLong();
                LockMoneyRows({.Bills = ids});
                // one bill paid, deleted or corrected by another desk since the list was read refuses them all
                QList<stale::BillAsRead> read;
                // Here the cursor is moved row by row, because ReadBill reads the current row.
                for (int row = 0; row < cb.RecordCount(); ++row) {
                    cb.SetRow(row);
                    read << stale::ReadBill(cb);
                }
                stale::RequireBillsAsRead(read, stale::kUnpaidBillChanged);
                // The loop stops at the first bill applyLateFee refuses, with the cursor left on
                // that row. processEvents keeps the window painted between bills without taking
                // input.
                for (int row = 0; row < cb.RecordCount() && done; ++row) {
                    cb.SetRow(row);
                    done = applyLateFee(settings, today);
                    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                }
                if (!done)
                    throw Stopped {};
            },
            readAgain);
    } catch (const Stopped &) {
    } catch (...) {
        readAgain();
        throw;
    }
    if (!done) {
        // rolled back: the list shows what the database holds
        if (cb.state() == State::Edit)
            cb.Cancel();
        // After the reread, the cursor goes back to the same row index.
        const int row = cb.Row();
        cb.Requery();
        cb.SetRow(row);
    }
    setEditButtons(false);
    if (done)
        platform::messages().messageBox(QStringLiteral("批量计算滞纳金处理完毕！"));
}

void TfrmSf::setEditButtons(bool editing)
{
    m_btnEdit->setEnabled(!editing);
    m_btnSave->setEnabled(editing);
}

void TfrmSf::btnEditClick()
{
    platform::Dataset &cb = *bills();
    if (!cb.Active() || cb.IsEmpty()) {
        platform::messages().messageBox(QStringLiteral("没有可编辑的数据!"));
        return;
    }
    // When the bill is already in edit state, no stateChanged fires, so the baseline is taken
    // here.
    takePreviousLateFee();
    if (cb.state() != State::Edit)
        cb.Edit();
    // Save later acts only while the current row still has this id.
    m_editedBillId = cb.FieldByName(QStringLiteral("id")).AsLargeInt();
    setEditButtons(true);
}

void TfrmSf::edtZnjExit()
{
    platform::Dataset &cb = *bills();
    // Nothing happens while the bill is not being edited or while the typed fee is not a valid
    // number.
    if (cb.state() != State::Edit || !m_znj->isValidNumber())
        return;
    const double lateFee = cb.FieldByName(QStringLiteral("znj")).AsFloat();
    for (const char *name : {"ysje", "ssje"}) {
        platform::Field f = cb.FieldByName(QString::fromLatin1(name));
        // Each amount is recomputed by AddDifference from its current value, the new fee and the
        // baseline.
        f.SetValue(latefee::AddDifference(f.AsFloat(), lateFee, m_previousLateFee));
    }
    // The baseline moves to the fee just applied, so the next exit compares against it.
    m_previousLateFee = lateFee;
}

void TfrmSf::btnSaveClick()
{
    platform::Dataset &cb = *bills();
    // only the bill "编辑" began on, and only while its edit is pending
    if (!cb.Active() || cb.IsEmpty() || cb.state() != State::Edit
        || cb.FieldByName(QStringLiteral("id")).AsLargeInt() != m_editedBillId) {
        // Pressing 保存 when the edit is gone or belongs to another bill just leaves edit mode.
        setEditButtons(false);
        return;
    }
    if (!platform::CheckNumberEdits(this))
        return;
    // An unknown payment type keeps the edit pending so it can be corrected and saved again.
    if (!PaymentTypeFromText(cb.FieldByName(QStringLiteral("jzlx")).AsString())) {
        platform::messages().messageBox(
            QStringLiteral("收费类型不正确,请选择月交租、双月交租、季度交租、半年交租、年交租或按天交租!"));
        return;
    }
    // If the bill changed elsewhere, the pending edit is dropped, the list reread and edit mode
    // left.
    stale::ReloadWhenChanged([&cb] { payments::SaveBill(cb); },
        [this, &cb] {
            if (cb.state() == State::Edit)
                cb.Cancel();
            cb.Requery();
            setEditButtons(false);
        });
    setEditButtons(false);
}

void TfrmSf::btnPayClick()
{
    platform::Dataset &cb = *bills();
    if (!cb.Active() || cb.IsEmpty()) {
        platform::messages().messageBox(QStringLiteral("没有可收费的抄表记录!"));
        return;
    }
    // The current bill's room code must not be empty.
    if (!CheckAllNotEmpty({cb.FieldByName(QStringLiteral("fw_code")).AsString()}, {QStringLiteral("房号")}))
        return;
    if (!platform::CheckNumberEdits(this))
        return;
    PaymentDialog().Execute(cb);
}

void TfrmSf::btnPrintOneClick()
{
    platform::Dataset &cb = *bills();
    // A bill whose fw_id is 0 is refused like an empty list.
    if (!cb.Active() || cb.IsEmpty() || cb.FieldByName(QStringLiteral("fw_id")).AsLargeInt() == 0) {
        platform::messages().messageBox(QStringLiteral("没有数据打印"));
        return;
    }
    // The catalogue statement numbered 24 takes the bill id; the print job carries it with its
    // parameters and m_cdsTzd as the job's dataset.
    const SqlStatement statement = GetSql(24, cb.FieldByName(QStringLiteral("id")).Value());
    PrintJob job;
    job.TemplateFile = QStringLiteral("bill.frf");
    job.Data = m_cdsTzd;
    job.Sql = statement.Sql;
    job.Params = statement.Params;
    job.DatasetName = QStringLiteral("frDBDataSet1");
    job.Notice = true;
    PrintTemplate(job);
}

void TfrmSf::btnPrintManyClick()
{
    // Opens the tick-and-print dialog through FormBase.
    GetAllClass().FormBase().ShowForm<TfrmPl_dysfd>();
}

void TfrmSf::btnExportClick()
{
    // Exports the grid as shown.
    GetAllClass().Form().ExportGridToExcel(*m_grid);
}
