/*
 * Drives the billing windows through an OperatorDesk against one seeded room that has one tenancy
 * and one part-paid bill, and checks that each window refuses its save once another desk has
 * changed what it read. Each data row pairs a window operation (Op) with a concurrent change
 * (Change) and the exact refusal text. open() opens and fills the window, meanwhile() applies the
 * change through the billing library or plain SQL, moneyRows() takes a snapshot, and save() makes
 * the last click. Operations on an unpaid bill first create that bill through the reading window,
 * so m_januaryBill must be set before open() and meanwhile() use it. Afterwards the only
 * non-question message must be the refusal, the snapshot must be unchanged and the room must still
 * owe what its tenancy and settled bills owe.
 */
#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "SqlTestHelpers.h"

#include "client/billing/Checkout.h"
#include "client/billing/PaymentData.h"
#include "client/billing/StaleBills.h"
#include "client/billing/uSf1Data.h"
#include "client/billing/uSf2Data.h"
#include "client/billing/uSf_sub.h"
#include "client/core/AppState.h"
#include "lib/AllClass.h"
#include "platform/base/Clock.h"
#include "platform/data/Dataset.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

// A window keeps what it read. When another desk settles, pays, collects on, corrects or deletes the bill it shows,
// or checks its room out (and lets it again), its save is refused with its own sentence, writes nothing and reads
// its list again; every room's balance stays what its current tenancy's bills and check-in still owe.
using namespace desk;

namespace {

using testsql::cents;

using testsql::exec;

// Id of the seeded settled bill (isover = 1), which still has a balance owed. The arrears,
// correction and deletion operations target it; the other operations target m_januaryBill.
constexpr qint64 kPaidBill = 900;

// 张三 in A#101 since 13 December 2026 (deposit 1000), paid to 5 January 2027; December's bill 1367.85 paid 1230 on
// 22 December, 137.85 still owed, which is what the room owes. Every meter priced 1.
bool seed()
{
    // The inserts are chained with && so the first failing statement ends the seeding and init()'s
    // QVERIFY fails. The amounts agree with each other: 1219.35 + 68.5 + 80 = 1367.85 charged, and
    // 1367.85 − 1230 paid = 137.85 owed. That is also the room's yskye, so
    // expectRoomOwesItsBills() holds before any change (0 on the tenancy + 137.85 on the bill).
    return exec("insert into baseinfo (id, flag, code, expand4) values (90, 16, 'A', 'A')")
        && exec(
            "insert into baseinfo (id, flag, code, expand7, expand10, expand5, expand13, expand14, z1, z2, z3, z4, "
            "zjyxq, expand30, yskye) values (101, 4, 'A#101', 'A', 1, 1500, 0, 0, 1, 1, 1, 1, '2027-01-05', '一处', "
            "137.85)")
        && exec("insert into baseinfo (id, flag, name, expand4, istrue) values (301, 2, '张三', '13800000000', 1)")
        && exec("insert into baseinfo (id, flag, name, expand4, istrue) values (302, 2, '李四', '13900000000', 1)")
        && exec(
            "insert into client_into (id, fw_id, fw_code, kh_id, zkhname, jzlx, jfdate, startdate, enddate, "
            "jznum, ls, df, cs_cb_date, zjyxq, zjyxq_zx, sbyj, yskye, istrue) values (401, 101, 'A#101', 301, '张三', "
            "'月交租', 5, '2026-12-13', '2027-12-13', 1, 100, 2000, '2026-12-13', '2027-01-05', '2027-01-05', 1000, 0, "
            "1)")
        && exec(
            "insert into cb (id, fw_id, fw_code, fwcode, glc, kh_id, lxr, thismonth, cb_year, cb_month, cbdatetime, "
            "jzlx, zjyxq, fwzj, lsfy, ydfy, zj, ysje, ssje, yskye, cldate, isover, istrue, iscb) values (900, 101, "
            "'A#101', 'A101', '一处', 301, '张三', 202612, '2026', '12', '2026-12-13', '月交租', '2027-01-05', "
            "1219.35, "
            "68.5, 80, 1367.85, 1367.85, 1230, 137.85, '2026-12-22', 1, 1, 1)")
        && exec("insert into maxvalue (tablename, id) values ('cb', 1000)");
}

// What the windows do.
enum class Op {
    Instalment, // 补收租费用: 新增, 37.85 collected, 保存
    ArrearsLateFee, // 补收租费用: 算滞纳金
    Correction, // 收费数据纠正: 编辑, 欠费余额 100, 保存
    Deletion, // 收费数据纠正: 删除
    Payment, // 租户交钱: 编辑, 收费, 确定
    BillSave, // 租户交钱: 编辑, a fee typed, 保存
    LateFee, // 租户交钱: 单个计算滞纳金
    LateFeeAll, // 租户交钱: 批量计算滞纳金
    NewReading, // 单个抄表: January of A#101, 保存
    ReadingCorrection, // 单个抄表: 编辑 January's bill, 保存
    ReadingDeletion, // 单个抄表: 删除 January's bill
};

// What another desk did meanwhile.
enum class Change {
    CheckedOut, // 退房处理 of A#101, its debt taken from the deposit
    LetAgain, // checked out, then 李四 checked in
    Collected, // 37.85 collected on December's bill
    Corrected, // December's bill corrected to owe 100
    Deleted, // the bill deleted
    Paid, // January's bill paid in full
    Charged, // a late fee of 5 charged on January's bill
};

// True for the operations whose window works on the unpaid January bill, which readJanuary() must
// create first and which meanwhile() then changes. NewReading is not included because it is the
// operation that types that reading itself; the remaining operations work on kPaidBill.
bool onUnpaidBill(Op op)
{
    return op == Op::Payment || op == Op::BillSave || op == Op::LateFee || op == Op::LateFeeAll
        || op == Op::ReadingCorrection || op == Op::ReadingDeletion;
}

// Every row that money moves, as the engine reads it back.
QStringList rows(const char *sql)
{
    // Constructing the query with its text executes it on the default connection. Each result row
    // becomes its column values joined by '|', in query order, so two snapshots compare equal only
    // when every value of every row matches.
    QSqlQuery q(QString::fromUtf8(sql));
    QStringList out;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

QStringList moneyRows()
{
    // Concatenates bills, tenancies, rooms (flag 4), the flag 117 and 118 rows, and tf rows, each
    // ordered by id so an untouched database yields an identical list. A refused save must leave
    // this equal to the list taken just before the click.
    return rows("select id, isover, istrue, fwzj, lsfy, ydfy, dsf, znj, qfday, ysje, ssje, yskye from cb order by id")
        + rows("select id, istrue, yskye, tfdate from client_into order by id")
        + rows("select id, yskye, expand10, zjyxq from baseinfo where flag = 4 order by id")
        + rows("select id, flag, bm_id, expand12 from baseinfo where flag in (117, 118) order by id")
        + rows("select id, yskye, tfje from tf order by id");
}

platform::Dataset &openBill(platform::Dataset &bill, qint64 id)
{
    // Loads the one cb row with that id into the caller's dataset through a bound parameter and
    // returns the same dataset, so calls chain as in openBill(row, bill).Edit().
    GetAllClass().DataType().OpenSql(QStringLiteral("select * from cb where id = ?"), bill, {id});
    return bill;
}

} // namespace

// Each test function gets a fresh fixture and desk from init(). m_januaryBill is set only by
// readJanuary() and stays 0 when the operation works on the paid bill.
class StaleBillsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<OperatorDesk> m_desk;
    qint64 m_januaryBill = 0;

    RecordingMessages &messages() { return m_fx->env().messages(); }

    // "单个抄表" of A#101 for January 2027, the room chosen with "选".
    void typeJanuaryReading(QWidget *reading)
    {
        // Starts a new reading, sets its year and month, and picks the room's row from the
        // selection dialog. The readings 112 and 2150 exceed the tenancy's starting ls 100 and df
        // 2000, so the saved bill charges for usage.
        press(reading, "btnAdd");
        typeSpin(reading, "seYear", 2027);
        typeSpin(reading, "seMonth", 1);
        WALK(pickRow(reading, "btnSel", "frmSel_fw", "cxGrid2", "code", QStringLiteral("A#101")));
        type(reading, "edtLs", QStringLiteral("112"));
        type(reading, "edtDf", QStringLiteral("2150"));
    }

    // January's reading saved through the window: the unpaid bill the payment windows work on.
    void readJanuary()
    {
        // The save must show no message at all. The new bill is then found by thismonth 202701,
        // which assumes it is the only bill of that month.
        QPointer<QWidget> reading = m_desk->runAction("act_sf_cb");
        QVERIFY(reading);
        WALK(typeJanuaryReading(reading));
        press(reading, "btnSave");
        QCOMPARE(messages().texts(), QStringList());
        shut(reading);
        m_januaryBill = testsql::scalar(QStringLiteral("select id from cb where thismonth = 202701")).toLongLong();
        QVERIFY(m_januaryBill > 0);
    }

    // The window opened through the main window and worked up to its last click.
    QPointer<QWidget> open(Op op)
    {
        // Returns the window with its edit typed but not yet saved. The test then requires that
        // nothing was said during these steps, so a window that warns on opening fails there.
        QPointer<QWidget> w;
        switch (op) {
        case Op::Instalment:
        case Op::ArrearsLateFee:
            w = m_desk->runAction("act_szyskjs");
            // Rows are chosen by the id column value, not by position, so the list's sort order
            // does not matter.
            clickRow(w, "cxGrid3", "id", kPaidBill);
            if (op == Op::Instalment) {
                press(w, "btnAdd");
                type(w, "edtexpand12", QStringLiteral("37.85"));
            }
            break;
        case Op::Correction:
        case Op::Deletion:
            w = m_desk->runAction("act_sf1");
            press(w, "btnRefresh");
            clickRow(w, "cxGrid3", "id", kPaidBill);
            if (op == Op::Correction) {
                press(w, "btnEdit");
                type(w, "edtyskye", QStringLiteral("100"));
            }
            break;
        case Op::Payment:
        case Op::BillSave:
        case Op::LateFee:
        case Op::LateFeeAll:
            w = m_desk->runAction("act_sf");
            clickRow(w, "cxGrid3", "id", m_januaryBill);
            if (op == Op::Payment) {
                press(w, "btnEdit");
                press(w, "btnPay");
                QWidget *dialog = &m_desk->payment();
                // qFail only records the failure and does not leave this function; the test
                // returns when it sees currentTestFailed() after open().
                if (!dialog->isVisible())
                    QTest::qFail("the payment dialog did not open", __FILE__, __LINE__);
                // Types back the amount the dialog itself filled in, so the payment offered is the
                // one computed from the bill as the window read it, before the other desk's
                // change.
                type(dialog, "edtssje", control<QLineEdit>(dialog, "edtssje")->text());
            } else if (op == Op::BillSave) {
                press(w, "btnEdit");
                type(w, "edtdsf", QStringLiteral("40"));
            }
            break;
        case Op::NewReading:
            w = m_desk->runAction("act_sf_cb");
            typeJanuaryReading(w);
            break;
        case Op::ReadingCorrection:
        case Op::ReadingDeletion:
            w = m_desk->runAction("act_sf_cb");
            clickRow(w, "cxGrid1", "id", m_januaryBill);
            if (op == Op::ReadingCorrection) {
                press(w, "btnEdit");
                type(w, "edtLs", QStringLiteral("113"));
            }
            break;
        }
        return w;
    }

    // The last click.
    void save(Op op, QWidget *w)
    {
        // The instalment and both deletions ask a question before acting, so a yes answer is
        // queued before the click. The test later drops messages of kind "ask", leaving only the
        // refusal.
        switch (op) {
        case Op::Instalment:
            messages().queueAnswer(true);
            press(w, "btnSave");
            break;
        case Op::ArrearsLateFee:
            press(w, "btnZnj");
            break;
        case Op::Correction:
        case Op::BillSave:
        case Op::NewReading:
        case Op::ReadingCorrection:
            press(w, "btnSave");
            break;
        case Op::Deletion:
        case Op::ReadingDeletion:
            messages().queueAnswer(true);
            press(w, "btnDelete");
            break;
        case Op::Payment:
            // A payment's last click is OK in the payment dialog that open() left showing, not a
            // button of the list window.
            press(&m_desk->payment(), "btnOk");
            break;
        case Op::LateFee:
            press(w, "btnLateFee");
            break;
        case Op::LateFeeAll:
            press(w, "btnLateFeeAll");
            break;
        }
    }

    // Another workstation, through the operations its windows run.
    void meanwhile(Change change, qint64 bill)
    {
        // Acts as the other workstation, using the library calls its windows run (checkout,
        // arrears, corrections, payments) or direct SQL where only a raw row change is needed.
        // today comes from the fixture clock set in init().
        const QDate today = platform::clock().today();
        platform::Dataset row;
        switch (change) {
        case Change::LetAgain:
        case Change::CheckedOut: {
            platform::Dataset tf;
            // Settles room 101 and commits the check-out, which must report Done so that later
            // steps start from a finished check-out.
            checkout::StartSettlementRow(tf, QStringLiteral("101"), QStringLiteral("A#101"), QStringLiteral("一处"));
            QCOMPARE(int(checkout::CommitCheckout(tf)), int(checkout::CommitResult::Done));
            if (change == Change::LetAgain) {
                // For LetAgain a second tenancy (id 402) owing 0 is inserted. The room's expand10
                // is set back to 1, as it was in the seeded let room, and tenant 302 is linked to
                // room 101 through expand8.
                QVERIFY(exec("insert into client_into (id, fw_id, fw_code, kh_id, zkhname, jzlx, jfdate, startdate, "
                             "enddate, jznum, ls, df, sbyj, yskye, istrue) values (402, 101, 'A#101', 302, '李四', "
                             "'月交租', 5, '2027-01-05', '2028-01-05', 1, 100, 2000, 1000, 0, 1)"));
                QVERIFY(exec("update baseinfo set expand10 = 1 where id = 101"));
                QVERIFY(exec("update baseinfo set expand8 = 101 where id = 302"));
            }
            break;
        }
        case Change::Collected: {
            platform::Dataset instalments;
            // Opens the bill's instalment list, appends a row filled from the bill as just read,
            // and sets 37.85 collected. SaveInstalment is then given stale::ReadBill(row), the
            // current state, so this other desk's own save is judged against fresh data.
            const SqlStatement sql = arrears::InstalmentsSql(bill);
            GetAllClass().DataType().OpenSql(sql.Sql, instalments, sql.Params);
            instalments.Append();
            arrears::FillNewInstalment(instalments, openBill(row, bill), today);
            instalments.FieldByName(QStringLiteral("expand12")).SetValue(37.85);
            instalments.FieldByName(QStringLiteral("expand13")).SetValue(100);
            arrears::SaveInstalment(instalments, stale::ReadBill(row));
            break;
        }
        case Change::Corrected: {
            openBill(row, bill);
            // The bill is remembered before the edit so SaveCorrection can compare against it.
            // Paid 1267.85 and owed 100 keep the row consistent: 1367.85 − 1267.85 = 100.
            const corrections::BeforeEdit before = corrections::Remember(row);
            row.Edit();
            row.FieldByName(QStringLiteral("ssje")).SetValue(1267.85);
            row.FieldByName(QStringLiteral("yskye")).SetValue(100);
            corrections::SaveCorrection(row, before);
            break;
        }
        case Change::Deleted:
            // The settled bill goes through corrections::DeletePaidBill. The unpaid January bill
            // is removed with a plain delete.
            if (bill == kPaidBill)
                corrections::DeletePaidBill(openBill(row, bill));
            else
                QVERIFY(exec("delete from cb where id = ?", {bill}));
            break;
        case Change::Paid:
            // The freshly opened bill is put in edit, today is stamped as cldate, and the payment
            // is recorded in the named cashier's name.
            openBill(row, bill).Edit();
            row.FieldByName(QStringLiteral("cldate")).SetValue(today.toString(Qt::ISODate));
            payments::RecordPayment(row, QStringLiteral("李出纳"), 0);
            break;
        case Change::Charged:
            // Adds a late fee of 5 to both the amount due and the amount paid, so ysje − ssje is
            // unchanged. The row still differs from what the window read, which is what the window
            // must notice.
            QVERIFY(exec("update cb set znj = 5, ysje = ysje + 5, ssje = ssje + 5 where id = ?", {bill}));
            break;
        }
    }

    // The room owes what its current tenancy's check-in and paid bills still owe, to the cent.
    void expectRoomOwesItsBills()
    {
        // Works in cents. testsql::scalar reads one value, so the query relies on there being a
        // single live tenancy. To that it adds every live settled bill of room 101 and compares
        // the sum with the room's yskye. Seeded: 0 + 13785 = 13785.
        qint64 owed = cents(testsql::scalar(QStringLiteral("select yskye from client_into where istrue = 1")));
        QSqlQuery bills(QStringLiteral("select yskye from cb where istrue = 1 and isover = 1 and fw_id = 101"));
        while (bills.next())
            owed += cents(bills.value(0));
        QCOMPARE(cents(testsql::scalar(QStringLiteral("select yskye from baseinfo where id = 101"))), owed);
    }

private Q_SLOTS:
    // The operator is seated and the data seeded before the late rate and the clock are set. The
    // desk is built last, on the finished fixture, so its windows read the seeded rows and the
    // fixed morning.
    void init()
    {
        m_fx = std::make_unique<ClientFixture>();
        seatOperator();
        QVERIFY(seed());
        appState().OtherLateRate = QStringLiteral("0.003");
        m_fx->env().clock().setNow(QDateTime(QDate(2027, 1, 5), QTime(9, 0)));
        m_desk = std::make_unique<OperatorDesk>(*m_fx);
    }
    // The desk is released before the fixture it was built from. App state is then reset so the
    // late rate set in init() does not carry into the next test.
    void cleanup()
    {
        m_desk.reset();
        m_fx.reset();
        resetAppState();
    }

    // The enums are stored as int columns and cast back with Op(op) and Change(change) in the
    // test.
    void staleWindowIsRefusedAndWritesNothing_data()
    {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("refusal");
        const auto row = [](const char *name, Op op, Change change, const QString &refusal) {
            QTest::newRow(name) << int(op) << int(change) << refusal;
        };
        // Payment refusals are two lines: this heading with its newline, followed by the specific
        // reason.
        const QString notPaid = QStringLiteral("收费没有完成,数据没有保存!\n");
        row("instalment, checked out", Op::Instalment, Change::CheckedOut, stale::kArrearsChanged);
        row("instalment, collected", Op::Instalment, Change::Collected, stale::kArrearsChanged);
        row("instalment, corrected", Op::Instalment, Change::Corrected, stale::kArrearsChanged);
        row("instalment, deleted", Op::Instalment, Change::Deleted, stale::kArrearsChanged);
        row("arrears late fee, checked out", Op::ArrearsLateFee, Change::CheckedOut, stale::kArrearsLateFeeChanged);
        row("arrears late fee, collected", Op::ArrearsLateFee, Change::Collected, stale::kArrearsLateFeeChanged);
        row("arrears late fee, corrected", Op::ArrearsLateFee, Change::Corrected, stale::kArrearsLateFeeChanged);
        row("arrears late fee, deleted", Op::ArrearsLateFee, Change::Deleted, stale::kArrearsLateFeeChanged);
        row("correction, checked out", Op::Correction, Change::CheckedOut, stale::kCorrectionChanged);
        row("correction, collected", Op::Correction, Change::Collected, stale::kCorrectionChanged);
        row("correction, deleted", Op::Correction, Change::Deleted, stale::kCorrectionChanged);
        row("deletion, checked out", Op::Deletion, Change::CheckedOut, stale::kDeletionChanged);
        row("deletion, collected", Op::Deletion, Change::Collected, stale::kDeletionChanged);
        row("deletion, corrected", Op::Deletion, Change::Corrected, stale::kDeletionChanged);
        row("payment, paid", Op::Payment, Change::Paid,
            notPaid + QStringLiteral("该账单已经收费,不能重复收费,请核对!"));
        row("payment, charged", Op::Payment, Change::Charged, notPaid + stale::kPaymentChanged);
        row("payment, deleted", Op::Payment, Change::Deleted,
            notPaid + QStringLiteral("该账单已经被删除,请刷新后再收费!"));
        row("bill save, paid", Op::BillSave, Change::Paid, stale::kUnpaidBillChanged);
        row("bill save, charged", Op::BillSave, Change::Charged, stale::kUnpaidBillChanged);
        row("bill save, deleted", Op::BillSave, Change::Deleted, stale::kUnpaidBillChanged);
        row("late fee, paid", Op::LateFee, Change::Paid, stale::kUnpaidBillChanged);
        row("late fee, deleted", Op::LateFee, Change::Deleted, stale::kUnpaidBillChanged);
        row("late fees of the list, paid", Op::LateFeeAll, Change::Paid, stale::kUnpaidBillChanged);
        row("late fees of the list, charged", Op::LateFeeAll, Change::Charged, stale::kUnpaidBillChanged);
        row("new reading, checked out", Op::NewReading, Change::CheckedOut, stale::kReadingRoomChanged);
        row("new reading, let again", Op::NewReading, Change::LetAgain, stale::kReadingRoomChanged);
        row("reading correction, paid", Op::ReadingCorrection, Change::Paid, stale::kReadingChanged);
        row("reading correction, charged", Op::ReadingCorrection, Change::Charged, stale::kReadingChanged);
        row("reading correction, deleted", Op::ReadingCorrection, Change::Deleted, stale::kReadingChanged);
        row("reading deletion, paid", Op::ReadingDeletion, Change::Paid, stale::kReadingDeletionChanged);
        row("reading deletion, charged", Op::ReadingDeletion, Change::Charged, stale::kReadingDeletionChanged);
    }
    // Order matters. The January bill is created first when needed, and messages are cleared so
    // only what follows counts. The window reads its data before meanwhile() changes it, and the
    // snapshot is taken after the change but before the click.
    void staleWindowIsRefusedAndWritesNothing()
    {
        QFETCH(int, op);
        QFETCH(int, change);
        QFETCH(QString, refusal);
        const Op operation = Op(op);
        if (onUnpaidBill(operation))
            WALK(readJanuary());
        messages().clear();

        QPointer<QWidget> window = open(operation);
        QVERIFY(window);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(messages().texts(), QStringList());
        // Unpaid-bill operations have the other desk change the January bill; all the others
        // change the seeded paid bill.
        WALK(meanwhile(Change(change), onUnpaidBill(operation) ? m_januaryBill : kPaidBill));
        // Checking consistency before the click shows that the other desk's change kept the room's
        // balance, so the same check afterwards shows the refusal kept it too.
        WALK(expectRoomOwesItsBills());
        const QStringList before = moneyRows();

        save(operation, window);
        QStringList shown; // what was said, the questions answered before it aside
        for (const auto &entry : messages().entries())
            if (entry.kind != QLatin1String("ask"))
                shown << entry.text;
        // Exactly one message other than questions is allowed, and it must be the expected
        // refusal.
        QCOMPARE(shown, QStringList {refusal});
        QCOMPARE(moneyRows(), before);
        WALK(expectRoomOwesItsBills());
        // the window left its edit and read its list again (the payment dialog closed)
        QVERIFY(!m_desk->payment().isVisible());
        // The Save-button check is skipped for Payment, whose refusal is checked through the
        // payment dialog having closed.
        if (auto *saveButton = window->findChild<QPushButton *>(QStringLiteral("btnSave")); operation != Op::Payment)
            QVERIFY(!saveButton->isEnabled());
        shut(window);
    }
};

QTEST_MAIN(StaleBillsTest)
#include "test_stale_bills.moc"
