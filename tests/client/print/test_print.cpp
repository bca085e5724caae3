/*
 * Tests the client's template printing from end to end. Each test gets a fresh office data folder
 * seeded with rows in init. It points a PrintJob at a template and either a catalogue statement
 * from GetSql or a literal SELECT, then calls PrintTemplate. It then checks the prepared report
 * held by the preview window, the messages recorded by the fixture's environment, and the
 * preview's buttons, keys and print dialog. init creates the fixture and the preview that
 * FrmPreView() must return, and cleanup undoes the hooks and switches init set, destroying the
 * preview before the fixture.
 */
#include "ClientFixture.h"
#include "PrintDialogDriver.h"
#include "SqlTestHelpers.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/PrintReport.h"
#include "client/core/SqlCatalogue.h"
#include "client/core/uPreView.h"
#include "lib/FormBase.h"
#include "platform/data/Dataset.h"
#include "platform/messages/WidgetMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

using platform::report::PreparedReport;

namespace {

// The texts (trimmed) of the drawing operations of an object, over all pages.
QStringList textsOf(const PreparedReport &report, const QString &name)
{
    // Names match without regard to case, and texts are trimmed. Matches come in page order, then
    // drawing order, with duplicates kept. An object that was never drawn gives an empty list, so
    // a misspelt name fails the caller's contains() check rather than passing.
    QStringList out;
    for (const auto &page : report.pages)
        for (const auto &op : page.ops)
            if (op.name.compare(name, Qt::CaseInsensitive) == 0)
                out << op.text.trimmed();
    return out;
}

// A room with its building, tenant and current tenancy; two unpaid read bills; a check-out row; one row of each
// money kind printed on a slip; the monthly report's scratch rows.
const char *const fixture[] = {
    "insert into baseinfo (id, flag, code, expand4) values (20, 16, '金桥路88号', 'JQ')",
    "insert into baseinfo (id, flag, code, expand7, expand1, expand20, expand10, expand30) values "
    "(21, 4, 'JQ#101', 'JQ', '45.5', '朝南两房', 1, '一区管理处')",
    "insert into baseinfo (id, flag, name, expand2, expand4) values (22, 2, '李明', '440101199001011234', "
    "'13800001111')",
    "insert into client_into (id, fw_id, fw_code, glc, kh_id, zkhname, lxdh, startdate, enddate, jzlx, fwzj, sbyj, "
    "yj1, yj2, yj3, yj4, istrue, memo) values (30, 21, 'JQ#101', '一区管理处', 22, '李明', '13800001111', "
    "'2026-01-01', '2026-12-31', '月交租', 1500, 3200, 3000, 200, 0, 0, 1, '不得饲养宠物')",
    "insert into cb (id, fw_id, fw_code, glc, lxr, lxdh, thismonth, jzlx, cb_update, cb_thisdate, up_cbdatetime, "
    "cbdatetime, uprs, rs, rsyl, rsprice, rsfy, upls, ls, lsyl, sfprice, lsfy, upydl, df, ydl, dfprice, ydfy, "
    "upmqyl, mq, mqyl, mqprice, mqfy, fwzj, dsf, swf, field1, znj, ysje, istrue, isover, iscb, isqdtf) values "
    "(40, 21, 'JQ#101', '一区管理处', '李明', '13800001111', 202603, '月交租', '2026-03-01', '2026-03-31', "
    "'2026-02-01', '2026-03-01', 100, 104, 4, 15, 60, 200, 210, 10, 4.5, 45, 1000, 1150, 150, 1.2, 180, "
    "50, 52, 2, 4.75, 9.5, 1500, 30, 10, 0, 0, 1834.5, 1, 0, 1, 1)",
    "insert into cb (id, fw_id, fw_code, glc, lxr, lxdh, thismonth, jzlx, fwzj, rsfy, lsfy, ydfy, mqfy, dsf, swf, "
    "ysje, istrue, isover, iscb, isqdtf) values (41, 21, 'JQ#101', '一区管理处', '李明', '13800001111', 202602, "
    "'月交租', 1500, 50, 40, 70, 0, 30, 10, 1700, 1, 0, 1, 1)",
    "insert into tf (id, fw_id, fw_code, glc, lxr, lxdh, jzlx, fwzj, tfdate, cldate, yj, yj1, yj2, yj3, yj4, thfz, "
    "wyj, dsf, swf, field1, uprs, rskd, rsyl1, rsfy, upls, lskd, lsyl1, lsfy, upydl, dbkd, ydl1, ydfy, upmqyl, "
    "mqkd, mqyl1, mqfy, tfje, dxze, kdr) values (50, 21, 'JQ#101', '一区管理处', '李明', '13800001111', '月交租', "
    "1500, '2026-03-15', '2026-03-15', 3200, 3000, 200, 0, 0, 1500, 0, 30, 10, 0, 104, 106, 2, 30, 210, 214, 4, "
    "18, 1150, 1230, 80, 96, 52, 53, 1, 4.75, 1511.25, '壹仟伍佰壹拾壹元贰角伍分', '张会计')",
    "insert into baseinfo (id, flag, name, expand1, code, bm_id, expand30, expand12, dxze, expand9, expand20) "
    "values (60, 29, '陈刚', '13600003333', 'JQ#102', 24, '一区管理处', 500, '伍佰元整', '2026-03-10', "
    "'预订三月底入住')",
    "insert into baseinfo (id, flag, name, expand2, main_tree, expand12, dxze, expand9, expand30) values "
    "(61, 8, '停车费', '停车费', 8, 120, '壹佰贰拾元整', '2026-03-12', '张会计')",
    "insert into baseinfo (id, flag, name, expand2, main_tree, expand12, dxze, expand9, expand20) values "
    "(62, 23, '更换水表', '维修费', 6, 260, '贰佰陆拾元整', '2026-03-13', '三楼水表损坏')",
    "insert into baseinfo (id, flag, code, bm_id, name, expand1, dxze, expand9, expand30) values "
    "(63, 6, 'JQ#101', 21, '二季度租金预收', '800', '捌佰元整', '2026-03-14', '一区管理处')",
    "insert into baseinfo (id, flag, code, bm_id, name, expand5, expand1, expand2, expand3, expand4, expand12, "
    "dxze, expand9, expand30) values (64, 110, 'JQ#101', 21, '门卡押金', '李明', '3000', '200', '0', '0', 200, "
    "'贰佰元整', '2026-03-14', '一区管理处')",
    "insert into baseinfo (id, flag, name, expand2, bm_id, expand8, expand12, dxze, expand9) values "
    "(65, 116, '补入住费用', 'JQ#101补入住费用', 30, 21, 300, '叁佰元整', '2026-03-15')",
    "insert into baseinfo (id, flag, name, expand2, bm_id, expand8, expand12, expand13, dxze, expand9) values "
    "(66, 117, '补收租费用', 'JQ#101补收租费用', 41, 21, 150, 50, '壹佰伍拾元整', '2026-03-15')",
    "insert into stat_yb1 (fw_code, lxdh, khname, thismonth, ys_zj, ys_sd, ys_qt, ys_hj, ss_zj, ss_sd, ss_qt, ss_znj, "
    "ss_hj) values ('JQ#101', '13800001111', '李明', '202602', 1500, 160, 40, 1700, 1500, 160, 40, 12.5, 1712.5)",
    "insert into stat_yb1 (fw_code, lxdh, khname, thismonth, ys_zj, ys_sd, ys_qt, ys_hj, qf_zj, qf_sd, qf_qt, qf_hj) "
    "values ('JQ#102', '13900002222', '王芳', '202602', 1200, 150, 0, 1350, 1200, 150, 0, 1350)",
    "insert into stat_yb1 (fw_code, lxdh, khname, thismonth, ys_zj, ys_sd, ys_qt, ys_hj, qf_zj, qf_sd, qf_qt, qf_hj) "
    "values ('JQ#101', '13800001111', '李明', '202603', 1500, 294.5, 40, 1834.5, 1500, 294.5, 40, 1834.5)",
};

// Groups stat_yb1 by room, phone, tenant and month, ordered by month. The three fixture rows
// differ in those keys, so each one is its own group. Worked through: month 202602 sums ys_hj 1700
// + 1350 = 3050, and 202603 adds 1834.5 for a total of 4884.5. qf_hj gives 1350 + 1834.5 = 3184.5,
// and only the first row has ss_znj 12.5 and ss_hj 1712.5. These are the figures the monthly
// statement row expects.
const char *const monthlySql
    = "select fw_code,lxdh,sum(ss_zj) as ss_zj,sum(ss_sd) as ss_sd,sum(ss_qt) as ss_qt,sum(ss_znj) as ss_znj,"
      "sum(ss_hj) as ss_hj,"
      "sum(ys_zj) as ys_zj,sum(ys_sd) as ys_sd,sum(ys_qt) as ys_qt,sum(ys_hj) as ys_hj,sum(qf_zj) as qf_zj,"
      "sum(qf_sd) as qf_sd,sum(qf_qt) as qf_qt,sum(qf_hj) as qf_hj,khname,thismonth from stat_yb1 "
      "group by fw_code,lxdh,khname,thismonth order by thismonth";

// The bills of catalogue case 22 printed on the template into `data`, shown in the preview.
bool printBills(platform::Dataset &data, const QString &templateFile)
{
    // Case 22 is run without an id argument. With the two fixture read bills (ysje 1834.5 and
    // 1700), the data rows expect one page per bill, so tests use this helper whenever they need a
    // two-page document.
    PrintJob job;
    job.TemplateFile = templateFile;
    job.Data = &data;
    job.Sql = GetSql(22).Sql;
    job.Params = GetSql(22).Params;
    return PrintTemplate(job);
}

} // namespace

class PrintTest : public QObject
{
    Q_OBJECT

private:
    // Owns the office folder, the database connection and the recorded environment for one test;
    // rebuilt by init and released last by cleanup.
    std::unique_ptr<ClientFixture> m_fx;
    // The preview window that PrintTemplate draws into. init checks that FrmPreView() returns it.
    std::unique_ptr<TFrmPreView> m_preview;

    // Builds a slip job for one baseinfo row chosen by flag and id, with memo_kdr set to the
    // current operator name. Data is left unset, so every caller assigns job.Data before printing.
    PrintJob slipJob(const QString &file, int flag, int id)
    {
        PrintJob job;
        job.TemplateFile = file;
        job.Sql = QStringLiteral("select * from baseinfo where flag = ? and id = ?");
        job.Params = {flag, id};
        job.Memos = {{QStringLiteral("memo_kdr"), appState().OperatorName}};
        return job;
    }
    // Reads the report held by the preview control, so it reflects whichever job last reached the
    // preview.
    const PreparedReport &shown() const { return m_preview->Preview()->Report(); }
    QAbstractButton *button(const char *name) const
    {
        return m_preview->findChild<QAbstractButton *>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    // Qt Test runs this before every test function, so each test starts from the same rows and a
    // new preview window.
    void init()
    {
        // a new office's data folder, made from resources/ as the client makes it
        m_fx = std::make_unique<ClientFixture>(
            ClientFixture::Options().connectingTo(QStringLiteral("本机")).inOfficeFolder(QStringLiteral("office")));
        // Set before any printing: the operator name is what memo_kdr, MemoIssuer and MemoSign1
        // are expected to show, and the company name fills the contract's Memocz.
        appState().OperatorName = QStringLiteral("张会计");
        appState().CompanyName = QStringLiteral("金桥物业管理有限公司");
        // Each seed statement must succeed, or the test stops here instead of failing later on
        // missing rows.
        for (const char *sql : fixture)
            QVERIFY(testsql::exec(QString::fromUtf8(sql)));
        // The tests carry on after PrintTemplate returns and inspect the visible preview, so
        // showing forms is switched off blocking here and back on in cleanup.
        SetShowFormBlocking(false);
        m_preview = std::make_unique<TFrmPreView>();
        // Ties the global accessor to this instance, so the report that PrintTemplate shows is the
        // one shown() reads.
        QCOMPARE(FrmPreView(), m_preview.get());
    }
    void cleanup()
    {
        // The notice hook set in noticeTextGoesIntoTheBill captures a local counter by reference,
        // so it is cleared before that local is gone.
        SetPrintNoticeDialog({});
        SetShowFormBlocking(true);
        // The window goes before the fixture it was created under.
        m_preview.reset();
        m_fx.reset();
    }

    void printsEachTemplate_data()
    {
        QTest::addColumn<QString>("file");
        // A nonzero case takes the statement and its parameters from GetSql with the first
        // parameter. Zero runs the sql and params columns as they stand.
        QTest::addColumn<int>("catalogueCase"); // 0: the statement below
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        // Flat pairs. An odd trailing entry is ignored by the loop that reads them.
        QTest::addColumn<QStringList>("memos"); // name, text, name, text ...
        QTest::addColumn<int>("pages");
        // Each entry splits at its first '=': the object name on the left, and a text that must be
        // among the texts drawn for that object on the right.
        QTest::addColumn<QStringList>("expected"); // "object=text" of some drawn object

        const QString baseinfo = QStringLiteral("select * from baseinfo where flag = ? and id = ?");
        const QStringList kdr {QStringLiteral("memo_kdr"), QStringLiteral("张会计")};
        // Read bill 40: ysje 1834.5 is drawn as ¥1,834.50 in MemoDue and as 1,834.50 in Memo_hj1,
        // with the remark from room 21's description.
        QTest::newRow("bill, one bill (case 24)")
            << "bill.frf" << 24 << QString() << QVariantList {40} << QStringList() << 1
            << QStringList {"MemoDue=¥1,834.50", "Memo_hj1=1,834.50", "MemoRemark=备注：朝南两房",
                   "MemoIssuer=开单人：张会计", "MemoMonth=抄表月份：202603"};
        QTest::newRow("bill, reprint (case 20)")
            << "bill.frf" << 20 << QString() << QVariantList {41} << QStringList() << 1
            << QStringList {"MemoDue=¥1,700.00", "Memo_hj1=1,700.00", "MemoMonth=抄表月份：202602"};
        // No parameters, so both read bills print, one per page. Memo_hj1 is passed as 3534.5 =
        // 1834.5 + 1700 and is expected drawn exactly as given, while each bill's own MemoDue is
        // formatted.
        QTest::newRow("bill, batch with the grand total")
            << "bill.frf" << 22 << QString() << QVariantList() << QStringList {"Memo_hj1", "3534.5"} << 2
            << QStringList {"Memo_hj1=3534.5", "MemoDue=¥1,834.50", "MemoDue=¥1,700.00"};
        // The parameter is the room id, 21. The room code and company name are passed in as memos.
        QTest::newRow("contract (case 19)")
            << "contract.frf" << 19 << QString() << QVariantList {21}
            << QStringList {"Memofh", "JQ#101", "Memocz", "金桥物业管理有限公司"} << 1
            << QStringList {"Memofh=JQ#101", "Memocz=金桥物业管理有限公司",
                   "MemoRent=月租金为人民币 1,500.00 元，交租方式为“月交租”，乙方应按期足额交纳租金。",
                   "MemoTerm=租赁期自 2026年1月1日 起至 2026年12月31日 止。租赁期满，乙方需继续承租的，"
                   "应提前一个月与甲方协商，重新签订合同。",
                   "MemoOther=不得饲养宠物"};
        // Check-out row 50: tfje 1511.25 is drawn as ¥1,511.25 beside the amount in words stored
        // in dxze.
        QTest::newRow("check-out (case 4)")
            << "Check-out.frf" << 4 << QString() << QVariantList {50} << QStringList() << 1
            << QStringList {"MemoRefund=¥1,511.25", "MemoRefundWords=壹仟伍佰壹拾壹元贰角伍分",
                   "MemoDate=退房日期：2026年3月15日", "MemoSign1=经办人：张会计"};
        // Slips use the baseinfo statement with (flag, id). Booking row 60 has expand12 500 and
        // date 2026-03-10.
        QTest::newRow("booking deposit") << "Deposit.frf" << 0 << baseinfo << QVariantList {29, 60} << kdr << 1
                                         << QStringList {"memo_kdr=张会计", "MemoAmount=¥500.00",
                                                "MemoAmountWords=伍佰元整", "MemoDate=登记日期：2026年3月10日"};
        QTest::newRow("other income") << "Other.frf" << 0 << baseinfo << QVariantList {8, 61} << kdr << 1
                                      << QStringList {
                                             "memo_kdr=张会计", "MemoAmount=¥120.00", "MemoAmountWords=壹佰贰拾元整"};
        // Flag 116 is printed on the same Other.frf template, and MemoNo shows the row id 65.
        QTest::newRow("supplementary check-in payment")
            << "Other.frf" << 0 << baseinfo << QVariantList {116, 65} << kdr << 1
            << QStringList {"memo_kdr=张会计", "MemoAmount=¥300.00", "MemoNo=编号：65"};
        // memo_kdr is passed here too but only the amount texts are checked.
        QTest::newRow("arrears collection") << "Other.frf" << 0 << baseinfo << QVariantList {117, 66} << kdr << 1
                                            << QStringList {"MemoAmount=¥150.00", "MemoAmountWords=壹佰伍拾元整"};
        QTest::newRow("other expense") << "Other1.frf" << 0 << baseinfo << QVariantList {23, 62} << kdr << 1
                                       << QStringList {"memo_kdr=张会计", "MemoAmount=¥260.00",
                                              "MemoDate=支出日期：2026年3月13日"};
        // Row 63's amount is held in expand1 as the text '800', and it is still expected drawn as
        // ¥800.00.
        QTest::newRow("rent received in advance (amount as text)")
            << "Other2.frf" << 0 << baseinfo << QVariantList {6, 63} << kdr << 1
            << QStringList {"memo_kdr=张会计", "MemoAmount=¥800.00", "MemoAmountWords=捌佰元整"};
        QTest::newRow("deposit refund") << "tyj.frf" << 0 << baseinfo << QVariantList {110, 64} << kdr << 1
                                        << QStringList {"memo_kdr=张会计", "MemoAmount=¥200.00"};
        // The literal grouped statement runs with no parameters and must fit on one page. Month
        // subtotals count 2 and 1 rows, and the grand total counts 3.
        QTest::newRow("monthly fee statement")
            << "Monthly-fee-statements.frf" << 0 << QString::fromLatin1(monthlySql) << QVariantList() << QStringList()
            << 1
            << QStringList {"MemoRange=月份：202602 至 202603", "MonthCaption=202602 小计（2 户）",
                   "Month_ys_hj=3,050.00", "Month_qf_hj=1,350.00", "MonthCaption=202603 小计（1 户）",
                   "TotalCaption=合计（3 户）", "Total_ys_hj=4,884.50", "Total_ss_znj=12.50", "Total_ss_hj=1,712.50",
                   "Total_qf_hj=3,184.50", "MemoPage=第 1 页 / 共 1 页"};
    }
    void printsEachTemplate()
    {
        QFETCH(QString, file);
        QFETCH(int, catalogueCase);
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(QStringList, memos);
        QFETCH(int, pages);
        QFETCH(QStringList, expected);

        platform::Dataset data;
        PrintJob job;
        job.TemplateFile = file;
        job.Data = &data;
        if (catalogueCase) {
            // QList::value gives an invalid QVariant when params is empty, as in the batch row.
            const SqlStatement statement = GetSql(catalogueCase, params.value(0));
            job.Sql = statement.Sql;
            job.Params = statement.Params;
        } else {
            job.Sql = sql;
            job.Params = params;
        }
        // i + 1 < size stops before an unpaired last name.
        for (int i = 0; i + 1 < memos.size(); i += 2)
            job.Memos.append({memos.at(i), memos.at(i + 1)});

        QVERIFY(PrintTemplate(job));
        // A successful print must record no message at all, not even a notice.
        QCOMPARE(m_fx->env().messages().texts(), QStringList());
        QVERIFY(m_preview->isVisible());
        // The preview always opens on its first page, whatever page count the row expects.
        QCOMPARE(shown().pages.size(), qsizetype(pages));
        QCOMPARE(m_preview->Preview()->CurrentPage(), 0);
        for (const QString &item : expected) {
            // Splitting only at the first '=' keeps any '=' inside the expected text.
            const QString name = item.section(QLatin1Char('='), 0, 0);
            const QString text = item.section(QLatin1Char('='), 1);
            const QStringList drawn = textsOf(shown(), name);
            // On failure, prints every text drawn for that object so the mismatch is visible.
            QVERIFY2(drawn.contains(text), qPrintable(name + QStringLiteral(": ") + drawn.join(QStringLiteral(" | "))));
        }
    }

    // PrintNoticeText is printed into Memo_tz. The notice hook runs only once AskNoticeOnPrint is
    // "1", and only after a row has been found.
    void noticeTextGoesIntoTheBill()
    {
        int asked = 0;
        // Stands in for the notice prompt: it counts its calls and stores a new notice, as if the
        // user had typed one.
        SetPrintNoticeDialog([&asked] {
            ++asked;
            appState().PrintNoticeText = QStringLiteral("公告：本周六停水");
        });
        platform::Dataset data;
        PrintJob job;
        job.TemplateFile = QStringLiteral("bill.frf");
        job.Data = &data;
        const SqlStatement statement = GetSql(24, 40);
        job.Sql = statement.Sql;
        job.Params = statement.Params;
        job.Notice = true;

        // not asked: the notice in force is printed
        appState().PrintNoticeText = QStringLiteral("公告：旧通知");
        // With asking off, the notice already in app state is printed and the hook is not called.
        QVERIFY(PrintTemplate(job));
        QCOMPARE(asked, 0);
        QCOMPARE(textsOf(shown(), QStringLiteral("Memo_tz")), QStringList {QStringLiteral("公告：旧通知")});

        // With asking on, the hook runs once before printing, and its new text replaces the old
        // one on the bill.
        appState().AskNoticeOnPrint = QStringLiteral("1");
        QVERIFY(PrintTemplate(job));
        QCOMPARE(asked, 1);
        QCOMPARE(textsOf(shown(), QStringLiteral("Memo_tz")), QStringList {QStringLiteral("公告：本周六停水")});

        // no row: stops before the notice is asked for
        job.Params = GetSql(24, 41 + 1000).Params;
        // Id 1041 matches no read bill, so the print fails. The count staying at 1 shows the row
        // check comes before the notice prompt.
        QVERIFY(!PrintTemplate(job));
        QCOMPARE(asked, 1);
    }

    // Writes a copy of bill.frf with twoPass false. Page 1 still shows "共 2 页", which is only
    // known once every page is laid out.
    void preparesInTwoPassesWhateverTheTemplateSays()
    {
        QFile bill(m_fx->dataFolder() + QStringLiteral("report/bill.frf"));
        QVERIFY(bill.open(QIODevice::ReadOnly));
        QByteArray json = bill.readAll();
        // Guards that the replace below actually changes the copy, so the test cannot pass on an
        // unmodified template.
        QVERIFY(json.contains("\"twoPass\": true"));
        json.replace("\"twoPass\": true", "\"twoPass\": false");
        QFile onePass(m_fx->dataFolder() + QStringLiteral("report/bill-onepass.frf"));
        QVERIFY(onePass.open(QIODevice::WriteOnly));
        onePass.write(json);
        onePass.close();

        platform::Dataset data;
        QVERIFY(printBills(data, QStringLiteral("bill-onepass.frf")));
        QCOMPARE(textsOf(shown(), QStringLiteral("MemoPage")),
            (QStringList {QStringLiteral("第 1 页 / 共 2 页"), QStringLiteral("第 2 页 / 共 2 页")}));
    }

    // Slip id 999 matches no baseinfo row.
    void noRowShowsTheMessageAndNoPreview()
    {
        platform::Dataset data;
        PrintJob job = slipJob(QStringLiteral("Other.frf"), 8, 999);
        job.Data = &data;
        QVERIFY(!PrintTemplate(job));
        // Exactly one message, with this title and text, and the preview stays hidden.
        QCOMPARE(m_fx->env().messages().entries().size(), 1);
        QCOMPARE(m_fx->env().messages().entries().first().title, QStringLiteral("提示信息"));
        QCOMPARE(m_fx->env().messages().entries().first().text, QStringLiteral("没有数据打印"));
        QVERIFY(!m_preview->isVisible());

        // some routines stop silently
        job.NoRowMessage.clear();
        // With NoRowMessage empty the print still fails, but the message count stays at 1.
        QVERIFY(!PrintTemplate(job));
        QCOMPARE(m_fx->env().messages().entries().size(), 1);
        QVERIFY(!m_preview->isVisible());
    }

    // Three faults are each expected to give one "box" message naming the template's full path,
    // and no preview: a missing file, truncated JSON, and an expression 30000 brackets deep.
    void templateFaultsNameTheFileAndShowNoPreview()
    {
        QFile broken(m_fx->dataFolder() + QStringLiteral("report/broken.frf"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{ \"kelvoraReport\": 1, ");
        broken.close();
        // an expression nested beyond any stack
        QFile deep(m_fx->dataFolder() + QStringLiteral("report/deep.frf"));
        QVERIFY(deep.open(QIODevice::WriteOnly));
        // The memo text is one bracketed expression holding 30000 opening parentheses, "a", then
        // 30000 closing ones.
        deep.write(R"({"kelvoraReport": 1, "bands": [{"type": "summary", "height": 10, "objects": [
            {"type": "memo", "name": "Deep", "width": 50, "height": 10, "text": "[)"
            + QByteArray(30000, '(') + "a" + QByteArray(30000, ')') + R"(]"}]}]})");
        deep.close();

        platform::Dataset data;
        for (const QString &file :
            {QStringLiteral("missing.frf"), QStringLiteral("broken.frf"), QStringLiteral("deep.frf")}) {
            // Cleared for each file, so the size check counts only that file's messages.
            m_fx->env().messages().clear();
            PrintJob job = slipJob(file, 8, 61);
            job.Data = &data;
            QVERIFY(!PrintTemplate(job));
            const QStringList shownTexts = m_fx->env().messages().texts(QStringLiteral("box"));
            QCOMPARE(shownTexts.size(), 1);
            QVERIFY2(shownTexts.first().contains(m_fx->dataFolder() + QStringLiteral("report/") + file),
                qPrintable(shownTexts.first()));
            QVERIFY(!m_preview->isVisible());
        }

        // a named memo the template does not have
        m_fx->env().messages().clear();
        PrintJob job = slipJob(QStringLiteral("Other.frf"), 8, 61);
        job.Data = &data;
        // Other.frf has no such memo. The whole print is expected to fail with a message naming
        // both the file and the memo, rather than skip the value.
        job.Memos.append({QStringLiteral("Memo_nothing"), QStringLiteral("x")});
        QVERIFY(!PrintTemplate(job));
        const QStringList texts = m_fx->env().messages().texts(QStringLiteral("box"));
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.first().contains(QStringLiteral("Other.frf"))
                && texts.first().contains(QStringLiteral("Memo_nothing")),
            qPrintable(texts.first()));
        QVERIFY(!m_preview->isVisible());
    }

    void previewStartsAtActualSizeOnEveryShowing()
    {
        // Checked before any print: actual size is preselected, button 3 is hidden and the window
        // opens maximized.
        QVERIFY(button("frSpeedButton2")->isChecked());
        QVERIFY(button("frSpeedButton3")->isHidden());
        QCOMPARE(button("frSpeedButton1")->toolTip(), QStringLiteral("适合窗口"));
        QCOMPARE(m_preview->windowTitle(), QStringLiteral("打印预览"));
        QVERIFY(m_preview->windowState().testFlag(Qt::WindowMaximized));
        // Shrunk so that fitting an A4 page needs a smaller scale than actual size.
        m_preview->resize(900, 700);

        platform::Dataset data;
        // Only the template file of the slip job is kept: the statement becomes check-out case 4
        // for row 50 and the memos are dropped.
        PrintJob job = slipJob(QStringLiteral("Check-out.frf"), 0, 0);
        job.Sql = GetSql(4, 50).Sql;
        job.Params = GetSql(4, 50).Params;
        job.Memos.clear();
        job.Data = &data;
        QVERIFY(PrintTemplate(job));
        ReportPreview *preview = m_preview->Preview();
        const double actual = preview->Scale();
        QCOMPARE(preview->zoom(), ReportPreview::Zoom::ActualSize);

        button("frSpeedButton1")->click();
        QCOMPARE(preview->zoom(), ReportPreview::Zoom::FitWindow);
        QVERIFY(button("frSpeedButton1")->isChecked());
        QVERIFY(preview->Scale() < actual); // an A4 page fitted into a small window

        // Closes the preview with result 1.
        button("frSpeedButton11")->click();
        QVERIFY(!m_preview->isVisible());
        QCOMPARE(m_preview->result(), 1);

        // Showing again returns to actual size at the same scale, not the fit-window zoom chosen
        // before closing.
        QVERIFY(PrintTemplate(job));
        QCOMPARE(preview->zoom(), ReportPreview::Zoom::ActualSize);
        QVERIFY(button("frSpeedButton2")->isChecked());
        QCOMPARE(preview->Scale(), actual);
    }

    void pageButtonsAndKeysTurnThePages()
    {
        // Smaller than a page, so both scroll bars get a range for the key checks below.
        m_preview->resize(600, 400); // smaller than a page at actual size
        platform::Dataset data;
        QVERIFY(printBills(data, QStringLiteral("bill.frf")));
        ReportPreview *preview = m_preview->Preview();
        QCOMPARE(preview->PageCount(), 2);

        // Buttons 6 and 5 step by one page and stop at the ends without wrapping: 1, 1 again, 0, 0
        // again. Button 7 jumps to the last page and button 4 to the first.
        const QList<QPair<const char *, int>> steps {{"frSpeedButton6", 1}, {"frSpeedButton6", 1},
            {"frSpeedButton5", 0}, {"frSpeedButton5", 0}, {"frSpeedButton7", 1}, {"frSpeedButton4", 0}};
        for (const auto &[name, page] : steps) {
            button(name)->click();
            QCOMPARE(preview->CurrentPage(), page);
        }
        QTest::keyClick(preview, Qt::Key_End);
        QCOMPARE(preview->CurrentPage(), 1);
        QTest::keyClick(preview, Qt::Key_Home);
        QCOMPARE(preview->CurrentPage(), 0);
        // the window hands its keys to the preview control
        QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        // Sent to the window rather than the control, so this checks that it passes the key on.
        QCoreApplication::sendEvent(m_preview.get(), &end);
        QCOMPARE(preview->CurrentPage(), 1);
        // The label numbers pages from 1, so internal page 1 reads as page 2 of 2.
        QCOMPARE(
            m_preview->findChild<QLabel *>(QStringLiteral("PageLabel"))->text(), QStringLiteral("第 2 页 / 共 2 页"));
        // and its scroll keys
        QScrollBar *vertical = preview->verticalScrollBar();
        QScrollBar *horizontal = preview->horizontalScrollBar();
        // Without a range on both bars, the moves checked below could not happen.
        QVERIFY(vertical->maximum() > 0 && horizontal->maximum() > 0);
        for (const auto &[key, bar, forward] :
            QList<std::tuple<int, QScrollBar *, bool>> {{Qt::Key_Down, vertical, true}, {Qt::Key_Up, vertical, false},
                {Qt::Key_Right, horizontal, true}, {Qt::Key_Left, horizontal, false}}) {
            const int before = bar->value();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(m_preview.get(), &press);
            // On failure, names the key by its code in hex.
            QVERIFY2(forward ? bar->value() > before : bar->value() < before, qPrintable(QString::number(key, 16)));
        }
        // Scrolling moves within the page and leaves the current page unchanged.
        QCOMPARE(preview->CurrentPage(), 1);

        // the next document opens on its first page
        QVERIFY(printBills(data, QStringLiteral("bill.frf")));
        // The page is reset on every new document, not kept from the last one.
        QCOMPARE(preview->CurrentPage(), 0);
    }

    void printsThroughThePrintDialog()
    {
        const QString pdf = m_fx->env().dataFolder() + QStringLiteral("printed.pdf");
        int offered = -1;
        bool accept = false;
        QString jobName;
        // Replaces the print dialog. It records the page count offered and the job name, sends
        // output to a PDF file and returns accept, which decides whether printing goes ahead.
        m_fx->env().messages().setPrintDialog([&](QPrinter &printer, int pageCount) {
            offered = pageCount;
            jobName = printer.docName();
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            return accept;
        });
        platform::Dataset data;
        QVERIFY(printBills(data, QStringLiteral("bill.frf")));

        button("frSpeedButton10")->click(); // cancelled
        QCOMPARE(offered, 2);
        // the printer's queue names the job: no window printed it here, so the template
        QCOMPARE(jobName, QStringLiteral("bill.frf"));
        // Refused, so no file may be written.
        QVERIFY(!QFile::exists(pdf));

        accept = true;
        button("frSpeedButton10")->click();
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The written file must start with the PDF header, and printing must record no message.
        QVERIFY(file.read(5).startsWith("%PDF"));
        QCOMPARE(m_fx->env().messages().texts(), QStringList());
    }

    // The program's own print dialog: 打印到文件(PDF) with pages 2 to 2 of the two writes that page alone.
    void printsAPageRangeToAFileThroughTheProgramsDialog()
    {
        // The program's real dialog is used through the environment hook, so the driver below can
        // operate its widgets.
        platform::WidgetMessages real;
        m_fx->env().messages().setPrintDialog(
            [&](QPrinter &printer, int pageCount) { return real.choosePrinter(printer, pageCount); });
        const QString pdf = m_fx->env().dataFolder() + QStringLiteral("range.pdf");
        platform::Dataset data;
        QVERIFY(printBills(data, QStringLiteral("bill.frf")));
        QCOMPARE(m_preview->Preview()->PageCount(), 2);

        // The first function opens the dialog from the preview's print button. The second fills
        // the dialog in and confirms it.
        QVERIFY(printThroughDialog([&] { button("frSpeedButton10")->click(); }, [&](QDialog *dialog) {
            auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printerName"));
            printers->setFocus();
            // End selects the last printer entry, which is expected to be the PDF file target.
            QTest::keyClick(printers, Qt::Key_End);
            QCOMPARE(printers->currentText(), QStringLiteral("打印到文件(PDF)"));
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("fileName")), pdf);
            QTest::mouseClick(dialog->findChild<QRadioButton *>(QStringLiteral("pageRange")), Qt::LeftButton);
            auto *from = dialog->findChild<QSpinBox *>(QStringLiteral("fromPage"));
            // Ctrl+A selects the spin box text, so the typed 2 replaces the value instead of
            // adding to it.
            QTest::keyClick(from, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(from, QStringLiteral("2"));
            // To-page already reads 2, so the range becomes 2 to 2.
            QCOMPARE(dialog->findChild<QSpinBox *>(QStringLiteral("toPage"))->value(), 2);
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
            // Closes the dialog if OK did not, so a failed step cannot leave it open.
            if (dialog->isVisible())
                dialog->close();
        }));

        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString content = QString::fromLatin1(file.readAll());
        QVERIFY(content.startsWith(QStringLiteral("%PDF")));
        // /Type /Page not followed by s counts page objects and skips the /Pages tree node.
        // Exactly one means only page 2 was written.
        QCOMPARE(content.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))), 1);
        QCOMPARE(m_fx->env().messages().texts(), QStringList());
    }
};

// Creates the QApplication the widgets need and runs every private slot as a test, with init and
// cleanup around each.
QTEST_MAIN(PrintTest)
#include "test_print.moc"
