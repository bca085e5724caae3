#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "PrintDialogDriver.h"
#include "SqlTestHelpers.h"
#include "TestFiles.h"

#include "client/core/AppState.h"
#include "client/core/uPreView.h"
#include "platform/messages/WidgetMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

using namespace desk;

namespace {

using testfiles::readAll;
using testfiles::writeFile;

} // namespace

// Files an operator names: one that is already there is replaced only when the operator says so, and a restore
// names what is wrong with a file that is none.
class ChosenFilesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<OperatorDesk> m_desk;
    QTemporaryDir m_folder; // the operator's own files
    platform::WidgetMessages m_real;

    RecordingMessages &messages() { return m_fx->env().messages(); }

    // 其它收入 with one income row, its slip shown in the preview as 打印其他收入 shows it.
    QPointer<QWidget> previewIncomeSlip()
    {
        [this] {
            QVERIFY(testsql::exec(QStringLiteral(
                "insert into baseinfo (id, flag, name, expand2, main_tree, expand12, dxze, expand9, expand30) values "
                "(61, 8, '停车费', '停车费', 8, 120, '壹佰贰拾元整', '2026-03-12', '张会计')")));
        }();
        QPointer<QWidget> income = m_desk->runAction("act_other_sbpc");
        if (!income)
            return income;
        press(income, "BitBtn2");
        return income;
    }

    // 打印 in the preview; `drive` runs on the print dialog once it is up (the dialog is modal).
    void printFromPreview(const std::function<void(QDialog *)> &drive)
    {
        auto *print = m_desk->preview().findChild<QAbstractButton *>(QStringLiteral("frSpeedButton10"));
        QVERIFY(print && print->isVisible() && print->isEnabled());
        QVERIFY(printThroughDialog([&] { QTest::mouseClick(print, Qt::LeftButton); }, drive));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_folder.isValid());
        m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().inOfficeFolder(QStringLiteral("office")));
        m_desk = std::make_unique<OperatorDesk>(*m_fx);
        appState().OperatorName = s("张会计");
        // the program's own print dialog, with the questions it asks answered by the test
        messages().setPrintDialog(
            [this](QPrinter &printer, int pageCount) { return m_real.choosePrinter(printer, pageCount); });
    }

    void cleanup()
    {
        if (m_desk && m_desk->preview().isVisible())
            m_desk->preview().close();
        m_desk.reset();
        m_fx.reset();
        resetAppState();
    }

    // An operator's sheet where an export or a printout is saved: 否 leaves it as it was and shows the chooser
    // again (cancelled here); 是 replaces it.
    void aFileThatIsThereIsReplacedOnlyWhenTheOperatorSaysSo_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QByteArray>("written"); // how the new content starts
        QTest::newRow("导出抄表单, 否") << "readings" << false << QByteArray("PK");
        QTest::newRow("导出抄表单, 是") << "readings" << true << QByteArray("PK");
        QTest::newRow("打印到文件 chosen, 否") << "chosen pdf" << false << QByteArray("%PDF");
        QTest::newRow("打印到文件 chosen, 是") << "chosen pdf" << true << QByteArray("%PDF");
        QTest::newRow("打印到文件 typed, 否") << "typed pdf" << false << QByteArray("%PDF");
        QTest::newRow("打印到文件 typed, 是") << "typed pdf" << true << QByteArray("%PDF");
    }

    void aFileThatIsThereIsReplacedOnlyWhenTheOperatorSaysSo()
    {
        QFETCH(QString, path);
        QFETCH(bool, replace);
        QFETCH(QByteArray, written);
        const bool readings = path == QLatin1String("readings");
        const QString file = m_folder.filePath(readings ? s("租户.xlsx") : s("租户.pdf"));
        const QByteArray sheet("an operator's own tenant sheet\n");
        writeFile(file, sheet);
        const QString question = s("文件 %1 已经存在，要替换它吗？\n替换后原文件的内容将丢失。").arg(file);
        messages().queueAnswer(replace);

        if (readings) {
            messages().queueFile(file);
            QPointer<QWidget> batch = m_desk->runAction("act_plcb");
            QVERIFY(batch);
            press(batch, "btnExport");
            shut(batch);
        } else {
            QPointer<QWidget> income = previewIncomeSlip();
            QVERIFY(income);
            QVERIFY(m_desk->preview().isVisible());
            const bool typed = path == QLatin1String("typed pdf");
            if (!typed)
                messages().queueFile(file);
            printFromPreview([&](QDialog *dialog) {
                choose(dialog, "printerName", s("打印到文件(PDF)"));
                if (typed) {
                    type(dialog, "fileName", file);
                    press(dialog, "btnOk");
                    // 否: the dialog stays for another name
                    QCOMPARE(dialog->isVisible(), !replace);
                } else {
                    press(dialog, "btnBrowse");
                    QCOMPARE(control<QLineEdit>(dialog, "fileName")->text(), replace ? file : QString());
                    press(dialog, replace ? "btnOk" : "btnCancel");
                }
                if (dialog->isVisible())
                    press(dialog, "btnCancel");
            });
            m_desk->preview().close();
            shut(income);
        }

        QCOMPARE(messages().texts(QStringLiteral("ask")), QStringList {question});
        if (replace)
            QVERIFY2(readAll(file).startsWith(written), readAll(file).left(20).constData());
        else
            QCOMPARE(readAll(file), sheet);
        // 否 in the chooser shows it again
        int chosen = 0;
        for (const RecordingMessages::Entry &e : messages().entries())
            chosen += e.kind == QLatin1String("save");
        QCOMPARE(chosen, path == QLatin1String("typed pdf") ? 0 : (replace ? 1 : 2));
        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList());
    }

    // Only a regular file is ever replaced: a pipe would hold the program until someone read it, a device would be
    // written to, and a folder is no file. The operator is told, nothing is asked and nothing is written.
    void aTargetThatIsNoFileIsRefused_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("kind");
        for (const char *route : {"readings", "typed pdf"})
            for (const char *kind : {"fifo", "link to a device", "folder"})
                QTest::addRow("%s, %s", route, kind) << route << kind;
    }

    void aTargetThatIsNoFileIsRefused()
    {
        QFETCH(QString, route);
        QFETCH(QString, kind);
        const bool readings = route == QLatin1String("readings");
        QTemporaryDir folder;
        const QString target = folder.filePath(readings ? s("租户.xlsx") : s("租户.pdf"));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target));
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), target));
        const QString refusal = kind == QLatin1String("folder")
            ? s("%1 是文件夹，请输入文件名。").arg(target)
            : s("所选文件 %1 不是普通文件（可能是管道、设备或文件夹），不能写入，请选择别的文件。").arg(target);
        // were it asked, 否 keeps the test from writing into the pipe
        messages().setDefaultAnswer(false);

        if (readings) {
            messages().queueFile(target);
            QPointer<QWidget> batch = m_desk->runAction("act_plcb");
            QVERIFY(batch);
            press(batch, "btnExport");
            shut(batch);
        } else {
            QPointer<QWidget> income = previewIncomeSlip();
            QVERIFY(income);
            printFromPreview([&](QDialog *dialog) {
                choose(dialog, "printerName", s("打印到文件(PDF)"));
                type(dialog, "fileName", target);
                press(dialog, "btnOk");
                QVERIFY(dialog->isVisible());
                press(dialog, "btnCancel");
            });
            m_desk->preview().close();
            shut(income);
        }
        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList {refusal});
        QCOMPARE(messages().texts(QStringLiteral("ask")), QStringList());
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList {QFileInfo(target).fileName()});
        if (kind == QLatin1String("folder"))
            QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // A typed folder name stays a folder's: no ".pdf" makes it a file beside it or a hidden one inside it.
    void aTypedFolderIsRefusedBeforeAnyExtension_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("folder") << "files";
        QTest::newRow("folder with a slash") << "files/";
        QTest::newRow("new folder with a slash") << "new/";
    }

    void aTypedFolderIsRefusedBeforeAnyExtension()
    {
        QFETCH(QString, typed);
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("files")));
        QPointer<QWidget> income = previewIncomeSlip();
        QVERIFY(income);
        printFromPreview([&](QDialog *dialog) {
            choose(dialog, "printerName", s("打印到文件(PDF)"));
            type(dialog, "fileName", folder.filePath(typed));
            press(dialog, "btnOk");
            QVERIFY(dialog->isVisible());
            press(dialog, "btnCancel");
        });
        m_desk->preview().close();
        shut(income);
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {s("%1 是文件夹，请输入文件名。").arg(QDir::cleanPath(folder.filePath(typed)))});
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList {QStringLiteral("files")});
        QCOMPARE(QDir(folder.filePath(QStringLiteral("files"))).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
    }

    // A FIFO would block the reading and a link to a device is no backup: the operator is told it is no ordinary
    // file, and the database stays as it was.
    void restoreNamesAFileThatIsNoOrdinaryFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("link to a device") << "device";
    }

    void restoreNamesAFileThatIsNoOrdinaryFile()
    {
        QFETCH(QString, kind);
        const QString candidate = m_folder.filePath(kind + QStringLiteral(".jbk"));
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(candidate).constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), candidate));
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code) values (70, 4, 'JQ#101')")));

        messages().queueFile(candidate);
        QPointer<QWidget> restore = m_desk->runAction("act_datarestore");
        QVERIFY(restore);
        press(restore, "btnOk");

        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {s("数据恢复失败!\n所选文件不是普通文件（可能是管道、设备或文件夹），不能用来恢复数据\n"
                           "当前数据没有改动。")});
        QCOMPARE(scalar("select code from baseinfo where id = 70").toString(), QStringLiteral("JQ#101"));
        if (restore)
            shut(restore);
    }
};

QTEST_MAIN(ChosenFilesTest)
#include "test_chosen_files.moc"
