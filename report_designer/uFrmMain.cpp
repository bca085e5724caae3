/*
 * Implements the launcher window: the operator types or browses for a template path, and Design
 * loads it into a DesignDocument, runs the launcher on it, and keeps the template and file name
 * the designer leaves behind. The launcher from designerWindow runs DesignerDialog modally; in the
 * close-at-once mode it prints the title and band count and rejects the dialog from a zero-delay
 * timer. A start with an argument runs Design inside the constructor, before the window is shown,
 * and sets EndRequested so main can return without showing it. AppError from loading is shown as
 * an error message, not passed on.
 */
#include "report_designer/uFrmMain.h"

#include "platform/base/Error.h"
#include "platform/messages/Messages.h"
#include "report_designer/DesignDocument.h"
#include "report_designer/DesignerDialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

namespace qorvith {

DesignerLauncher designerWindow()
{
    return [](DesignDocument &document, QWidget *parent) {
        DesignerDialog dialog(document, parent);
        if (closeDesignerAtOnce()) {
            // A zero-delay timer fires only once exec has started the dialog's event loop, so done
            // ends that loop instead of running before it.
            QTimer::singleShot(0, &dialog, [&] {
                QTextStream(stdout) << DesignerDialog::titleFor(document) << " bands=" << document.report().bands.size()
                                    << Qt::endl;
                dialog.done(QDialog::Rejected);
            });
        }
        dialog.exec();
    };
}

// The explicit hints give a title bar with system menu, minimize and close buttons and no other
// buttons.
TFrmMain::TFrmMain(const StartOptions &options, DesignerLauncher launcher, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_launcher(std::move(launcher))
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("报表模板设计"));

    auto *label = new QLabel(QStringLiteral("请选择报表文件："));
    edtFrfFile = new QLineEdit;
    edtFrfFile->setObjectName(QStringLiteral("edtFrfFile"));
    edtFrfFile->setMinimumWidth(360);
    m_browse = edtFrfFile->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    m_browse->setObjectName(QStringLiteral("edtFrfFileButton"));
    connect(m_browse, &QAction::triggered, this, &TFrmMain::ChooseFile);
    RzBitBtn1 = new QPushButton(QStringLiteral("设计"));
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn1->setDefault(true);
    RzBitBtn1->setAutoDefault(true);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFrmMain::designClicked);

    auto *line = new QHBoxLayout;
    line->addWidget(edtFrfFile, 1);
    line->addWidget(RzBitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(line);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // command-line start: the designer opens before the window is shown
    if (options.hasArgument) {
        // Set before Design runs, because Design reads it to request the end of the program after
        // this one run.
        m_startedWithArgument = true;
        edtFrfFile->setText(options.templatePath);
        try {
            Design();
        } catch (const platform::AppError &e) {
            platform::messages().showError(e.message());
        }
    }
}

void TFrmMain::Design()
{
    const QString path = edtFrfFile->text();
    // Template::load runs only for an existing file; if it raises AppError, neither assignment
    // happens and the earlier template and file name stay.
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        m_report = platform::report::Template::load(path);
        m_reportFile = path;
    }
    DesignDocument document;
    document.reset(m_report, m_reportFile);
    // While the window is hidden (a command-line start running from the constructor), the designer
    // gets no parent.
    if (m_launcher)
        m_launcher(document, isVisible() ? this : nullptr);
    // what the designer left (saved or not) stays loaded
    m_report = document.report();
    m_reportFile = document.fileName();
    if (m_startedWithArgument) {
        m_endRequested = true;
        // When hidden no event loop runs yet, so quit is skipped and main reads EndRequested
        // instead.
        if (isVisible())
            QApplication::quit();
    }
}

void TFrmMain::ChooseFile()
{
    const QString current = edtFrfFile->text();
    // The dialog opens in the folder of the current path, or in its default folder when the edit
    // is empty.
    const QString folder = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
    const QString path = platform::messages().chooseOpenFile(
        QStringLiteral("打开"), folder, QStringLiteral("FastReport报表文件(*.frf)"));
    if (!path.isEmpty())
        edtFrfFile->setText(QFileInfo(path).absoluteFilePath());
}

void TFrmMain::designClicked()
{
    try {
        Design();
    } catch (const platform::AppError &e) {
        platform::messages().showError(e.message());
    }
}

void TFrmMain::keyPressEvent(QKeyEvent *event)
{
    // a dialog border, not a dialog: Escape does not close the program
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFrmMain::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres only on the first show with a known screen, so a window the operator moved is not
    // snapped back when shown again.
    if (!m_centred && screen()) {
        m_centred = true;
        move(screen()->availableGeometry().center() - rect().center());
    }
}

} // namespace qorvith
