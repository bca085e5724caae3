/*
 * Seeds a building with rooms, tenants, bills, a check-in, a check-out and an expense type. Each
 * money-typing window is then walked up to its save with one typed amount, and the test checks the
 * last message box and that no money table changed. The walks are lambdas in the static walks()
 * table, keyed by the names the data function pairs with each expected caption; the test looks a
 * walk up by name and stops early if the walk itself failed. init seats an operator, sets money
 * rounding and the late rates, seeds, reopens the expense-type dataset, fixes the clock and only
 * then builds the desk. Other tests cover sums and differences that overflow though each amount
 * fits, a room fee switched on without an amount, and a check-out refund recomputed as each value
 * is typed.
 */
#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "SqlTestHelpers.h"

#include "client/billing/uSf_sub.h"
#include "client/billing/uTf_sub.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <functional>

// Amounts beyond what the program computes with (922,337,203,685,477 either way), typed into any window where money
// is typed, are refused with the field's caption and write nothing; amounts that each fit but whose sum does not are
// refused the same way. Nothing is clamped or wrapped into a stored amount.
using namespace desk;

namespace {

using testsql::exec;

// The refusal text that follows a field's caption; the checks compare the last box with caption
// plus this text exactly.
const QString kOutOfReach = QStringLiteral("数值超出可以计算的范围,请核对!");

// Building A. A#101 let to 张三 since 5 December (check-in remainder 200) with an unpaid January bill (901) and a
// December bill paid in part (902, 100 owed); A#102 let to 王五 with nothing unpaid; A#201 vacant; 李四 without a
// room; an old check-out of A#103 (700); an expense type.
bool seed()
{
    // && stops at the first exec that returns false, so seed fails if any insert fails. The
    // maxvalue ids of 1000 lie above every seeded id, the highest being 902.
    return exec("insert into baseinfo (id, flag, code, expand4) values (90, 16, 'A', 'A')")
        && exec("insert into baseinfo (id, flag, code, expand7, dxze, expand30, expand18, expand10, expand5, expand4, "
                "yj1, z1, z2, z3, z4, zjyxq, yskye) values "
                "(101, 4, 'A#101', 'A', 'A101', '一处', '房屋出租', 1, '1500', '1000', 1000, 1, 1, 1, 1, "
                "'2027-02-05', 300), "
                "(102, 4, 'A#102', 'A', 'A102', '一处', '房屋出租', 1, '1500', '1000', 1000, 1, 1, 1, 1, "
                "'2027-02-05', 0), "
                "(201, 4, 'A#201', 'A', 'A201', '一处', '房屋出租', 0, '1500', '1000', 1000, 1, 1, 1, 1, null, 0)")
        && exec("insert into baseinfo (id, flag, code, name, expand4, expand8, istrue) values "
                "(301, 2, '301', '张三', '13800000000', 101, 1), (303, 2, '303', '王五', '13800000003', 102, 1), "
                "(302, 2, '302', '李四', '13800000002', 0, 1)")
        && exec("insert into baseinfo (id, flag, code, name) values (70, 22, '维修费', '维修费')")
        && exec("insert into client_into (id, fw_id, fw_code, fwcode, glc, kh_id, zkhname, jzlx, jzlx_old, jfdate, "
                "startdate, enddate, kdrq, fwzj, sbyj, yj1, yjfy, ysje, hj, yskye, jznum, rs, ls, df, mq, zjyxq, "
                "zjyxq_zx, istrue) values "
                "(401, 101, 'A#101', 'A101', '一处', 301, '张三', '月交租', '月交租', 5, '2026-12-05', '2027-12-05', "
                "'2026-12-05', 1500, 1000, 1000, 1500, 2500, 2300, 200, 1, 0, 100, 2000, 0, '2027-01-05', "
                "'2027-01-05', 1), "
                "(402, 102, 'A#102', 'A102', '一处', 303, '王五', '月交租', '月交租', 5, '2026-12-05', '2027-12-05', "
                "'2026-12-05', 1500, 1000, 1000, 1500, 2500, 2500, 0, 1, 0, 100, 2000, 0, '2027-02-05', "
                "'2027-02-05', 1)")
        && exec("insert into cb (id, fw_id, fw_code, fwcode, glc, kh_id, lxr, lxdh, thismonth, cb_year, cb_month, "
                "cbdatetime, cldate, jzlx, jfdate1, zjyxq, fwzj, zj, ysje, ssje, yskye, znj, qfday, isover, istrue, "
                "iscb) values "
                "(901, 101, 'A#101', 'A101', '一处', 301, '张三', '13800000000', 202701, '2027', '01', "
                "'2027-01-05', null, '月交租', '5', '2027-02-05', 1500, 1500, 1500, 1500, 0, 0, 0, 0, 1, 1), "
                "(902, 101, 'A#101', 'A101', '一处', 301, '张三', '13800000000', 202612, '2026', '12', "
                "'2026-12-05', '2026-12-20', '月交租', '5', '2027-01-05', 1500, 1500, 1500, 1400, 100, 0, 0, 1, 1, "
                "1)")
        && exec("insert into tf (id, fw_id, fw_code, glc, lxr, tfdate, cldate, yj, thfz, tfje, kdr) values "
                "(700, 201, 'A#201', '一处', '赵六', '2026-11-30', '2026-11-30', 1000, 0, 1000, '操作员')")
        && exec("insert into maxvalue (tablename, id) values ('cb', 1000), ('client_into', 1000), "
                "('baseinfo', 1000), ('tf', 1000)");
}

// Every row of the tables that hold money, as text: what a refused save must leave as it found it.
QString moneyTables()
{
    // One line per row, "table:v1|v2|...", in id order, so the text taken before and after a save
    // can be compared; toString renders NULL and an empty string alike.
    QString out;
    for (const char *table : {"cb", "client_into", "baseinfo", "tf"}) {
        QSqlQuery q(QStringLiteral("select * from %1 order by id").arg(QLatin1String(table)));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            out += QLatin1String(table) + QLatin1Char(':') + values.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return out;
}

// Leaves the amount in the edit as typed; a click on a save button follows.
using Walk = std::function<void(OperatorDesk &, const QString &typed)>;

} // namespace

class TypedAmountsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<OperatorDesk> m_desk;

    // texts("box") is compared below for the boxes shown, texts() with no argument for every
    // message recorded.
    RecordingMessages &messages() { return m_fx->env().messages(); }

    // The windows where money is typed, each walked up to its save with the amount typed into one field.
    static QMap<QString, Walk> &walks()
    {
        // Built once and shared by all rows; the lambdas capture nothing. Each key must match a
        // name in the data function, since value() on a missing key returns an empty std::function
        // whose call throws std::bad_function_call.
        static QMap<QString, Walk> table {
            {QStringLiteral("payment"),
                [](OperatorDesk &d, const QString &typed) {
                    QPointer<QWidget> payments = d.runAction("act_sf");
                    // A QVERIFY inside a walk only returns from the lambda after recording the
                    // failure, which is why the test checks currentTestFailed after each walk.
                    QVERIFY(payments);
                    WALK(clickRow(payments, "cxGrid3", "id", 901));
                    press(payments, "btnEdit");
                    press(payments, "btnPay");
                    // The payment dialog belongs to the desk and must be showing before its field
                    // is typed into.
                    QVERIFY(d.payment().isVisible());
                    type(&d.payment(), "edtssje", typed);
                    press(&d.payment(), "btnOk");
                }},
            {QStringLiteral("bill fee, then its late fee"),
                [](OperatorDesk &d, const QString &typed) {
                    QPointer<QWidget> payments = d.runAction("act_sf");
                    QVERIFY(payments);
                    WALK(clickRow(payments, "cxGrid3", "id", 901));
                    type(payments, "edtfwzj", typed);
                    press(payments, "btnLateFee");
                }},
            {QStringLiteral("late fee"),
                [](OperatorDesk &d, const QString &typed) {
                    QPointer<QWidget> payments = d.runAction("act_sf");
                    QVERIFY(payments);
                    WALK(clickRow(payments, "cxGrid3", "id", 901));
                    press(payments, "btnEdit");
                    type(payments, "edtznj", typed);
                    press(payments, "btnSave");
                }},
            {QStringLiteral("arrears collected"),
                [](OperatorDesk &d, const QString &typed) {
                    QPointer<QWidget> arrears = d.runAction("act_szyskjs");
                    QVERIFY(arrears);
                    // Bill 902 is the December bill with 100 still owed.
                    WALK(clickRow(arrears, "cxGrid3", "id", 902));
                    press(arrears, "btnAdd");
                    type(arrears, "edtexpand12", typed);
                    press(arrears, "btnSave");
                }},
            {QStringLiteral("check-in received"),
                [](OperatorDesk &d, const QString &typed) {
                    // openCheckIn returns null if any window it needs does not open.
                    QPointer<QWidget> window = TypedAmountsTest::openCheckIn(d);
                    QVERIFY(window);
                    type(window, "hj", typed);
                    press(window, "BitBtn3");
                }},
            {QStringLiteral("check-in fee"),
                [](OperatorDesk &d, const QString &typed) {
                    QPointer<QWidget> window = TypedAmountsTest::openCheckIn(d);
                    QVERIFY(window);
                    type(window, "rzds", typed);
                    press(window, "BitBtn3");
                }},
            {QStringLiteral("supplementary check-in payment"),
                [](OperatorDesk &d, const QString &typed) {
                    QPointer<QWidget> window = d.runAction("act_rzyskjs");
                    QVERIFY(window);
                    // This grid is searched by fw_id, the room's id 101, not by a row id.
                    WALK(clickRow(window, "cxGrid1", "fw_id", 101));
                    press(window, "btnAdd");
                    type(window, "expand12", typed);
                    press(window, "btnSave");
                }},
            {QStringLiteral("check-out rent owed"),
                [](OperatorDesk &d, const QString &typed) {
                    // The window returned already has its final readings entered and confirmed.
                    QPointer<QWidget> window = TypedAmountsTest::openCheckOut(d);
                    QVERIFY(window);
                    type(window, "edtthfz", typed);
                    press(window, "BitBtn1");
                }},
            {QStringLiteral("check-out correction refund"),
                [](OperatorDesk &d, const QString &typed) {
                    QPointer<QWidget> window = d.runAction("act_sftf");
                    QVERIFY(window);
                    // The old check-out of A#201, refund 1000.
                    WALK(clickRow(window, "cxGrid3", "id", 700));
                    press(window, "btnEdit");
                    type(window, "edttfje", typed);
                    press(window, "btnSave");
                }},
            {QStringLiteral("paid bill correction"),
                [](OperatorDesk &d, const QString &typed) {
                    QPointer<QWidget> window = d.runAction("act_sf1");
                    QVERIFY(window);
                    press(window, "btnRefresh");
                    WALK(clickRow(window, "cxGrid3", "id", 902));
                    press(window, "btnEdit");
                    type(window, "edtssje", typed);
                    press(window, "btnSave");
                }},
            {QStringLiteral("check-in correction"),
                [](OperatorDesk &d, const QString &typed) {
                    QPointer<QWidget> window = d.runAction("act_client_into");
                    QVERIFY(window);
                    WALK(clickRow(window, "cxGrid1", "id", 401));
                    press(window, "btnEdit");
                    type(window, "hj", typed);
                    press(window, "btnSave");
                }},
            {QStringLiteral("other expense"),
                [](OperatorDesk &d, const QString &typed) {
                    QPointer<QWidget> window = d.runAction("act_other_wh");
                    QVERIFY(window);
                    // The expense fields are looked up inside the group box found by its title,
                    // while the add and save buttons are looked up on the window itself.
                    QWidget *box = groupBox(window, s("其他支出输入框"));
                    QVERIFY(box);
                    press(window, "btnAdd");
                    auto *kind = control<QComboBox>(box, "main_tree");
                    QVERIFY(kind);
                    // findText gives -1 if the type is missing, and index -1 leaves the combo with
                    // no selection.
                    kind->setCurrentIndex(kind->findText(s("维修费")));
                    type(box, "name", s("水泵维修"));
                    type(box, "expand12", typed);
                    press(window, "btnSave");
                }},
        };
        return table;
    }

    // "入住登记" of A#201 for 李四, from the room window.
    static QPointer<QWidget> openCheckIn(OperatorDesk &d)
    {
        // Room 201 is the vacant one; BitBtn3 there is expected to open frmRz.
        QPointer<QWidget> rooms = d.runAction("act_client_fw");
        if (!rooms)
            return {};
        clickRow(rooms, "cxGrid2", "id", 201);
        press(rooms, "BitBtn3");
        QPointer<QWidget> window = opened("frmRz");
        // The tenant is picked only if frmRz opened: row 302 in the selection window, the tenant
        // without a room.
        if (window)
            pickRow(window, "BitBtn1", "frmSel_client", "cxGrid3", "id", 302);
        return window;
    }

    // "退房处理" of A#102, its final readings those of the check-in.
    static QPointer<QWidget> openCheckOut(OperatorDesk &d)
    {
        // Room 102 is let to the tenant with nothing unpaid, so the refund starts at the 1000
        // deposit.
        QPointer<QWidget> rooms = d.runAction("act_client_fw");
        if (!rooms)
            return {};
        clickRow(rooms, "cxGrid2", "id", 102);
        press(rooms, "BitBtn6");
        QPointer<QWidget> window = opened("frmSfTf");
        QWidget *readings = &d.finalReadings();
        // Each wait is up to 2000 ms; a timeout or a missing window gives null, which the callers'
        // QVERIFY turns into a failure.
        if (!window || !QTest::qWaitFor([readings] { return readings->isVisible(); }, 2000))
            return {};
        // These four match the check-in row 402 (rs 0, ls 100, df 2000, mq 0), so no usage is
        // charged.
        type(readings, "rskd", QStringLiteral("0"));
        type(readings, "lskd", QStringLiteral("100"));
        type(readings, "dbkd", QStringLiteral("2000"));
        type(readings, "mqkd", QStringLiteral("0"));
        press(readings, "BitBtn1");
        // The readings dialog must close before the check-out window is handed back.
        if (!QTest::qWaitFor([readings] { return !readings->isVisible(); }, 2000))
            return {};
        return window;
    }

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>();
        seatOperator();
        // With rounding off, 1000 minus 100.5 is expected to show as 899.5 in
        // checkOutRefundFollowsWhatIsTyped.
        appState().RoundMoney = false;
        appState().RentLateRate = QStringLiteral("0.001");
        appState().OtherLateRate = QStringLiteral("0.001");
        QVERIFY(seed());
        // Only an already active dataset is reopened, so that it holds the expense type inserted
        // by seed.
        for (platform::Dataset *q : {DM().cdsWhtype})
            if (q->Active())
                ReopenQuery(*q);
        // The clock is fixed before the desk exists, so every window the desk opens sees the same
        // time.
        m_fx->env().clock().setNow(QDateTime(QDate(2027, 1, 20), QTime(9, 0)));
        m_desk = std::make_unique<OperatorDesk>(*m_fx);
    }
    void cleanup()
    {
        m_desk.reset();
        m_fx.reset();
        resetAppState();
    }

    void amountOutOfReachIsRefusedByItsCaption_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("caption");
        // 1e300 and -1e300 lie far outside the range either way; 1e15 lies just above
        // 922,337,203,685,477.
        const QString values[] = {QStringLiteral("1e300"), QStringLiteral("-1e300"), QStringLiteral("1e15")};
        const std::pair<const char *, const char *> fields[] = {
            {"payment", "财务实收金额："},
            {"bill fee, then its late fee", "房屋租金："},
            {"late fee", "滞纳金："},
            {"arrears collected", "收取金额："},
            {"check-in received", "财务实收金额："},
            {"check-in fee", nullptr}, // the room's fee 0, by its caption from the settings
            {"supplementary check-in payment", "金额："},
            {"check-out rent owed", "应收房租："},
            {"check-out correction refund", "财务退还金额："},
            {"paid bill correction", "财务实收金额："},
            {"check-in correction", "实收金额："},
            {"other expense", "金额："},
        };
        // Twelve windows times three values give 36 rows, each named "<window> <value>"; a null
        // caption becomes an empty QString.
        for (const auto &[window, caption] : fields)
            for (const QString &value : values)
                QTest::addRow("%s %s", window, qPrintable(value))
                    << QString::fromLatin1(window) << value << (caption ? QString::fromUtf8(caption) : QString());
    }
    void amountOutOfReachIsRefusedByItsCaption()
    {
        QFETCH(QString, window);
        QFETCH(QString, typed);
        QFETCH(QString, caption);
        // An empty caption stands for the room's first fee, so the expected caption is
        // FeeCaptions[0] followed by the full-width colon.
        if (caption.isEmpty())
            caption = appState().FeeCaptions.at(0) + s("：");
        const QString before = moneyTables();
        walks().value(window)(*m_desk, typed);
        // The walk has already recorded its failure, so there is nothing meaningful left to check.
        if (QTest::currentTestFailed())
            return;
        const QStringList shown = messages().texts(QStringLiteral("box"));
        // On failure every box shown is printed, one per line.
        QVERIFY2(!shown.isEmpty() && shown.last() == caption + kOutOfReach, qPrintable(shown.join(QLatin1Char('\n'))));
        QCOMPARE(moneyTables(), before);
    }

    // Two fees that each fit, whose sum does not: the check-in is refused, never saved with a stale total.
    void checkInTotalOutOfReachIsRefused()
    {
        const QString before = moneyTables();
        QPointer<QWidget> window = openCheckIn(*m_desk);
        QVERIFY(window);
        // 900000000000000 is under the limit on its own, but two of them sum to 1.8e15, which is
        // over it.
        type(window, "rzds", QStringLiteral("900000000000000"));
        type(window, "rzqt", QStringLiteral("900000000000000"));
        press(window, "BitBtn3");
        const QStringList shown = messages().texts(QStringLiteral("box"));
        // This refusal has its own wording; it is not caption plus kOutOfReach.
        QVERIFY2(!shown.isEmpty() && shown.last() == s("应收金额：金额超出可以计算的范围,请核对!"),
            qPrintable(shown.join(QLatin1Char('\n'))));
        // The refused check-in leaves the window open.
        QVERIFY(window);
        QCOMPARE(moneyTables(), before);
    }

    // A room fee switched on without an amount (old data): the first charge cannot be worked out, and the check-in is
    // refused with the sentence the window said on opening, not saved without the amounts due and received.
    void checkInRefusedWhileARoomFeeHasNoAmount_data()
    {
        QTest::addColumn<QVariant>("amount");
        QTest::newRow("null") << QVariant();
        QTest::newRow("empty") << QVariant(QString());
    }
    void checkInRefusedWhileARoomFeeHasNoAmount()
    {
        QFETCH(QVariant, amount);
        // The fee is set for room 201, the one openCheckIn uses, with a null or empty amount bound
        // as the parameter.
        QVERIFY(exec(QStringLiteral("update baseinfo set expand21 = 1, expand13 = ? where id = 201"), {amount}));
        // The refusal names the fee by this caption, as the expected sentence shows.
        appState().FeeCaptions[0] = s("卫生费");
        const QString refusal = s("房屋的卫生费金额不是数值,请先在房屋资料里更正!");
        const QString before = moneyTables();
        QPointer<QWidget> window = openCheckIn(*m_desk);
        QVERIFY(window);
        // The sentence must already be there after opening, in any kind of message; clearing
        // afterwards makes the box checked after the press come from the press alone.
        QVERIFY2(messages().texts().contains(refusal), qPrintable(messages().texts().join(QLatin1Char('\n'))));
        messages().clear();
        press(window, "BitBtn3");
        const QStringList shown = messages().texts(QStringLiteral("box"));
        QVERIFY2(!shown.isEmpty() && shown.last() == refusal, qPrintable(shown.join(QLatin1Char('\n'))));
        QVERIFY(window);
        QCOMPARE(moneyTables(), before);
    }

    // The refund follows what is typed: an amount out of reach clears it, the next amount that fits shows its own.
    void checkOutRefundFollowsWhatIsTyped()
    {
        QPointer<QWidget> window = openCheckOut(*m_desk);
        QVERIFY(window);
        auto *refund = control<QLineEdit>(window, "edttfje");
        QVERIFY(refund);
        QCOMPARE(refund->text(), QStringLiteral("1000")); // the deposit, nothing owed
        type(window, "edtthfz", QStringLiteral("1e300"));
        // Exactly one box, with no caption in front of the text.
        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList {s("数值超出可以计算的范围,请核对!")});
        QCOMPARE(refund->text(), QString());
        type(window, "edtthfz", QStringLiteral("100.5"));
        // 1000 minus 100.5 is 899.5: the refund follows the new amount.
        QCOMPARE(refund->text(), QStringLiteral("899.5"));
        // -1e15 lies below the negative limit and clears the refund again.
        type(window, "edtthfz", QStringLiteral("-1e15"));
        QCOMPARE(refund->text(), QString());
    }

    // Two amounts that each fit, whose difference from the deposit does not: the refund is refused, not wrapped.
    void checkOutRefundOutOfReachIsRefused()
    {
        const QString before = moneyTables();
        QPointer<QWidget> window = openCheckOut(*m_desk);
        QVERIFY(window);
        // 1000 minus 9e14 minus 9e14 is about -1.8e15, below the negative limit, though each
        // amount fits.
        type(window, "edtthfz", QStringLiteral("900000000000000"));
        type(window, "edtdsf", QStringLiteral("900000000000000"));
        QCOMPARE(control<QLineEdit>(window, "edttfje")->text(), QString()); // no figure of the refused sum
        // The boxes shown while typing are dropped, so only the message from the save is compared.
        messages().clear();
        press(window, "BitBtn1");
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {s("退房处理没有完成,数据未作任何改动!\n金额超出可以计算的范围,请核对!")});
        // After the refusal the window is still open.
        QVERIFY(window);
        QCOMPARE(moneyTables(), before);
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TypedAmountsTest)
#include "test_typed_amounts.moc"
