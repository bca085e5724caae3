/*
 * Builds Nuvreth's main window on top of the Tdm data module: a question tab with banner, grid,
 * record count and ask button, and an announcement tab with a read-only memo. User actions and the
 * timer call into Tdm, and Tdm's signals drive showQuestions, showAnnouncements, showNews,
 * showBusy and the status label. Switching tabs reloads that tab's data, double-clicking a
 * question opens the detail dialog on the model's table, and closing the ask dialog starts a news
 * check at once. The timer is started in the constructor and asks Tdm for a check each period.
 */
#include "support_client/frmMain.h"

#include "support_client/AnnouncementText.h"
#include "support_client/TableModel.h"
#include "support_client/dm.h"
#include "support_client/frmWt.h"
#include "support_client/frmWt1.h"

#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace nuvreth {

namespace {

// 100000 ms, so a news check is asked for every 100 seconds; Tdm drops ticks that come while a
// call runs.
constexpr int CheckIntervalMs = 100000;

} // namespace

TfrmMain::TfrmMain(Tdm &dm, QWidget *parent)
    : QWidget(parent)
    , m_dm(dm)
    , m_pages(new QTabWidget)
    , m_banner(new QLabel)
    , m_grid(new QTableView)
    , m_model(new TableModel(
          {{QStringLiteral("title"), QStringLiteral("标题")}, {QStringLiteral("zh"), QStringLiteral("提问帐号")},
              {QStringLiteral("isjd"), QStringLiteral("已解答"), true}},
          this))
    , m_footer(new QLabel)
    , m_ask(new QPushButton(QStringLiteral("提问")))
    , m_memo(new QPlainTextEdit)
    , m_status(new QLabel)
    , m_timer(new QTimer(this))
    , m_frmWt(new TfrmWt(this))
    , m_frmWt1(new TfrmWt1(dm, this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quenbrick"));
    resize(720, 520);

    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_banner->setObjectName(QStringLiteral("Panel1"));
    m_grid->setObjectName(QStringLiteral("cxGridDBTableView3"));
    m_footer->setObjectName(QStringLiteral("lblRecordCount"));
    m_ask->setObjectName(QStringLiteral("btnOk"));
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_status->setObjectName(QStringLiteral("StatusBar1"));
    m_timer->setObjectName(QStringLiteral("Timer1"));

    m_banner->setAutoFillBackground(true);
    QPalette banner = m_banner->palette();
    banner.setColor(QPalette::Window, Qt::white);
    m_banner->setPalette(banner);
    QFont bold = m_banner->font();
    bold.setBold(true);
    m_banner->setFont(bold);
    m_banner->setMargin(6);
    // Paints the banner before any signal arrives, from the news Tdm holds now.
    showNews();

    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the title column stretches; the account and isjd check columns keep their default
    // width.
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_grid->verticalHeader()->hide();

    auto *note = new QLabel(QStringLiteral("注：双击上面的问题查看详细。"));
    note->setStyleSheet(QStringLiteral("color: red;"));
    m_ask->setDefault(true);

    auto *questions = new QWidget;
    auto *questionsLayout = new QVBoxLayout(questions);
    questionsLayout->addWidget(m_banner);
    questionsLayout->addWidget(m_grid, 1);
    questionsLayout->addWidget(m_footer);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(note, 1);
    bottom->addWidget(m_ask);
    questionsLayout->addLayout(bottom);

    m_memo->setReadOnly(true);
    auto *announcements = new QWidget;
    auto *announcementsLayout = new QVBoxLayout(announcements);
    announcementsLayout->addWidget(m_memo);

    m_pages->addTab(questions, QStringLiteral("问题解答"));
    m_pages->addTab(announcements, QStringLiteral("系统公告"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    m_status->setTextFormat(Qt::PlainText); // may carry a server's error text
    layout->addWidget(m_status);
    // Fills the grid from the table Tdm holds now, since only later changes arrive through
    // questionsChanged.
    showQuestions();

    connect(m_pages, &QTabWidget::currentChanged, this, &TfrmMain::PageControl1Change);
    connect(m_grid, &QTableView::doubleClicked, this, &TfrmMain::cxGridDBTableView3DblClick);
    connect(m_ask, &QPushButton::clicked, this, &TfrmMain::btnOkClick);
    // Whichever way the ask dialog closes, a news check follows at once instead of waiting for the
    // timer; CheckNews does not look at busy().
    connect(m_frmWt1, &QDialog::finished, this, [this] { m_dm.CheckNews(); });
    connect(m_timer, &QTimer::timeout, this, &TfrmMain::Timer1Timer);
    connect(&m_dm, &Tdm::questionsChanged, this, &TfrmMain::showQuestions);
    connect(&m_dm, &Tdm::announcementsChanged, this, &TfrmMain::showAnnouncements);
    connect(&m_dm, &Tdm::newsChanged, this, &TfrmMain::showNews);
    connect(&m_dm, &Tdm::busyChanged, this, &TfrmMain::showBusy);
    connect(&m_dm, &Tdm::statusChanged, m_status, &QLabel::setText);
    // Takes the status Tdm set before this connection existed.
    m_status->setText(m_dm.status());

    m_timer->start(CheckIntervalMs);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The blocker lifts when it leaves scope, so later tab clicks still reach PageControl1Change.
    const QSignalBlocker quiet(m_pages); // choosing the first tab here reloads nothing
    m_pages->setCurrentIndex(0);
}

void TfrmMain::PageControl1Change(int index)
{
    // Index 0 is the question tab and 1 the announcement tab, in the order addTab added them.
    if (index == 0)
        m_dm.ReloadQuestions();
    else if (index == 1)
        m_dm.LoadAnnouncements();
}

void TfrmMain::cxGridDBTableView3DblClick()
{
    // An empty list opens nothing.
    if (m_model->rowCount() == 0)
        return;
    const QModelIndex current = m_grid->currentIndex();
    // With no current cell the detail dialog starts at the first question.
    m_frmWt->setQuestions(m_model->table(), current.isValid() ? current.row() : 0);
    m_frmWt->open();
}

void TfrmMain::btnOkClick()
{
    m_frmWt1->open();
}

void TfrmMain::Timer1Timer()
{
    m_dm.TimerTick();
}

void TfrmMain::showQuestions()
{
    // Keeps the selected row across the model reset, clamped into the new range: row 7 in a list
    // now of 5 rows becomes row 4, and an empty list or no selection (-1) gives row 0.
    const int row = m_grid->currentIndex().row();
    m_model->setTable(m_dm.cdsWt());
    m_grid->selectRow(qBound(0, row, qMax(0, m_model->rowCount() - 1)));
    m_footer->setText(QStringLiteral("记录数：%1").arg(m_model->rowCount()));
}

void TfrmMain::showAnnouncements()
{
    m_memo->setPlainText(AnnouncementText(m_dm.cdsDwgg()));
}

void TfrmMain::showNews()
{
    // Text and colour are both read fresh from m_dm.news(), so the signal's argument is not
    // needed.
    m_banner->setText(BannerText(m_dm.news()));
    QPalette palette = m_banner->palette();
    palette.setColor(QPalette::WindowText, BannerColor(m_dm.news()));
    m_banner->setPalette(palette);
}

// The calls do not hold the window; the cursor tells that one is under way.
void TfrmMain::showBusy(bool busy)
{
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

} // namespace nuvreth
