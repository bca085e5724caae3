/*
 * Extends the monthly reading window into the combined reading-and-charging window. A read-only
 * group under the grid shows the current bill's rent, amount due, each meter's usage and fee and
 * eight further fees, all bound to the same bills dataset. Print and charge buttons join the bar,
 * and after a save or a payment the list is re-read and the same bill is made current again.
 */
#include "client/billing/uOperation1.h"

#include "client/billing/PaymentHook.h"
#include "client/core/AppState.h"
#include "client/core/PrintReport.h"
#include "client/core/RecordHelpers.h"
#include "client/core/SqlCatalogue.h"
#include "platform/base/Clock.h"
#include "platform/bound/BoundLineEdit.h"
#include "platform/data/Dataset.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

// Builds a read-only display bound to one bill field, with an object name of lbl_ followed by the
// field name.
platform::BoundLineEdit *amount(const char *field, platform::Dataset *query, QWidget *parent)
{
    auto *edit = new platform::BoundLineEdit(parent);
    edit->setObjectName(QStringLiteral("lbl_") + QString::fromLatin1(field));
    edit->bind(query, QString::fromLatin1(field));
    edit->setReadOnly(true);
    edit->setMaximumWidth(110);
    return edit;
}

} // namespace

TfrmOperation1::TfrmOperation1(QWidget *parent)
    : TfrmOperation(3, ReadingWindow::Combined, parent)
{
    auto *box = new QGroupBox(QStringLiteral("收费框"), belowGrid());
    box->setObjectName(QStringLiteral("GroupBox4"));
    auto *layout = new QGridLayout(box);
    const AppState &app = appState();
    int column = 0;
    // Places a caption and its amount at the current pair of columns, in row 0 or 1. Rent and
    // amount due take columns 0–1 and the meters take 2–9.
    auto add = [&](const QString &caption, const char *field, int row) {
        layout->addWidget(new QLabel(caption, box), row, column);
        layout->addWidget(amount(field, &bills(), box), row, column + 1);
    };
    add(QStringLiteral("房租:"), "fwzj", 0);
    add(QStringLiteral("应收金额:"), "ysje", 1);
    column += 2;
    const char *const usages[] = {"rsyl", "lsyl", "ydl", "mqyl"};
    const char *const fees[] = {"rsfy", "lsfy", "ydfy", "mqfy"};
    for (int i = 0; i < 4; ++i) {
        add(app.MeterNames[std::size_t(i)] + QStringLiteral("用量："), usages[i], 0);
        add(app.MeterNames[std::size_t(i)] + QStringLiteral("费用："), fees[i], 1);
        column += 2;
    }
    const char *const feeFields[] = {"dsf", "swf", "field1", "field2", "field3", "field4", "field5", "field6"};
    // The fees go two to a pair of columns from column 10 on, so i = 2 lands at row 0, column 12
    // and i = 7 at row 1, column 16.
    for (int i = 0; i < 8; ++i) {
        if (i % 2 == 0 && i > 0)
            column += 2;
        add(app.FeeCaptions[std::size_t(i)] + QStringLiteral("："), feeFields[i], i % 2);
    }
    belowGrid()->layout()->addWidget(box);

    auto *print = addButton("btnPrint", QStringLiteral("打印收费单"));
    auto *charge = addButton("btnCharge", QStringLiteral("收费"));
    platform::OnClickGuarded(print, this, &TfrmOperation1::btnPrintClick);
    platform::OnClickGuarded(charge, this, &TfrmOperation1::btnChargeClick);
}

void TfrmOperation1::afterSave(qint64 id)
{
    // rereadList repeats the last search, and Locate then makes the saved bill current.
    rereadList();
    bills().Locate(QStringLiteral("id"), id);
}

void TfrmOperation1::btnChargeClick()
{
    if (!bills().Active() || bills().IsEmpty()) {
        platform::messages().messageBox(QStringLiteral("没有可收费的抄表记录!"));
        return;
    }
    const BillPaymentDialogFn &dialog = BillPaymentDialog();
    // An empty dialog function makes the click do nothing.
    if (!dialog)
        return;
    // the payment reads the list again, which no longer holds the paid bill: it is kept in view and current
    const qint64 id = bills().FieldByName(QStringLiteral("id")).AsLargeInt();
    // The callback may run after the window is gone, and the QPointer turns it into a no-op in
    // that case.
    const QPointer<TfrmOperation1> self(this);
    dialog(bills(), [self, id] {
        if (!self)
            return;
        platform::guarded([&] {
            self->rereadList(id);
            self->bills().Locate(QStringLiteral("id"), id);
        });
    });
}

void TfrmOperation1::btnPrintClick()
{
    // Printing needs a current row that has a room.
    if (!bills().Active() || bills().Row() < 0 || bills().FieldByName(QStringLiteral("fw_id")).IsNull()) {
        platform::messages().messageBox(QStringLiteral("没有数据打印"));
        return;
    }
    // Statement 24 of the catalogue, keyed by the current bill's id, feeds the bill.frf template.
    const SqlStatement st = GetSql(24, bills().FieldByName(QStringLiteral("id")).AsLargeInt());
    // The print dataset is created once as a child of the window and found again by name on later
    // prints.
    auto *print = findChild<platform::Dataset *>(QStringLiteral("cdsTzd"));
    if (!print) {
        print = new platform::Dataset(this);
        print->setObjectName(QStringLiteral("cdsTzd"));
    }
    PrintJob job;
    job.TemplateFile = QStringLiteral("bill.frf");
    job.Data = print;
    job.Sql = st.Sql;
    job.Params = st.Params;
    job.Notice = true;
    PrintTemplate(job);
}
