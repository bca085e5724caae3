/*
 * Builds the updater window by hand as a fixed 520×300 window holding an icon, the memo, the two
 * buttons and the progress gauge, and runs one Updater from the update button. Update blocks
 * inside Updater::Run while events are still processed. A close request during a run therefore
 * reaches closeEvent, which cancels the updater and defers the close until Run has returned.
 */
#include "updater/Unit1.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace skelvan {

TForm1::TForm1(QString installationFolder, QList<UpdateTarget> targets, QWidget *parent)
    : QWidget(parent,
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_installationFolder(std::move(installationFolder))
    , m_targets(std::move(targets))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("OrvaneMirelund-Brackwen（升级系统）"));

    Image1 = new QLabel;
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(150, 260);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setFrameShape(QFrame::StyledPanel);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(96, 96));

    auto *box = new QGroupBox(QStringLiteral("软件升级信息"));
    box->setObjectName(QStringLiteral("GroupBox1"));
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(QStringLiteral("升级时请保持网络通畅....."));
    BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload), QStringLiteral("升级"));
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("退出"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    g = new QProgressBar;
    g->setObjectName(QStringLiteral("g"));
    g->setRange(0, 100);
    g->setValue(0);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn2);
    auto *inner = new QVBoxLayout(box);
    inner->addWidget(Memo1, 1);
    inner->addLayout(buttons);
    inner->addWidget(g);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(Image1, 0, Qt::AlignTop);
    layout->addWidget(box, 1);
    setFixedSize(520, 300);

    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::Update);
    connect(BitBtn2, &QPushButton::clicked, this, &QWidget::close);
}

void TForm1::Update()
{
    // Update is public and Run processes events, so it can be re-entered during a run; the pointer
    // marks a run in progress.
    if (m_updater)
        return;
    BitBtn3->setEnabled(false);
    BitBtn2->setEnabled(false);

    // The updater lives on the stack for exactly this run, and the settings are read again from
    // skelvan.ini on each click, so edits take effect without a restart.
    Updater updater(m_installationFolder, UpdateSettings::Read(m_installationFolder), m_targets);
    updater.Download().SetMinimumSpeed(m_minimumBytes, m_speedWindowMs);
    connect(&updater, &Updater::memoLine, Memo1, &QPlainTextEdit::appendPlainText);
    connect(&updater, &Updater::progress, g, &QProgressBar::setValue);
    // once the client's turn is over, "退出" may end the program (it stops the running download first)
    connect(&updater, &Updater::targetFinished, BitBtn2, [this](int index) {
        if (index == 0)
            BitBtn2->setEnabled(true);
    });
    // The pointer is set before Run and cleared right after it, so closeEvent and IsUpdating see
    // the run and never reach the destroyed local updater.
    m_updater = &updater;
    updater.Run();
    m_updater = nullptr;

    BitBtn3->setEnabled(true);
    BitBtn2->setEnabled(true);
    // This replays a close that closeEvent deferred; m_updater is null by now, so this close goes
    // through.
    if (m_closeRequested)
        close();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (m_updater) {
        // closes once the update has stopped
        m_closeRequested = true;
        // The current target's step fails with the cancelled download, and Run stops before the
        // next target; only then does Update return and close the window.
        m_updater->Cancel();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

} // namespace skelvan
