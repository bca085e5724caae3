/*
 * Builds the print dialog and, on acceptance, writes the operator's choices into the caller's
 * QPrinter. The printer list ends with an entry whose data is an empty name, and toFile tests for
 * that empty name to pick PDF output. updateControls enables the copies, file and range fields to
 * match the current choice. browse fills the file name through the program's save chooser and
 * remembers the answer in m_confirmed. accept validates the range and file, then configures the
 * printer; on a refusal it returns without closing.
 */
#include "platform/messages/PrintDialog.h"

#include "platform/messages/Messages.h"
#include "platform/messages/WidgetMessages.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>

namespace platform {

namespace {

// The one extension in this filter lets chooseSaveFile add ".pdf" to a bare name.
const QString kPdfFilter = QStringLiteral("PDF (*.pdf)");

} // namespace

PrintDialog::PrintDialog(QPrinter &printer, int pageCount, QWidget *parent)
    : QDialog(parent)
    , m_printer(printer)
    , m_printers(new QComboBox(this))
    , m_fileName(new QLineEdit(this))
    , m_browse(new QPushButton(QStringLiteral("…"), this))
    , m_copies(new QSpinBox(this))
    , m_allPages(new QRadioButton(QStringLiteral("全部页"), this))
    , m_pageRange(new QRadioButton(QStringLiteral("页码范围"), this))
    , m_fromPage(new QSpinBox(this))
    , m_toPage(new QSpinBox(this))
{
    setObjectName(QStringLiteral("PrintDialog"));
    setWindowTitle(QStringLiteral("打印"));

    m_printers->setObjectName(QStringLiteral("printerName"));
    // An empty default name, meaning no printer is configured, must not match the PDF entry's
    // empty data.
    const QString defaultPrinter = QPrinterInfo::defaultPrinterName();
    for (const QString &name : QPrinterInfo::availablePrinterNames())
        m_printers->addItem(name, name);
    // an empty name: the PDF file
    m_printers->addItem(QStringLiteral("打印到文件(PDF)"), QString());
    const int preset = m_printers->findData(defaultPrinter);
    // If the default printer is listed it is selected; otherwise, or with no printers at all, the
    // last entry is selected, which is the PDF file.
    m_printers->setCurrentIndex(preset >= 0 && !defaultPrinter.isEmpty() ? preset : m_printers->count() - 1);

    m_fileName->setObjectName(QStringLiteral("fileName"));
    m_browse->setObjectName(QStringLiteral("btnBrowse"));
    m_browse->setToolTip(QStringLiteral("选择文件"));

    m_copies->setObjectName(QStringLiteral("copies"));
    m_copies->setRange(1, 999);
    m_allPages->setObjectName(QStringLiteral("allPages"));
    m_pageRange->setObjectName(QStringLiteral("pageRange"));
    m_allPages->setChecked(true);
    // A page count of zero or less still gives a valid 1 to 1 range, so the spin boxes never get
    // an empty range.
    const int last = std::max(pageCount, 1);
    m_fromPage->setObjectName(QStringLiteral("fromPage"));
    m_toPage->setObjectName(QStringLiteral("toPage"));
    m_fromPage->setRange(1, last);
    m_toPage->setRange(1, last);
    m_fromPage->setValue(1);
    m_toPage->setValue(last);

    auto *ok = new QPushButton(QStringLiteral("打印"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("打印机："), this), 0, 0);
    grid->addWidget(m_printers, 0, 1, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("文件："), this), 1, 0);
    grid->addWidget(m_fileName, 1, 1, 1, 3);
    grid->addWidget(m_browse, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("份数："), this), 2, 0);
    grid->addWidget(m_copies, 2, 1);
    grid->addWidget(m_allPages, 3, 1);
    grid->addWidget(m_pageRange, 4, 1);
    grid->addWidget(m_fromPage, 4, 2);
    grid->addWidget(new QLabel(QStringLiteral("到"), this), 4, 3);
    grid->addWidget(m_toPage, 4, 4);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 5, 0, 1, 5);
    grid->setColumnStretch(1, 1);

    // These signals fire only on later changes, so updateControls is called once at the end to set
    // the initial state.
    connect(m_printers, &QComboBox::currentIndexChanged, this, &PrintDialog::updateControls);
    connect(m_pageRange, &QRadioButton::toggled, this, &PrintDialog::updateControls);
    connect(m_browse, &QPushButton::clicked, this, &PrintDialog::browse);
    connect(ok, &QPushButton::clicked, this, &PrintDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &PrintDialog::reject);
    updateControls();
}

bool PrintDialog::toFile() const
{
    // Real printers carry their own non-empty name as item data, and only the PDF entry carries an
    // empty one.
    return m_printers->currentData().toString().isEmpty();
}

void PrintDialog::updateControls()
{
    // copies are the printer's; a file is written once
    m_copies->setEnabled(!toFile());
    m_fileName->setEnabled(toFile());
    m_browse->setEnabled(toFile());
    m_fromPage->setEnabled(m_pageRange->isChecked());
    m_toPage->setEnabled(m_pageRange->isChecked());
}

void PrintDialog::browse()
{
    const QFileInfo current(m_fileName->text().trimmed());
    // A relative or missing folder is passed as empty, which makes the chooser start in its last
    // folder for this caption or in the documents folder.
    const QString folder = current.isAbsolute() && current.absoluteDir().exists() ? current.absolutePath() : QString();
    const QString chosen = messages().chooseSaveFile(QStringLiteral("打印到文件"), folder, kPdfFilter);
    if (chosen.isEmpty())
        return;
    m_fileName->setText(QDir::toNativeSeparators(chosen));
    // Only this exact path skips the replace question in accept; the same name typed by hand is
    // asked about again.
    m_confirmed = chosen;
}

void PrintDialog::accept()
{
    Messages &msg = messages();
    // Only a checked range is validated; the spin boxes each stay within 1 to the last page, but
    // they can cross.
    if (m_pageRange->isChecked() && m_fromPage->value() > m_toPage->value()) {
        msg.messageBox(QStringLiteral("起始页不能大于结束页。"));
        return;
    }
    if (toFile()) {
        // Typed paths may use native separators; they are normalised so later comparisons with the
        // chooser's path can match.
        QString path = QDir::fromNativeSeparators(m_fileName->text().trimmed());
        if (path.isEmpty()) {
            msg.messageBox(QStringLiteral("请输入或选择要打印到的文件。"));
            return;
        }
        // a bare name goes where the operator's files are, never into the program's working folder
        if (QFileInfo(path).isRelative())
            path = QDir(operatorFolder()).absoluteFilePath(path);
        // a folder stays a folder: no extension makes it a file's name
        if (!msg.namesAFile(path))
            return;
        // A name that already has any suffix keeps it: "scan.png" stays as it is and "report"
        // becomes "report.pdf".
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".pdf");
        // Cleaning runs after the suffix is added, so "a/./b" becomes "a/b.pdf" before it is
        // compared with m_confirmed.
        path = QDir::cleanPath(path);
        // the chooser has asked already about the file it gave; whatever is there now is checked again
        if (path == m_confirmed ? !msg.mayWrite(path) : !msg.mayReplace(path))
            return;
        m_printer.setOutputFormat(QPrinter::PdfFormat);
        m_printer.setOutputFileName(path);
    } else {
        m_printer.setOutputFormat(QPrinter::NativeFormat);
        m_printer.setPrinterName(m_printers->currentData().toString());
    }
    // A file is always written once, whatever the spin box holds while it is disabled.
    m_printer.setCopyCount(toFile() ? 1 : m_copies->value());
    if (m_pageRange->isChecked()) {
        m_printer.setPrintRange(QPrinter::PageRange);
        m_printer.setFromTo(m_fromPage->value(), m_toPage->value());
    } else {
        m_printer.setPrintRange(QPrinter::AllPages);
        // Zero for both ends clears any range left on the printer from an earlier run of this
        // dialog.
        m_printer.setFromTo(0, 0);
    }
    // Reached only after every check has passed, so a cancelled or refused choice leaves the
    // dialog open.
    QDialog::accept();
}

} // namespace platform
