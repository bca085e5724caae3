#pragma once

#include "platform/report/Template.h"
#include "report_designer/CommandLine.h"

#include <QDialog>

#include <functional>

class QAction;
class QLineEdit;
class QPushButton;

namespace qorvith {

class DesignDocument;

// Opens the designer on the document and returns when the operator has closed it.
using DesignerLauncher = std::function<void(DesignDocument &document, QWidget *parent)>;
// The designer window, run modally.
DesignerLauncher designerWindow();

// The program's window: the template path (typed or chosen) and "设计", which opens the designer on it. The
// loaded template stays between runs of the designer, as does its file when a later path names no file.
class TFrmMain : public QDialog
{
    Q_OBJECT

public:
    // With an argument the designer runs on it before the window is shown (see EndRequested).
    TFrmMain(const StartOptions &options, DesignerLauncher launcher, QWidget *parent = nullptr);

    // "设计": loads the template the edit names (a path that names no file loads nothing and keeps what was
    // loaded), runs the designer, and after a start with an argument ends the program. Raises AppError for a
    // file that is no template; the designer is not opened then.
    void Design();
    // The edit's button: the open-file dialog; a chosen file's full path goes into the edit.
    void ChooseFile();

    bool StartedWithArgument() const { return m_startedWithArgument; }
    // The designer of a start with an argument has closed: the program ends (main need not show the window).
    bool EndRequested() const { return m_endRequested; }
    const platform::report::Template &Report() const { return m_report; }
    const QString &ReportFile() const { return m_reportFile; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void designClicked();

    QLineEdit *edtFrfFile = nullptr;
    QAction *m_browse = nullptr;
    QPushButton *RzBitBtn1 = nullptr;

    DesignerLauncher m_launcher;
    platform::report::Template m_report;
    QString m_reportFile;
    bool m_startedWithArgument = false;
    bool m_endRequested = false;
    bool m_centred = false;
};

} // namespace qorvith
