#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace platform {

// The program's print dialog: a printer or a PDF file, copies, all pages or a range. Qt's own dialog is not used:
// its file chooser types files by their content and its own check opens the file named, and either drops the
// locks this process holds on the database. The file is chosen through the program's chooser, and a file that is
// already there is replaced only when the operator says so.
class PrintDialog : public QDialog
{
    Q_OBJECT

public:
    PrintDialog(QPrinter &printer, int pageCount, QWidget *parent = nullptr);

    void accept() override;

private:
    bool toFile() const;
    void browse();
    void updateControls();

    QPrinter &m_printer;
    QComboBox *m_printers;
    QLineEdit *m_fileName;
    QPushButton *m_browse;
    QSpinBox *m_copies;
    QRadioButton *m_allPages;
    QRadioButton *m_pageRange;
    QSpinBox *m_fromPage;
    QSpinBox *m_toPage;
    // the file the chooser has already asked about
    QString m_confirmed;
};

} // namespace platform
