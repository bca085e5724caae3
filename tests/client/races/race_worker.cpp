// One workstation of a race: connects to the data folder's database as the client does, says "ready", waits for the
// go file, then issues ids or saves new room codes and writes what it got, one line each.
//   race_worker <data folder> <go file> ids <count>
//   race_worker <data folder> <go file> codes <count>
//   race_worker <data folder> <go file> internal <count>   (own room codes, the same internal codes)
//   race_worker <data folder> <go file> checkin-instalments <count>   (1 yuan each on tenancy 9030 of room 9021)
//   race_worker <data folder> <go file> arrears-instalments <count>   (1 yuan each on bill 9040 of room 9021)
//   race_worker <data folder> <go file> payments 0   (the unpaid bills of room 9021, each paid leaving 1 yuan owed)
//   race_worker <data folder> <go file> corrections <count>   (paid bill 9041 of room 9021: its payment type changed
//                                                               and 1 yuan more owed, each time)
//   race_worker <data folder> <go file> checkouts <rooms>   (rooms 9201 on, each checked out in turn: "out <room>")
//   race_worker <data folder> <go file> tenancy-instalments <rooms>   (1 yuan on each current tenancy of rooms 9201
//                                                                      on, round after round until all are ended)
//   race_worker <data folder> <go file> tenancy-corrections <rooms>   (the same, each correction raising what the
//                                                                      tenancy owes by 1 yuan)
//   race_worker <data folder> <go file> first-connection 0   (connects only when told to go)
//   race_worker <data folder> <go file> room-arrears <count>   (1 yuan instalments on bills 9401, 9402, ...)
// A worker whose transaction the server ended for crossing another's (a deadlock, a serialization failure) says
// "crossed" and the reason from its error log at the end.
#include "TestEnvironment.h"

#include "client/billing/Checkout.h"
#include "client/billing/PaymentData.h"
#include "client/billing/StaleBills.h"
#include "client/billing/uSf1Data.h"
#include "client/billing/uSf2Data.h"
#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "client/core/StaleRows.h"
#include "client/tenancy/CheckInCorrection.h"
#include "client/tenancy/CheckInPayments.h"
#include "client/tenancy/RoomRecords.h"
#include "client/tenancy/ctr_baseinfo.h"
#include "lib/AllClass.h"
#include "platform/base/Clock.h"
#include "platform/base/ErrorLog.h"
#include "platform/base/Paths.h"
#include "platform/data/Dataset.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

void issueIds(int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QString::number(NextId(QStringLiteral("race")));
    say(ids.join(QLatin1Char('\n')));
}

// Rooms whose codes are this worker's own and whose internal codes every worker tries: the internal code is
// checked inside the save, as the room window does.
void saveInternalCodes(int count, RecordingMessages &messages)
{
    platform::Dataset &list = *DM().cdsFw;
    list.Open();
    QWidget window;
    Tclass_ctr_Baseinfo &ctr = GetCtrBaseinfo();
    for (int i = 0; i < count; ++i) {
        const QString code = QStringLiteral("W%1#%2").arg(QCoreApplication::applicationPid()).arg(i);
        const QString internal = QStringLiteral("N%1").arg(i);
        ctr.AddRow(list, nullptr, rooms::kRoomFlag, &window, false);
        list.FieldByName(QStringLiteral("code")).SetValue(code);
        list.FieldByName(QStringLiteral("dxze")).SetValue(internal);
        const int before = messages.texts().size();
        if (ctr.SaveRow(rooms::kRoomFlag, list, code, QString(), rooms::kRoomLabel, &window, false,
                [&] { return rooms::CheckInternalCodeFree(internal, true, QString()); })) {
            say(QStringLiteral("saved ") + internal);
        } else {
            say(QStringLiteral("refused ") + internal + QLatin1Char(' ')
                + messages.texts().mid(before).join(QLatin1Char('|')));
            ctr.CancelRow(list, &window, false);
        }
    }
}

void saveCodes(int count, RecordingMessages &messages)
{
    platform::Dataset &rooms = *DM().cdsFw;
    rooms.Open();
    QWidget window;
    Tclass_ctr_Baseinfo &ctr = GetCtrBaseinfo();
    for (int i = 0; i < count; ++i) {
        const QString code = QStringLiteral("R%1").arg(i);
        ctr.AddRow(rooms, nullptr, 4, &window, false);
        rooms.FieldByName(QStringLiteral("code")).SetValue(code);
        const int before = messages.texts().size();
        if (ctr.SaveRow(4, rooms, code, QString(), QStringLiteral("房屋信息"), &window, false)) {
            say(QStringLiteral("saved ") + code);
        } else {
            const QStringList texts = messages.texts();
            say(QStringLiteral("refused ") + code + QLatin1Char(' ') + texts.mid(before).join(QLatin1Char('|')));
            ctr.CancelRow(rooms, &window, false);
        }
    }
}

// Supplementary check-in payments of 1 yuan on one tenancy, each from the tenancy as it is listed just before.
void saveCheckInInstalments(int count, RecordingMessages &messages)
{
    platform::Dataset tenancies;
    platform::Dataset rows;
    for (int i = 0; i < count; ++i) {
        GetAllClass().DataType().OpenSql(QStringLiteral("select * from client_into where id = 9030"), tenancies);
        rows.Close();
        const int before = messages.texts().size();
        if (!payments::AppendInstalment(tenancies, rows))
            throw std::runtime_error("no tenancy to pay on");
        rows.FieldByName(QStringLiteral("expand12")).SetValue(1);
        const bool saved = !payments::SaveInstalment(rows).isEmpty();
        say(saved ? QStringLiteral("saved")
                  : QStringLiteral("failed ") + messages.texts().mid(before).join(QLatin1Char('|')));
    }
}

// One arrears instalment of 1 yuan on the bill as just read, saved as the window saves it: false when it was refused
// because the bill changed meanwhile.
bool payOneYuanOn(platform::Dataset &bill, qint64 billId)
{
    platform::Dataset rows;
    const SqlStatement instalments = arrears::InstalmentsSql(billId);
    GetAllClass().DataType().OpenSql(instalments.Sql, rows, instalments.Params);
    rows.Append();
    arrears::FillNewInstalment(rows, bill, platform::clock().today());
    const double shown = bill.FieldByName(QStringLiteral("yskye")).AsFloat();
    rows.FieldByName(QStringLiteral("expand12")).SetValue(1);
    rows.FieldByName(QStringLiteral("expand13")).SetValue(arrears::RemainingAfter(shown, 1));
    try {
        arrears::SaveInstalment(rows, stale::ReadBill(bill));
        return true;
    } catch (const stale::Changed &) {
        return false;
    }
}

// Arrears instalments of 1 yuan on one bill, each from the bill as the window shows it just before. One refused
// because another workstation's landed between the reading and the save is made again from the bill as it now
// stands, as the operator does after the list is read again.
void saveArrearsInstalments(int count)
{
    platform::Dataset bill;
    for (int i = 0; i < count; ++i) {
        for (;;) {
            GetAllClass().DataType().OpenSql(QStringLiteral("select * from cb where id = 9040"), bill);
            try {
                if (!payOneYuanOn(bill, 9040))
                    continue;
                say(QStringLiteral("saved"));
            } catch (const platform::AppError &e) {
                say(QStringLiteral("failed ") + e.message());
            }
            break;
        }
    }
}

// Pays the room's first unpaid bill, leaving 1 yuan owed, until none is left: "saved", or "refused" when another
// workstation paid the bill first.
void payBills()
{
    platform::Dataset bills;
    for (;;) {
        GetAllClass().DataType().OpenSql(
            QStringLiteral("select * from cb where isover = 0 and fw_id = 9021 order by id"), bills);
        if (bills.IsEmpty())
            return;
        bills.Edit();
        bills.FieldByName(QStringLiteral("ssje")).SetValue(bills.FieldByName(QStringLiteral("ysje")).AsFloat() - 1);
        bills.FieldByName(QStringLiteral("cldate")).SetValue(platform::clock().today().toString(Qt::ISODate));
        try {
            payments::RecordPayment(bills, QStringLiteral("race"), 1);
            say(QStringLiteral("saved"));
        } catch (const platform::AppError &e) {
            const bool paidElsewhere = e.message().startsWith(QStringLiteral("该账单已经收费"));
            say(paidElsewhere ? QStringLiteral("refused") : QStringLiteral("failed ") + e.message());
            if (!paidElsewhere)
                return;
        }
    }
}

// Corrections of one paid bill, each changing its payment type (carried to the room's current tenancy) and raising
// what it still owes by 1 yuan (and the room's balance with it), from the bill as the window shows it just before.
void correctBill(int count)
{
    platform::Dataset bill;
    for (int i = 0; i < count; ++i) {
        GetAllClass().DataType().OpenSql(QStringLiteral("select * from cb where id = 9041"), bill);
        const corrections::BeforeEdit before = corrections::Remember(bill);
        bill.Edit();
        bill.FieldByName(QStringLiteral("jzlx"))
            .SetValue(i % 2 == 0 ? QStringLiteral("季度交租") : QStringLiteral("月交租"));
        bill.FieldByName(QStringLiteral("yskye")).SetValue(bill.FieldByName(QStringLiteral("yskye")).AsFloat() + 1);
        try {
            corrections::SaveCorrection(bill, before);
            say(QStringLiteral("saved"));
        } catch (const platform::AppError &e) {
            say(QStringLiteral("failed ") + e.message());
            bill.Cancel();
        }
    }
}

// Checks out rooms 9201 on, one after the other, each from the settlement as worked out just before; a debt that
// moved meanwhile is confirmed as it now stands.
void checkOutRooms(int rooms)
{
    for (int i = 0; i < rooms; ++i) {
        const QString room = QString::number(9201 + i);
        checkout::StartSettlementRow(*DM().cdsTf, room, QStringLiteral("JQ#") + room, QStringLiteral("一区"));
        QThread::msleep(5); // the other desks work meanwhile
        checkout::CommitResult result = checkout::CommitResult::DebtChanged;
        while (result == checkout::CommitResult::DebtChanged)
            result = checkout::CommitCheckout(*DM().cdsTf);
        say(result == checkout::CommitResult::Done ? QStringLiteral("out ") + room
                                                   : QStringLiteral("failed unpaid bills ") + room);
    }
}

// Round after round over rooms 9201 on, until none has a current tenancy: a supplementary payment of 1 yuan, or a
// correction raising what the tenancy owes by 1 yuan, on each current tenancy, as the window lists it just before.
// "saved <tenancy>", "refused <tenancy>" (it ended meanwhile) or "failed <what was said>".
void workOnTenancies(int rooms, bool corrections, RecordingMessages &messages)
{
    platform::Dataset tenancy;
    platform::Dataset rows;
    for (bool any = true; any;) {
        any = false;
        for (int i = 0; i < rooms; ++i) {
            GetAllClass().DataType().OpenSql(
                QStringLiteral("select * from client_into where fw_id = ? and istrue = 1"), tenancy, {9201 + i});
            if (tenancy.IsEmpty())
                continue;
            any = true;
            const QString id = tenancy.FieldByName(QStringLiteral("id")).AsString();
            const int before = messages.texts().size();
            QThread::msleep(1); // the list is a moment old when saved
            bool changed = false;
            bool saved = false;
            if (corrections) {
                tenancy.Edit();
                tenancy.FieldByName(QStringLiteral("yskye"))
                    .SetValue(tenancy.FieldByName(QStringLiteral("yskye")).AsFloat() + 1);
                const stale::Outcome outcome = correction::SaveCorrection(tenancy);
                saved = outcome == stale::Outcome::Done;
                changed = outcome == stale::Outcome::Changed;
            } else {
                rows.Close();
                payments::AppendInstalment(tenancy, rows);
                rows.FieldByName(QStringLiteral("expand12")).SetValue(1);
                saved = !payments::SaveInstalment(rows, &changed).isEmpty();
            }
            if (saved)
                say(QStringLiteral("saved ") + id);
            else if (changed)
                say(QStringLiteral("refused ") + id);
            else
                say(QStringLiteral("failed ") + messages.texts().mid(before).join(QLatin1Char('|')));
        }
    }
}

// Arrears instalments of 1 yuan on the bill of each of rooms 9201, 9202, ... (bills 9401, 9402, ...), up to three a
// room, each from the bill as the window shows it just before: "saved", or "refused" when a check-out settled the
// bill first (it is then no longer listed, and the next room is taken).
void collectOnRooms(int count)
{
    platform::Dataset bill;
    for (int i = 0; i < count; ++i) {
        const qint64 billId = 9401 + i;
        for (int saved = 0; saved < 3;) {
            GetAllClass().DataType().OpenSql(
                QStringLiteral("select * from cb where id = ? and isover = 1 and yskye <> 0"), bill, {billId});
            if (bill.IsEmpty())
                break;
            if (payOneYuanOn(bill, billId)) {
                say(QStringLiteral("saved"));
                ++saved;
            } else {
                say(QStringLiteral("refused"));
            }
        }
    }
}

// What the error log says of transactions the server ended for crossing another's.
void sayCrossings()
{
    QFile log(platform::dailyLogPath(platform::clock().today()));
    if (!log.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : log.readAll().split('\n'))
        if (line.contains("40P01") || line.contains("40001"))
            say(QStringLiteral("crossed ") + QString::fromUtf8(line).trimmed());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    try {
        TestEnvironment env;
        platform::paths::setDataFolder(args.at(1));
        resetAppState();
        TDM dm;
        // a workstation's first connection to a database without tables, all at the same moment
        const bool connectOnGo = args.at(3) == QLatin1String("first-connection");
        if (!connectOnGo && !dm.ConnectDatabase(QString()))
            return 3;
        say(QStringLiteral("ready"));
        while (!QFile::exists(args.at(2)))
            QThread::msleep(5);
        const int count = args.at(4).toInt();
        if (connectOnGo)
            say(dm.ConnectDatabase(QString()) ? QStringLiteral("connected") : QStringLiteral("no connection"));
        else if (args.at(3) == QLatin1String("checkin-instalments"))
            saveCheckInInstalments(count, env.messages());
        else if (args.at(3) == QLatin1String("arrears-instalments"))
            saveArrearsInstalments(count);
        else if (args.at(3) == QLatin1String("payments"))
            payBills();
        else if (args.at(3) == QLatin1String("corrections"))
            correctBill(count);
        else if (args.at(3) == QLatin1String("checkouts"))
            checkOutRooms(count);
        else if (args.at(3) == QLatin1String("tenancy-instalments"))
            workOnTenancies(count, false, env.messages());
        else if (args.at(3) == QLatin1String("tenancy-corrections"))
            workOnTenancies(count, true, env.messages());
        else if (args.at(3) == QLatin1String("room-arrears"))
            collectOnRooms(count);
        else if (args.at(3) == QLatin1String("ids"))
            issueIds(count);
        else if (args.at(3) == QLatin1String("codes"))
            saveCodes(count, env.messages());
        else
            saveInternalCodes(count, env.messages());
        sayCrossings();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
