/*
 * Tests the check-out of a let room, from the computation of the final fees to the stored `tf` row
 * and the later corrections window. The helpers in the anonymous namespace build the room, its
 * tenancy and its bills in SQL, fill edits as typing would, and describe the job run by each
 * workstation process in the race test. `settlement` drives the `checkout` functions directly in
 * the order the window uses: load the tenancy and last bill, work out the previous readings and
 * fees, fill `handover()`, start the row, apply the refund, commit. The window tests go through
 * `TfrmFw`, `TfrmSfTf` with its reading dialog `TfrmTf_sub`, and `TfrmSfTf1`, and check the
 * database after each step. `main` either runs as one workstation process of the race or runs the
 * test class.
 */
#include "ClientFixture.h"
#include "PrintedTexts.h"
#include "RefusedWrites.h"
#include "SqlTestHelpers.h"
#include "Workstations.h"

#include "client/billing/BillingWindows.h"
#include "client/billing/Checkout.h"
#include "client/billing/uSfTf.h"
#include "client/billing/uSfTf1.h"
#include "client/billing/uTf_sub.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/uPreView.h"
#include "client/tenancy/uFw.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "platform/base/Error.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/messages/Messages.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

using State = platform::Dataset::State;
constexpr int kRoom = 21;

QString text(const char *s)
{
    return QString::fromUtf8(s);
}

// Splits a comma list into numbers; empty parts are skipped and non-numeric parts become 0.
QList<double> numbers(const QString &list)
{
    QList<double> out;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out << part.toDouble();
    return out;
}

// Takes the first four numbers of the list into a `Readings`; missing positions stay 0, so "2"
// gives {2, 0, 0, 0}.
checkout::Readings readings(const QString &list)
{
    const QList<double> n = numbers(list);
    checkout::Readings r {};
    for (qsizetype i = 0; i < 4 && i < n.size(); ++i)
        r[std::size_t(i)] = n.at(i);
    return r;
}

QVariant scalar(const QString &sql, const QVariantList &params = {})
{
    return testsql::scalar(sql, params);
}

// A let room of building A with its tenant, the tenant's current tenancy (check-in readings 1, 50, 1000, 2) and an
// earlier tenancy of the room that ended last year; a kind-14 row of the room; a second, vacant room.
struct Room
{
    // The defaults describe a monthly let house with prices 15, 3.5, 1.2 and 4 per unit and room
    // fees of 30 + 20 + 10 = 60.
    QString rental = text("房屋出租");
    QString payType = text("月交租");
    bool headcount = false;
    double perPerson = 0;
    int persons = 1;
    QString prices = QStringLiteral("15,3.5,1.2,4");
    QString roomFees = QStringLiteral("30,20,10"); // expand13, expand14, field1
    double deposit = 3200;
};

// `prices` must hold four numbers, since `p.at(3)` is read without a check; `roomFees` is padded
// with zeros to three. The deposit is split into the tenancy's `yj1` (deposit − 200) and `yj2`
// (200), whose sum is the deposit that the settlement stores as `yj`. The tenant row 22 points
// back to the room through `expand8`, which check-out is expected to clear.
bool addRoom(const Room &r)
{
    const QList<double> p = numbers(r.prices);
    QList<double> fees = numbers(r.roomFees);
    while (fees.size() < 3)
        fees << 0;
    return testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, expand7, expand18, expand30, expand10, "
                                        "expand11, expand12, expand5, expand13, expand14, field1, z1, z2, z3, z4, "
                                        "bm_id) values (?, 4, 'A#101', 'A', ?, '一区管理处', 1, ?, ?, '1500', ?, ?, ?, "
                                        "?, ?, ?, ?, ?)"),
               {kRoom, r.rental, r.headcount ? 1 : 0, r.perPerson, fees.at(0), fees.at(1), fees.at(2), p.at(0), p.at(1),
                   p.at(2), p.at(3), kRoom})
        && testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, expand7, expand18, expand30, expand10, "
                                        "bm_id) values (20, 4, 'A#100', 'A', '房屋出租', '一区管理处', 0, 20)"))
        && testsql::exec(QStringLiteral("insert into baseinfo (id, flag, name, expand4, expand8) values "
                                        "(22, 2, '李明', '13800001111', ?)"),
            {kRoom})
        && testsql::exec(QStringLiteral("insert into client_into (id, fw_id, fw_code, kh_id, zkhname, jzlx, jznum, "
                                        "sbyj, yj1, yj2, yj3, yj4, rs, ls, df, mq, startdate, istrue) values (30, ?, "
                                        "'A#101', 22, '李明', ?, ?, ?, ?, 200, 0, 0, 1, 50, 1000, 2, '2025-09-01', 1)"),
            {kRoom, r.payType, r.persons, r.deposit, r.deposit - 200})
        && testsql::exec(QStringLiteral("insert into client_into (id, fw_id, fw_code, zkhname, jzlx, istrue, "
                                        "tfdate) values (29, ?, 'A#101', '王芳', '月交租', 0, '2025-06-30')"),
            {kRoom})
        && testsql::exec(QStringLiteral("insert into baseinfo (id, flag, name, expand8, expand12) values "
                                        "(70, 14, '维修', ?, 80)"),
            {kRoom});
}

// A paid bill of the current tenancy (readings 10, 100, 2000, 5 on 2026-02-05), and an unpaid one when asked.
bool addBill(int id, bool paid, const QString &tenant = text("李明"))
{
    // A bill for the same room with readings 10, 100, 2000 and 5; `paid` sets `isover`, which
    // decides whether the bill blocks check-out.
    return testsql::exec(QStringLiteral("insert into cb (id, fw_id, fw_code, lxr, rs, ls, df, mq, cbdatetime, "
                                        "thismonth, istrue, isover, iscb) values (?, ?, 'A#101', ?, 10, 100, 2000, "
                                        "5, '2026-02-05', 202602, 1, ?, 1)"),
        {id, kRoom, tenant, paid ? 1 : 0});
}

// Sets the room selection in `AppState`, which the settlement window reads when it opens.
void selectRoom()
{
    AppState &app = appState();
    app.SelectedRoomId = QString::number(kRoom);
    app.SelectedRoomCode = QStringLiteral("A#101");
    app.SelectedRoomOffice = text("一区管理处");
}

// A workstation with the check-out of A#101 worked out by the operator named; committing it races.
workstations::Job checkOutJob()
{
    // The first function runs with the workstation's arguments and starts the settlement row under
    // that operator; the second commits and reports whether this process completed the check-out.
    return {[](const QStringList &args) {
                appState().OperatorName = args.value(0);
                checkout::StartSettlementRow(
                    *DM().cdsTf, QString::number(kRoom), QStringLiteral("A#101"), text("一区管理处"));
            },
        [] {
            // A refused commit raises `AppError`; its message is shown through the message service
            // so the race outcome can carry it.
            try {
                return checkout::CommitCheckout(*DM().cdsTf) == checkout::CommitResult::Done;
            } catch (const platform::AppError &e) {
                platform::messages().messageBox(e.message());
                return false;
            }
        }};
}

template <class Control> Control *control(QWidget *window, const char *name)
{
    // A null window gives a null control, so callers can pass a `QPointer` that may already be
    // cleared.
    return window ? window->findChild<Control *>(QString::fromLatin1(name)) : nullptr;
}

void click(QWidget *window, const char *name)
{
    auto *b = control<QPushButton>(window, name);
    QVERIFY2(b, name);
    // A disabled button fails the check here instead of silently ignoring the click.
    QVERIFY2(b->isEnabled(), name);
    b->click();
}

// Replaces an edit's text as typing would, then leaves the edit.
void typeInto(QWidget *window, const char *name, const QString &s)
{
    auto *e = control<QLineEdit>(window, name);
    QVERIFY2(e, name);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, s);
    // Edits in these windows act on leaving the field, so a synthetic focus-out is sent after
    // typing.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &out);
}

} // namespace

Q_DECLARE_METATYPE(Room)

class CheckoutTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<TfrmTf_sub> m_readings;

    // The fixture's recording message service, so a test can clear, read and answer message boxes.
    RecordingMessages &messages() { return m_fx->env().messages(); }

    // Opens the settlement window for the room and returns it with the reading dialog up.
    TfrmSfTf *openSettlement()
    {
        selectRoom();
        // Show does not block, so the window is taken from `LastShownForm` right after.
        GetAllClass().FormBase().ShowForm<TfrmSfTf>();
        auto *window = qobject_cast<TfrmSfTf *>(LastShownForm().data());
        // the reading dialog comes once the window is up
        for (int i = 0; window && i < 100 && !m_readings->isVisible(); ++i)
            QTest::qWait(10);
        return window;
    }

private Q_SLOTS:
    void init()
    {
        // a data folder made as a new office's, with the report templates
        m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().inOfficeFolder(QStringLiteral("office")));
        appState().OperatorName = text("张会计");
        SetShowFormBlocking(false);
        RegisterBillingWindows();
        // The reading dialog is created here so that the settlement window finds and shows this
        // instance.
        m_readings = std::make_unique<TfrmTf_sub>();
    }
    void cleanup()
    {
        // Dialog first, then the process-wide settings, then the fixture, reverse to `init`.
        m_readings.reset();
        SetShowFormBlocking(true);
        SetCheckOutOpener({});
        m_fx.reset();
    }

    // The settlement worked out and stored, from the room, the tenancy, its last bill and the final readings.
    void settlement_data()
    {
        // Columns with four-value lists use the order of `Readings`; `refund` and `words` are what
        // the `tf` row must store.
        QTest::addColumn<Room>("room");
        QTest::addColumn<bool>("withBill");
        QTest::addColumn<QString>("final");
        QTest::addColumn<double>("rentOwed");
        QTest::addColumn<double>("penalty");
        QTest::addColumn<bool>("wholeYuan");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("usages");
        QTest::addColumn<QString>("fees");
        QTest::addColumn<double>("refund");
        QTest::addColumn<QString>("words");

        const Room house;
        // fees 30 + 42 + 180 + 0; 3200 − 1500 − 252 − 60; the penalty is recorded, not deducted
        QTest::newRow("house, from the tenant's last bill")
            << house << true << "12,112,2150,5" << 1500.0 << 200.0 << false << "10,100,2000,5"
            << "2,12,150,0"
            << "30,42,180,0" << 1388.0 << text("壹仟叁佰捌拾捌元整");
        // A daily payer ignores the last bill: usages from 1, 50, 1000, 2 to 3, 60, 1010, 2 give
        // fees 30 + 35 + 12 = 77, and 1000 − 77 − 60 = 863.
        Room daily = house;
        daily.payType = text("按天交租");
        daily.deposit = 1000;
        QTest::newRow("daily payer starts from the check-in readings")
            << daily << true << "3,60,1010,2" << 0.0 << 0.0 << false << "1,50,1000,2"
            << "2,10,10,0"
            << "30,35,12,0" << 863.0 << text("捌佰陆拾叁元整");
        // Only the fourth reading moved by one, so the fees are 4, and 3200 − 4 − 60 = 3136.
        QTest::newRow("no bill yet: the check-in readings")
            << house << false << "1,50,1000,3" << 0.0 << 0.0 << false << "1,50,1000,2"
            << "0,0,0,1"
            << "0,0,0,4" << 3136.0 << text("叁仟壹佰叁拾陆元整");
        Room shop = house;
        shop.rental = text("商铺出租");
        shop.payType = text("季度交租");
        shop.headcount = true;
        shop.perPerson = 8;
        shop.persons = 2;
        // Refund 2000 − 500 − 48 − 60 = 1392.
        shop.deposit = 2000;
        // a shop pays no meter fee; the head-count cold water 8 × 2 persons × 3 months
        QTest::newRow("shop with head-count water, quarterly")
            << shop << true << "20,130,2100,6" << 500.0 << 0.0 << false << "10,100,2000,5"
            << "10,0,100,1"
            << "0,48,0,0" << 1392.0 << text("壹仟叁佰玖拾贰元整");
        // The room fee list "234.5" becomes fees 234.5, 0, 0, so the refund is 1000 − 234.5 =
        // 765.5 with no readings moved.
        Room fees = house;
        fees.roomFees = QStringLiteral("234.5");
        fees.deposit = 1000;
        QTest::newRow("whole yuan: 765.5 + 0.01 rounds up")
            << fees << false << "1,50,1000,2" << 0.0 << 0.0 << true << "1,50,1000,2"
            << "0,0,0,0"
            << "0,0,0,0" << 766.0 << text("柒佰陆拾陆元整");
        // The 50 penalty again stays out of the refund; without whole-yuan rounding two decimals
        // are kept.
        QTest::newRow("two decimals: 765.5 stays")
            << fees << false << "1,50,1000,2" << 0.0 << 50.0 << false << "1,50,1000,2"
            << "0,0,0,0"
            << "0,0,0,0" << 765.5 << text("柒佰陆拾伍元伍角");
        Room cents = house;
        cents.prices = QStringLiteral("0,0,1.15,0");
        cents.roomFees = QString();
        cents.deposit = 103.94;
        // 103.94 − 1.15 × 3 = 100.49 exactly; + 0.01 is a half, to even
        QTest::newRow("whole yuan on an exact half goes to even")
            << cents << false << "1,50,1003,2" << 0.0 << 0.0 << true << "1,50,1000,2"
            << "0,0,3,0"
            << "0,0,3.45,0" << 100.0 << text("壹佰元整");
        Room plain = house;
        plain.deposit = 1000;
        // No room fees here, so only the meter fees change the deposit.
        plain.roomFees = QString();
        QTest::newRow("final reading below the previous one raises the refund")
            << plain << true << "10,90,2000,5" << 0.0 << 0.0 << false << "10,100,2000,5"
            << "0,-10,0,0"
            << "0,-35,0,0" << 1035.0 << text("壹仟零叁拾伍元整");
        Room owed = plain;
        owed.deposit = 500;
        // 500 − 800.25 = −300.25; a negative refund is stored and written out in words as a
        // negative amount.
        QTest::newRow("rent owed beyond the deposit is collected")
            << owed << false << "1,50,1000,2" << 800.25 << 0.0 << false << "1,50,1000,2"
            << "0,0,0,0"
            << "0,0,0,0" << -300.25 << text("负叁佰元贰角伍分");
    }
    void settlement()
    {
        QFETCH(Room, room);
        QFETCH(bool, withBill);
        QFETCH(QString, final);
        QFETCH(double, rentOwed);
        QFETCH(double, penalty);
        QFETCH(bool, wholeYuan);
        QFETCH(QString, previous);
        QFETCH(QString, usages);
        QFETCH(QString, fees);
        QFETCH(double, refund);
        QFETCH(QString, words);

        QVERIFY(addRoom(room));
        if (withBill)
            QVERIFY(addBill(40, true));
        // `RoundMoney` is the setting that `ApplyRefund` receives as `wholeYuan` below.
        appState().RoundMoney = wholeYuan;
        const QString roomId = QString::number(kRoom);

        const auto tenancy = checkout::LoadTenancy(roomId);
        QVERIFY(tenancy);
        // The last bill is looked up by room and tenant name; the tenancy then decides whether it
        // or the check-in readings are the previous readings.
        const checkout::PreviousReadings found
            = checkout::CheckoutPreviousReadings(*tenancy, checkout::LoadLastBill(roomId, tenancy->TenantName));
        QCOMPARE(found.Values, readings(previous));
        const checkout::FinalFees worked
            = checkout::ComputeFinalFees(*tenancy, found.Values, readings(final), checkout::LoadUnitPrices(roomId));
        QCOMPARE(worked.Usages, readings(usages));
        QCOMPARE(worked.Fees, readings(fees));

        // The window passes readings through the shared `handover()` state, which
        // `StartSettlementRow` and `ApplyRefund` read; this fills it as the reading dialog would.
        checkout::Handover &h = checkout::handover();
        for (std::size_t i = 0; i < 4; ++i) {
            h.CheckoutPreviousReadings[i] = QString::number(found.Values[i]);
            h.CheckoutFinalReadings[i] = QString::number(readings(final)[i]);
        }
        h.CheckoutUsages = worked.Usages;
        h.CheckoutMeterFees = worked.Fees;
        platform::Dataset &tf = *DM().cdsTf;
        checkout::StartSettlementRow(tf, roomId, QStringLiteral("A#101"), text("一区管理处"));
        // `thfz` takes the rent owed and `wyj` the penalty; both are set before `ApplyRefund` so
        // the refund reflects them.
        tf.FieldByName(QStringLiteral("thfz")).SetValue(rentOwed);
        tf.FieldByName(QStringLiteral("wyj")).SetValue(penalty);
        checkout::ApplyRefund(tf, wholeYuan);
        QCOMPARE(checkout::CommitCheckout(tf), checkout::CommitResult::Done);

        // The id given to the new row at commit is used to read back its stored columns.
        const QVariant id = tf.FieldByName(QStringLiteral("id")).Value();
        auto stored = [&](const char *column) {
            return scalar(QStringLiteral("select %1 from tf where id = ?").arg(QLatin1String(column)), {id});
        };
        QCOMPARE(stored("tfje").toDouble(), refund);
        QCOMPARE(stored("dxze").toString(), words);
        QCOMPARE(stored("wyj").toDouble(), penalty);
        QCOMPARE(stored("yj").toDouble(), room.deposit);
        QCOMPARE(stored("lxdh").toString(), QStringLiteral("13800001111"));
        QCOMPARE(stored("fwzj").toDouble(), 1500.0);
        QCOMPARE(stored("kdr").toString(), text("张会计"));
        QCOMPARE(stored("tfdate").toString(), QStringLiteral("2026-03-15"));
        // Both the check-out here and the later correction store this same `clientflag` value.
        QCOMPARE(stored("clientflag").toString(), QStringLiteral("6666666666"));
        auto storedFour = [&](const char *const(&columns)[4]) {
            checkout::Readings r {};
            for (std::size_t i = 0; i < 4; ++i)
                r[i] = stored(columns[i]).toDouble();
            return r;
        };
        // The four column groups of `checkout` must hold the previous and final readings, the
        // usages and the meter fees in `Readings` order.
        QCOMPARE(storedFour(checkout::kPreviousColumns), readings(previous));
        QCOMPARE(storedFour(checkout::kFinalColumns), readings(final));
        QCOMPARE(storedFour(checkout::kUsageColumns), readings(usages));
        QCOMPARE(storedFour(checkout::kMeterFeeColumns), readings(fees));
        // The commit records the new id in `maxvalue` under the `tf` table.
        QCOMPARE(scalar(QStringLiteral("select max(id) from maxvalue where tablename = 'tf'")), id);
    }

    // From the room window: the readings, the settlement, the check-out, the slip; bad numbers refused on the way.
    void checkOutFromTheRoomWindow()
    {
        QVERIFY(addRoom(Room {}));
        QVERIFY(addBill(40, true));
        // Bill 38 belongs to the vacant room 20, so clearing the let room's bills must leave it
        // alone.
        QVERIFY(testsql::exec(QStringLiteral("insert into cb (id, fw_id, lxr, rs, istrue, isover) values "
                                             "(38, 20, '李明', 99, 1, 1)")));
        // With this set, a successful check-out prints the slip into the preview created below.
        appState().PrintCheckoutSlip = QStringLiteral("1");
        TFrmPreView preview;

        GetAllClass().FormBase().ShowForm<TfrmFw>();
        QPointer<TfrmFw> rooms(qobject_cast<TfrmFw *>(LastShownForm().data()));
        QVERIFY(rooms);
        // The filter "A#1" uses a like match, which the room list must still use after check-out.
        control<QLineEdit>(rooms, "Edit1")->setText(QStringLiteral("A#1"));
        click(rooms, "BitBtn22");
        QVERIFY(rooms->query()->Locate(QStringLiteral("id"), kRoom));
        click(rooms, "BitBtn6");
        auto *window = qobject_cast<TfrmSfTf *>(LastShownForm().data());
        QVERIFY(window);
        QPointer<TfrmSfTf> alive(window);
        QTRY_VERIFY_WITH_TIMEOUT(m_readings->isVisible(), 2000);
        // The dialog starts from the last bill's readings, 10 and 100.
        QCOMPARE(control<QLineEdit>(m_readings.get(), "uprs")->text(), QStringLiteral("10"));
        QCOMPARE(control<QLineEdit>(m_readings.get(), "lskd")->text(), QStringLiteral("100"));

        // an empty or non-numeric reading keeps the dialog open
        for (const QString &bad : {QString(), QStringLiteral("12a")}) {
            messages().clear();
            control<QLineEdit>(m_readings.get(), "lskd")->setText(bad);
            click(m_readings.get(), "BitBtn1");
            QCOMPARE(messages().texts(), QStringList {QStringLiteral("冷水现刻度：") + checkout::kInvalidNumber});
            QVERIFY(m_readings->isVisible());
        }
        // A changed previous reading changes only the fee; the stored `upls` stays at the 100 that
        // was found.
        control<QLineEdit>(m_readings.get(), "upls")->setText(QStringLiteral("95")); // edited: fee only
        control<QLineEdit>(m_readings.get(), "lskd")->setText(QStringLiteral("112"));
        control<QLineEdit>(m_readings.get(), "dbkd")->setText(QStringLiteral("2150"));
        click(m_readings.get(), "BitBtn1");
        QVERIFY(!m_readings->isVisible());

        platform::Dataset &tf = *DM().cdsTf;
        QCOMPARE(tf.state(), State::Insert);
        // Cold water usage is 112 − 95 = 17; the electricity fee is (2150 − 2000) × 1.2 = 180.
        QCOMPARE(control<QLineEdit>(window, "edtlsfy")->text(), QStringLiteral("59.5")); // 17 × 3.5
        QCOMPARE(control<QLineEdit>(window, "edtydfy")->text(), QStringLiteral("180"));
        // 3200 − 59.5 − 180 − 60
        QCOMPARE(control<QLineEdit>(window, "edttfje")->text(), QStringLiteral("2900.5"));

        typeInto(window, "edtthfz", QStringLiteral("1500"));
        // The rent owed is deducted: 2900.5 − 1500 = 1400.5.
        QCOMPARE(control<QLineEdit>(window, "edttfje")->text(), QStringLiteral("1400.5"));
        typeInto(window, "edtwyj", QStringLiteral("300"));
        // The penalty is recorded but does not change the refund.
        QCOMPARE(control<QLineEdit>(window, "edttfje")->text(), QStringLiteral("1400.5"));
        messages().clear();
        // "2O" ends in a letter, so the edit reports an invalid number on leaving and the refund
        // is not recomputed.
        typeInto(window, "edtswf", QStringLiteral("2O"));
        QCOMPARE(messages().texts(), QStringList {checkout::kInvalidNumber});
        QCOMPARE(control<QLineEdit>(window, "edttfje")->text(), QStringLiteral("1400.5"));
        messages().clear();
        // The bad value is still in the edit, so the commit is refused with the field named and
        // the tenancy stays active.
        click(window, "BitBtn1");
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("卫生费：") + checkout::kInvalidNumber});
        QVERIFY(alive);
        QCOMPARE(scalar(QStringLiteral("select istrue from client_into where id = 30")).toInt(), 1);
        typeInto(window, "edtswf", QStringLiteral("20"));

        click(window, "BitBtn1");
        // A successful check-out closes the settlement window.
        QTRY_VERIFY(!alive);

        // the current tenancy ended today; the earlier one keeps its own date
        QCOMPARE(scalar(QStringLiteral("select istrue from client_into where id = 30")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("select tfdate from client_into where id = 30")).toString(),
            QStringLiteral("2026-03-15"));
        QCOMPARE(scalar(QStringLiteral("select tfdate from client_into where id = 29")).toString(),
            QStringLiteral("2025-06-30"));
        QCOMPARE(scalar(QStringLiteral("select expand10 from baseinfo where id = ?"), {kRoom}).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("select expand9 from baseinfo where id = ?"), {kRoom}).toString(),
            QStringLiteral("2026-03-15"));
        QCOMPARE(scalar(QStringLiteral("select expand8 from baseinfo where id = 22")).toInt(), 0);
        // The room's kind-14 row is removed by the check-out.
        QCOMPARE(scalar(QStringLiteral("select count(*) from baseinfo where flag = 14")).toInt(), 0);
        // Every bill of the room is no longer `istrue`.
        QCOMPARE(scalar(QStringLiteral("select count(*) from cb where istrue = 1 and fw_id = ?"), {kRoom}).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("select istrue from cb where id = 38")).toInt(), 1); // another room's bill
        QCOMPARE(scalar(QStringLiteral("select upls from tf")).toDouble(), 100.0); // as found, not as edited
        QCOMPARE(scalar(QStringLiteral("select lsyl1 from tf")).toDouble(), 17.0);
        // The refund stored is the last one shown; the 20 typed into `edtswf` did not change it.
        QCOMPARE(scalar(QStringLiteral("select tfje from tf")).toDouble(), 1400.5);
        QCOMPARE(scalar(QStringLiteral("select wyj from tf")).toDouble(), 300.0);

        // the slip of the stored row
        const QStringList slip = printedTexts(preview.Preview()->Report());
        QVERIFY2(
            slip.contains(QStringLiteral("MemoRefundWords=") + text("壹仟肆佰元伍角")), qPrintable(slip.join('\n')));

        // the room list keeps its filter, shows the room vacant and stays on it
        QVERIFY(rooms);
        // The room list was requery'd with its like filter kept and its cursor still on the room.
        QVERIFY(rooms->query()->Sql().contains(QStringLiteral("like")));
        QCOMPARE(rooms->query()->FieldByName(QStringLiteral("id")).AsInteger(), kRoom);
        QCOMPARE(rooms->query()->FieldByName(QStringLiteral("expand10")).AsBoolean(), false);
        rooms->close();
    }

    // Unpaid bills refuse the check-out; a statement that fails rolls the whole check-out back; the same window then
    // checks out with the row as entered.
    // Two workstations check the same room out at the same moment: one does, the other is told the room is no
    // longer let; one settlement is stored and the deposit refunded once.
    void twoWorkstationsCheckingOutTheSameRoom()
    {
        QVERIFY(addRoom(Room {}));
        QVERIFY(addBill(40, true));
        // Two processes share the data folder and commit the same check-out at the same time, one
        // as each operator.
        const QList<workstations::Outcome> outcomes
            = workstations::race(m_fx->dataFolder(), QStringLiteral("check-out"), {{text("甲")}, {text("乙")}});
        QCOMPARE(outcomes.size(), 2);
        for (const workstations::Outcome &o : outcomes)
            QVERIFY2(o.error.isEmpty(), qPrintable(o.error));
        // Neither process failed to run; exactly one completed the check-out.
        QCOMPARE(int(outcomes[0].succeeded) + int(outcomes[1].succeeded), 1);
        const workstations::Outcome &refused = outcomes[0].succeeded ? outcomes[1] : outcomes[0];
        // The loser is told the room is no longer let, because the winner already ended the
        // tenancy.
        QCOMPARE(refused.messages, QStringList {text("A#101房号还没出租，请核对!")});
        QCOMPARE(scalar(QStringLiteral("select count(*) from tf")).toInt(), 1);
        QCOMPARE(
            scalar(QStringLiteral("select kdr from tf")).toString(), outcomes[0].succeeded ? text("甲") : text("乙"));
        QCOMPARE(scalar(QStringLiteral("select istrue from client_into where id = 30")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("select expand10 from baseinfo where id = ?"), {kRoom}).toInt(), 0);
    }

    void refusedOrFailedCheckOutChangesNothing()
    {
        QVERIFY(addRoom(Room {}));
        // Bill 40 is left unpaid, so the first commit must be refused.
        QVERIFY(addBill(40, false));
        TfrmSfTf *window = openSettlement();
        QVERIFY(window);
        QVERIFY(m_readings->isVisible());
        QPointer<TfrmSfTf> alive(window);
        // Accepts the dialog's readings as found, so the settlement row exists before typing the
        // penalty.
        click(m_readings.get(), "BitBtn1");
        typeInto(window, "edtwyj", QStringLiteral("300"));

        // Collects every effect a completed check-out would have and checks that none happened and
        // the row is still being entered.
        auto unchanged = [&] {
            QVERIFY(alive);
            QCOMPARE(DM().cdsTf->state(), State::Insert);
            QCOMPARE(scalar(QStringLiteral("select istrue from client_into where id = 30")).toInt(), 1);
            QVERIFY(scalar(QStringLiteral("select tfdate from client_into where id = 30")).isNull());
            QCOMPARE(scalar(QStringLiteral("select expand10 from baseinfo where id = ?"), {kRoom}).toInt(), 1);
            QCOMPARE(scalar(QStringLiteral("select expand8 from baseinfo where id = 22")).toInt(), kRoom);
            QCOMPARE(scalar(QStringLiteral("select count(*) from baseinfo where flag = 14")).toInt(), 1);
            QCOMPARE(scalar(QStringLiteral("select istrue from cb where id = 40")).toInt(), 1);
            QCOMPARE(scalar(QStringLiteral("select count(*) from tf")).toInt(), 0);
            QCOMPARE(scalar(QStringLiteral("select count(*) from maxvalue where tablename = 'tf'")).toInt(), 0);
        };

        messages().clear();
        click(window, "BitBtn1");
        // Unpaid bills stop the commit before any statement runs.
        QCOMPARE(messages().texts(), QStringList {checkout::kUnpaidBillsText});
        unchanged();

        QVERIFY(testsql::exec(QStringLiteral("update cb set isover = 1 where id = 40")));
        // Bill 40 is now paid, and inserts into `tf` are refused, so the commit fails after other
        // statements may already have run.
        QVERIFY(testsql::refuseWrites(QStringLiteral("tf_full"), QStringLiteral("tf"), QStringLiteral("insert")));
        messages().clear();
        click(window, "BitBtn1");
        // the sentence alone: the statement and the driver's reason are for the error log
        QCOMPARE(messages().texts(), QStringList {QStringLiteral("退房处理没有完成,数据未作任何改动!")});
        // The failed attempt keeps the typed penalty in the row, so the same window can retry.
        QCOMPARE(DM().cdsTf->FieldByName(QStringLiteral("wyj")).AsFloat(), 300.0);
        unchanged();

        QVERIFY(testsql::allowWrites(QStringLiteral("tf_full"), QStringLiteral("tf")));
        messages().clear();
        click(window, "BitBtn1");
        QTRY_VERIFY(!alive);
        QCOMPARE(messages().texts(), QStringList());
        QCOMPARE(scalar(QStringLiteral("select istrue from client_into where id = 30")).toInt(), 0);
        QCOMPARE(scalar(QStringLiteral("select wyj from tf")).toDouble(), 300.0);
        // The id is 1, so the failed attempt did not use up a `maxvalue` id.
        QCOMPARE(scalar(QStringLiteral("select id from tf")).toInt(), 1);
    }

    // Corrections change only the tf row: dxze follows tfje; deleting restores nothing; the filter is bound.
    void corrections()
    {
        // Room 52's code holds a quote and a percent sign, which a filter built from the raw text
        // would not match literally.
        QVERIFY(testsql::exec(
            QStringLiteral("insert into tf (id, fw_id, fw_code, glc, lxr, tfdate, cldate, yj, tfje, dxze) values "
                           "(50, 21, 'A#101', '一区', '李明', '2026-03-01', '2026-03-01', 1000, 800, '捌佰元整'), "
                           "(51, 22, 'A#102', '一区', '王芳', '2026-03-10', '2026-03-10', 500, 500, '伍佰元整'), "
                           "(52, 23, 'B''%1', '二区', '陈刚', '2026-02-01', '2026-02-01', 300, 300, '叁佰元整')")));
        QVERIFY(testsql::exec(QStringLiteral("insert into client_into (id, fw_id, istrue, tfdate) values "
                                             "(30, 21, 0, '2026-03-01')")));
        // The window must leave `FunctionNo` as it found it.
        appState().FunctionNo = 14; // the room window's, left as it was when this window closes
        GetAllClass().FormBase().ShowForm<TfrmSfTf1>();
        QPointer<TfrmSfTf1> window(qobject_cast<TfrmSfTf1 *>(LastShownForm().data()));
        QVERIFY(window);
        platform::Dataset &tf = *window->query();
        QCOMPARE(tf.RecordCount(), 3);
        // Rows are ordered newest check-out first, so 51 comes before 50.
        QCOMPARE(tf.FieldByName(QStringLiteral("id")).AsInteger(), 51); // newest check-out first
        // The grid's footer under `glc` shows the row count.
        QCOMPARE(window->grid()->footerText(QStringLiteral("glc")), text("退房数：3"));

        // the room text is matched as typed
        control<QLineEdit>(window, "Edit1")->setText(QStringLiteral("'%"));
        click(window, "BitBtn22");
        QCOMPARE(tf.RecordCount(), 1);
        QCOMPARE(tf.FieldByName(QStringLiteral("id")).AsInteger(), 52);
        // "zz" matches nothing, so editing and printing each report that there is no data.
        control<QLineEdit>(window, "Edit1")->setText(QStringLiteral("zz"));
        click(window, "BitBtn22");
        messages().clear();
        click(window, "btnEdit");
        click(window, "btnPrint");
        QCOMPARE(messages().texts(), (QStringList {text("没有可编辑的数据!"), text("没有数据打印")}));

        click(window, "btnRefresh");
        QVERIFY(tf.Locate(QStringLiteral("id"), 50));
        click(window, "btnEdit");
        QVERIFY(control<QGroupBox>(window, "GroupBox1")->isEnabled());
        QVERIFY(!control<QPushButton>(window, "btnEdit")->isEnabled());
        // Changing only the deposit leaves `tfje` and its words as stored.
        typeInto(window, "edtyj", QStringLiteral("1200"));
        click(window, "btnSave");
        QCOMPARE(scalar(QStringLiteral("select yj from tf where id = 50")).toDouble(), 1200.0);
        QCOMPARE(scalar(QStringLiteral("select tfje from tf where id = 50")).toDouble(), 800.0);
        QCOMPARE(scalar(QStringLiteral("select dxze from tf where id = 50")).toString(), text("捌佰元整"));
        QVERIFY(control<QPushButton>(window, "btnEdit")->isEnabled());

        click(window, "btnEdit");
        // Changing the refund rewrites `dxze` in words: 1234.5 gives the words for 1234 yuan and 5
        // jiao.
        typeInto(window, "edttfje", QStringLiteral("1234.5"));
        click(window, "btnSave");
        QCOMPARE(scalar(QStringLiteral("select dxze from tf where id = 50")).toString(), text("壹仟贰佰叁拾肆元伍角"));
        QCOMPARE(
            scalar(QStringLiteral("select clientflag from tf where id = 50")).toString(), QStringLiteral("6666666666"));

        // Queues a yes for the delete confirmation, so the question is shown and the deletion
        // proceeds.
        messages().queueAnswer(true);
        click(window, "btnDel");
        QCOMPARE(messages().texts().last(), text("是否要删除该退房信息"));
        // The helper's no-row result shows row 50 is gone.
        QVERIFY(scalar(QStringLiteral("select id from tf where id = 50")).toString() == QStringLiteral("<none>"));
        // The tenancy stays ended after the deletion.
        QCOMPARE(scalar(QStringLiteral("select istrue from client_into where id = 30")).toInt(), 0);

        window->close();
        QTRY_VERIFY(!window);
        QCOMPARE(appState().FunctionNo, 14);
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // When started as a workstation process of the race, runs the named job and exits with its
    // code instead of the tests.
    if (const auto code = workstations::runIfStarted(app.arguments(), {{QStringLiteral("check-out"), checkOutJob()}}))
        return *code;
    CheckoutTest test;
    // Records this file's directory for the test framework before running the test class.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_checkout.moc"
