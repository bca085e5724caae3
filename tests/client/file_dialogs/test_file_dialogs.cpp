#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "PrintDialogDriver.h"

#include "SqlTestHelpers.h"

#include "client/core/AppState.h"
#include "client/core/uPreView.h"
#include "platform/base/Translations.h"
#include "platform/data/Connection.h"
#include "platform/messages/WidgetMessages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <utility>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace desk;

namespace {

// The POSIX locks this process holds on a file, as /proc/locks lists them ("READ 1073741826 1073742335").
QStringList locksOn(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {QStringLiteral("<no file>")};
    const QString pid = QString::number(::getpid());
    const QString id = QStringLiteral("%1:%2:%3")
                           .arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                           .arg(minor(st.st_dev), 2, 16, QLatin1Char('0'))
                           .arg(st.st_ino);
    QFile file(QStringLiteral("/proc/locks"));
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<no /proc/locks>")};
    QStringList out;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QStringList f = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        // "1: POSIX ADVISORY READ 4711 08:01:123456 128 128"; waiters carry a "->" field first
        if (f.size() != 8 || f[1] != QLatin1String("POSIX") || f[4] != pid || f[5] != id)
            continue;
        out << f[3] + QLatin1Char(' ') + f[6] + QLatin1Char(' ') + f[7];
    }
    out.sort();
    return out;
}

// The locks held all along: what a few looks find each time (a statement under way adds some for a moment).
QStringList steadyLocksOn(const QString &path)
{
    QStringList steady = locksOn(path);
    for (int look = 0; look < 4; ++look) {
        QTest::qWait(20);
        const QStringList now = locksOn(path);
        steady.removeIf([&](const QString &lock) { return !now.contains(lock); });
    }
    return steady;
}

// Each lock of `held` is among those the file has now.
bool stillHeld(const QString &path, const QStringList &held)
{
    const QStringList now = locksOn(path);
    return std::all_of(held.cbegin(), held.cend(), [&](const QString &lock) { return now.contains(lock); });
}

// The real chooser for files, everything else recorded.
class RealChoosers : public RecordingMessages
{
public:
    QString chooseOpenFile(const QString &caption, const QString &folder, const QString &filter) override
    {
        return m_real.chooseOpenFile(caption, folder, filter);
    }
    QString pickSaveFile(const QString &caption, const QString &folder, const QString &filter) override
    {
        return m_real.pickSaveFile(caption, folder, filter);
    }
    bool choosePrinter(QPrinter &printer, int pageCount) override { return m_real.choosePrinter(printer, pageCount); }

private:
    platform::WidgetMessages m_real;
};

// Drives the next file dialog as an operator does: notes where it started, browses to `folder`, waits until the
// dialog has listed it, then answers: a file name typed and Enter, or (an empty name) Cancel; a dialog shown again
// takes the next answer. A dialog that never gets there is cancelled after a while, and done() stays false.
class DialogDriver : public QObject
{
public:
    // `look` sees the dialog once the folder is listed, before the first answer.
    explicit DialogDriver(const QString &folder, const QStringList &answers = {QString()},
        std::function<void(QFileDialog *)> look = {})
        : m_folder(QDir::cleanPath(folder))
        , m_answers(answers)
        , m_look(std::move(look))
    {
        connect(&m_poll, &QTimer::timeout, this, &DialogDriver::step);
        m_poll.start(20);
        m_running.start();
    }

    bool done() const { return m_answers.isEmpty(); }
    QString startFolder() const { return m_startFolder; }
    QString title() const { return m_title; }

private:
    void step()
    {
        QFileDialog *dialog = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QFileDialog *>(w); d && d->isVisible())
                dialog = d;
        if (!dialog)
            return;
        if (m_running.elapsed() > 20000) {
            m_poll.stop();
            dialog->reject();
            return;
        }
        auto *model = dialog->findChild<QFileSystemModel *>();
        if (dialog != m_dialog) {
            m_dialog = dialog;
            m_title = dialog->windowTitle();
            m_startFolder = QDir::cleanPath(dialog->directory().absolutePath());
            if (model)
                connect(model, &QFileSystemModel::directoryLoaded, this, [this](const QString &path) {
                    if (QDir::cleanPath(path) == m_folder && !m_listed.isValid())
                        m_listed.start();
                });
            dialog->setDirectory(m_folder);
            return;
        }
        // a dialog that started in the folder may have listed it before it was watched: its rows show it
        if (!m_listed.isValid() && model && model->rowCount(model->index(m_folder)) > 0)
            m_listed.start();
        // the listing is in, and its icons and types have had time to come
        if (!m_listed.isValid() || m_listed.elapsed() < 500)
            return;
        if (m_look)
            std::exchange(m_look, {})(dialog);
        const QString answer = m_answers.takeFirst();
        if (m_answers.isEmpty())
            m_poll.stop();
        m_listed.restart();
        if (answer.isEmpty()) {
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
            return;
        }
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        name->setText(answer);
        QTest::keyClick(name, Qt::Key_Return);
    }

    QString m_folder;
    QStringList m_answers;
    std::function<void(QFileDialog *)> m_look;
    QTimer m_poll;
    QElapsedTimer m_running;
    QPointer<QFileDialog> m_dialog;
    QElapsedTimer m_listed;
    QString m_startFolder;
    QString m_title;
};

// The machine speaks no Chinese: the program's own dialogs must. Set before the application reads its locale.
const bool s_machineLocale = [] {
    qputenv("LC_ALL", "C.UTF-8");
    return true;
}();

} // namespace

// The database's locks are the only thing that keeps another workstation's client from checkpointing and deleting
// the log under this one. Every file dialog of the program, shown on the data folder, must leave them in place.
class FileDialogsTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<OperatorDesk> m_desk;
    std::shared_ptr<RealChoosers> m_messages;
    QStringList m_dbLocks;
    QStringList m_shmLocks;

    QString documents() const { return m_home.path() + QStringLiteral("/Documents"); }

    // Shows the dialog `open` brings up on the data folder, cancels it, and checks the locks held before.
    void visit(const std::function<void()> &open, const QString &title)
    {
        DialogDriver driver(m_fx->dataFolder());
        open();
        QVERIFY2(driver.done(), qPrintable(title));
        QCOMPARE(driver.title(), title);
        QVERIFY2(stillHeld(m_fx->dbPath(), m_dbLocks), qPrintable(locksOn(m_fx->dbPath()).join(", ")));
        QVERIFY2(stillHeld(m_fx->dbPath() + QStringLiteral("-shm"), m_shmLocks),
            qPrintable(locksOn(m_fx->dbPath() + QStringLiteral("-shm")).join(", ")));
        // opened where the operator's files are, not among the program's
        QCOMPARE(driver.startFolder(), documents());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // the operator's own files: a home of the test's own
        QVERIFY(m_home.isValid());
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("Documents")));
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.path() + QStringLiteral("/.config")));
    }

    void init()
    {
        m_fx = std::make_unique<ClientFixture>(ClientFixture::Options().inOfficeFolder(QStringLiteral("office")));
        m_messages = std::make_shared<RealChoosers>();
        platform::setMessages(m_messages);
        m_desk = std::make_unique<OperatorDesk>(*m_fx);
        appState().OperatorName = s("张会计");

        QSqlQuery mode(QSqlDatabase::database());
        QVERIFY(mode.exec(QStringLiteral("PRAGMA journal_mode")) && mode.next());
        QCOMPARE(mode.value(0).toString(), QStringLiteral("wal"));
        m_dbLocks = steadyLocksOn(m_fx->dbPath());
        m_shmLocks = steadyLocksOn(m_fx->dbPath() + QStringLiteral("-shm"));
        QVERIFY(!m_dbLocks.isEmpty());
        QVERIFY(!m_shmLocks.isEmpty());
        QVERIFY(QFileInfo::exists(m_fx->dbPath() + QStringLiteral("-wal")));
    }

    void cleanup()
    {
        m_desk.reset();
        m_fx.reset();
        m_messages.reset();
        resetAppState();
    }

    void backupAndRestoreDialogs()
    {
        QPointer<QWidget> backup = m_desk->runAction("act_databack");
        QVERIFY(backup);
        visit([&] { press(backup, "btnOk"); }, s("数据备份"));
        shut(backup);

        QPointer<QWidget> restore = m_desk->runAction("act_datarestore");
        QVERIFY(restore);
        visit([&] { press(restore, "btnOk"); }, s("数据恢复"));
        shut(restore);
    }

    // The backup adds ".jbk" to the name chosen: a link of that name to the database is refused before anything
    // opens it, so the database keeps its locks.
    void aBackupNamedAfterALinkToTheDatabaseIsRefused()
    {
        const QString link = documents() + QStringLiteral("/X.jbk");
        QVERIFY(QFile::link(m_fx->dbPath(), link));
        QPointer<QWidget> backup = m_desk->runAction("act_databack");
        QVERIFY(backup);
        DialogDriver driver(documents(), {QStringLiteral("X")});
        press(backup, "btnOk");
        QVERIFY(driver.done());
        QCOMPARE(m_messages->texts(QStringLiteral("box")),
            QStringList {link + s(" 是本程序的数据库文件，不能在这里打开或写入，请选择别的文件。")});
        QCOMPARE(m_messages->texts(QStringLiteral("ask")), QStringList());
        QVERIFY2(stillHeld(m_fx->dbPath(), m_dbLocks), qPrintable(locksOn(m_fx->dbPath()).join(", ")));
        QVERIFY2(stillHeld(m_fx->dbPath() + QStringLiteral("-shm"), m_shmLocks),
            qPrintable(locksOn(m_fx->dbPath() + QStringLiteral("-shm")).join(", ")));
        if (backup)
            shut(backup);
        QFile::remove(link);
    }

    // Under a machine locale that is not Chinese, the chooser shows a file's size, type and date in Chinese, and a
    // folder's type; the columns are as wide as what they show.
    void theChooserSpeaksChinese()
    {
        platform::InstallQtTranslations(*QCoreApplication::instance());
        const QString sheet = documents() + QStringLiteral("/readings.xlsx");
        {
            QFile file(sheet);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(3000, 'x'));
            QVERIFY(file.flush()); // written before its time is set, or the write would move it to now
            QVERIFY(file.setFileTime(QDateTime(QDate(2026, 3, 5), QTime(9, 7)), QFileDevice::FileModificationTime));
        }
        const QString bills = documents() + s("/账单");
        QVERIFY(QDir().mkpath(bills));
        QStringList shown;
        QString folderType;
        QStringList cut;
        DialogDriver driver(documents(), {QString()}, [&](QFileDialog *dialog) {
            auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
            QVERIFY(view);
            const QAbstractItemModel *model = view->model();
            const QModelIndex folder = view->rootIndex();
            for (int row = 0; row < model->rowCount(folder); ++row) {
                const QString name = model->index(row, 0, folder).data().toString();
                if (name == QLatin1String("readings.xlsx"))
                    for (int column = 1; column < 4; ++column)
                        shown << model->index(row, column, folder).data().toString();
                if (name == s("账单"))
                    folderType = model->index(row, 2, folder).data().toString();
            }
            QCoreApplication::processEvents(); // the header follows the listing
            const QAbstractItemView *cells = view; // the width its cells need, as the view measures it
            for (int column = 1; column < 4; ++column)
                if (view->header()->sectionSize(column) < cells->sizeHintForColumn(column))
                    cut << model->headerData(column, Qt::Horizontal).toString();
        });
        QPointer<QWidget> batch = m_desk->runAction("act_plcb");
        QVERIFY(batch);
        press(batch, "btnImport");
        QVERIFY(driver.done());
        QCOMPARE(shown, QStringList({s("2.93 KiB"), s("Excel 2007 电子表格"), s("2026/3/5 09:07")}));
        QCOMPARE(folderType, s("文件夹"));
        QCOMPARE(cut, QStringList());
        shut(batch);
        QFile::remove(sheet);
        QDir(bills).removeRecursively();
    }

    void tenantImportDialog()
    {
        QPointer<QWidget> tenants = m_desk->runAction("act_client_lr");
        QVERIFY(tenants);
        press(tenants, "BitBtn5");
        QPointer<QWidget> import = opened("frmClient_dr");
        QVERIFY(import);
        visit([&] { press(import, "BitBtn1"); }, s("导入客户资料"));
        shut(import);
        shut(tenants);
    }

    void batchReadingDialogs()
    {
        QPointer<QWidget> batch = m_desk->runAction("act_plcb");
        QVERIFY(batch);
        visit([&] { press(batch, "btnExport"); }, s("导出抄表单"));
        visit([&] { press(batch, "btnImport"); }, s("导入抄表单"));
        shut(batch);
    }

    // 打印 in a preview, 打印到文件(PDF), "…": the print dialog's file chooser is the program's own too.
    void printToFileDialog()
    {
        QVERIFY(testsql::exec(QStringLiteral(
            "insert into baseinfo (id, flag, name, expand2, main_tree, expand12, dxze, expand9, expand30) values "
            "(61, 8, '停车费', '停车费', 8, 120, '壹佰贰拾元整', '2026-03-12', '张会计')")));
        QPointer<QWidget> income = m_desk->runAction("act_other_sbpc");
        QVERIFY(income);
        press(income, "BitBtn2");
        TFrmPreView &preview = m_desk->preview();
        QVERIFY(preview.isVisible());
        const qint64 dbSize = QFileInfo(m_fx->dbPath()).size();

        auto *print = preview.findChild<QAbstractButton *>(QStringLiteral("frSpeedButton10"));
        QVERIFY(print && print->isVisible());
        QVERIFY(printThroughDialog([&] { QTest::mouseClick(print, Qt::LeftButton); }, [&](QDialog *dialog) {
            choose(dialog, "printerName", s("打印到文件(PDF)"));
            visit([&] { press(dialog, "btnBrowse"); }, s("打印到文件"));
            // the database typed as the file is refused before anything opens it
            type(dialog, "fileName", m_fx->dbPath());
            press(dialog, "btnOk");
            QVERIFY(dialog->isVisible());
            press(dialog, "btnCancel");
        }));
        QCOMPARE(m_messages->texts(QStringLiteral("box")),
            QStringList {m_fx->dbPath() + s(" 是本程序的数据库文件，不能在这里打开或写入，请选择别的文件。")});
        QVERIFY2(stillHeld(m_fx->dbPath(), m_dbLocks), qPrintable(locksOn(m_fx->dbPath()).join(", ")));
        QCOMPARE(QFileInfo(m_fx->dbPath()).size(), dbSize);
        preview.close();
        shut(income);
    }

    // A name typed into the dialog comes back. The database and SQLite's files beside it, under any name, are
    // refused: whoever asked would open them.
    void aChosenFileComesBackButNeverTheDatabase_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("refused");
        QTest::newRow("save over the database") << true << QStringLiteral("fw.db");
        QTest::newRow("save over its log") << true << QStringLiteral("fw.db-journal");
        QTest::newRow("open its log") << false << QStringLiteral("fw.db-wal");
        QTest::newRow("open it under another name") << false << QStringLiteral("link.xlsx");
    }

    void aChosenFileComesBackButNeverTheDatabase()
    {
        QFETCH(bool, save);
        QFETCH(QString, refused);
        const QString folder = m_fx->dataFolder();
        QVERIFY(QFile::link(m_fx->dbPath() + QStringLiteral("-shm"), folder + QStringLiteral("link.xlsx")));
        QFile(folder + QStringLiteral("readings.xlsx")).open(QIODevice::WriteOnly);

        DialogDriver driver(folder, {refused, QStringLiteral("readings.xlsx")});
        platform::WidgetMessages real;
        const QString chosen = save ? real.pickSaveFile(s("另存为"), QString(), QStringLiteral("Excel (*.xlsx)"))
                                    : real.chooseOpenFile(s("打开"), QString(), QStringLiteral("Excel (*.xlsx)"));
        QVERIFY(driver.done());
        QCOMPARE(chosen, folder + QStringLiteral("readings.xlsx"));
        QCOMPARE(m_messages->texts(QStringLiteral("box")),
            QStringList {folder + refused + s(" 是本程序的数据库文件，不能在这里打开或写入，请选择别的文件。")});
        QVERIFY2(stillHeld(m_fx->dbPath(), m_dbLocks), qPrintable(locksOn(m_fx->dbPath()).join(", ")));
        QVERIFY2(stillHeld(m_fx->dbPath() + QStringLiteral("-shm"), m_shmLocks),
            qPrintable(locksOn(m_fx->dbPath() + QStringLiteral("-shm")).join(", ")));
        QVERIFY(!QFileInfo::exists(m_fx->dbPath() + QStringLiteral("-journal")));
    }
};

QTEST_MAIN(FileDialogsTest)
#include "test_file_dialogs.moc"
