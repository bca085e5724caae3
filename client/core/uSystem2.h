#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// The basic settings window over the one settings row (cdsCs). Saving ends the program: the settings take effect
// at the next start.
class TfrmSystem2 : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSystem2(QWidget *parent = nullptr);
    ~TfrmSystem2() override;

    // The save of btnOk. False when a check stopped it (the row stays in edit mode).
    bool Save();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { Text, Real, Integer, Check, Spin };
    struct Binding
    {
        QWidget *Widget;
        QString Column;
        Kind Type;
        QString Loaded; // the control's value as shown from the row
    };

    QWidget *buildBasePage();
    QWidget *buildPricePage(const QString &suffix, const char *surcharge);
    QWidget *buildProfitPage(const QString &suffix);
    QWidget *buildAnomalyPage();
    QLineEdit *edit(const char *name, const char *column, Kind kind, QWidget *parent);
    QLabel *label(const char *name, const QString &text, QWidget *parent);
    void bind(QWidget *widget, const char *column, Kind kind);
    void setMeterLabels();
    void beginEdit();
    void loadControls();
    void writeChangedControls();
    bool numbersValid();
    static QString controlValue(const Binding &binding);
    static void setControlValue(const Binding &binding, const QString &value);

    QTabWidget *m_pages;
    QPushButton *m_btnOk;
    QList<Binding> m_bindings;
    QList<QLineEdit *> m_numberEdits; // checked when left
    bool m_shown = false;
    bool m_saved = false;
};

// Ends the program, every window closed, without the backup page the main window offers when it closes.
void EndProgramWithoutBackup();
