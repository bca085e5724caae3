#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

class QMainWindow;
class QWidget;

namespace platform {
class Dataset;
}

class TclassFormBase_DatetimeDiff
{ };

class TclassFormBase
{
public:
    TclassFormBase();
    TclassFormBase_DatetimeDiff &DatetimeDiff() { return *m_datetimeDiff; }

    // The amount in Chinese capital numerals, worked out on the amount's text (no rounding; decimals after
    // the second are ignored). A character other than a digit, or a whole part of more than 13 digits (beyond
    // the place units), raises platform::AppError.
    QString MoneyToChinese(const QString &amountText);

    // Shows a window made by create, without owner. A QDialog is a normal window: it takes the caption when
    // one is given, is centred on the main window, shown modally and deleted when it closes (also when an
    // error leaves its modal loop; the error goes on to the caller). Any other widget is an MDI child of the
    // main window: shown there and left open, caption untouched, no reference kept.
    void ShowForm(const std::function<QWidget *()> &create, const QString &caption = QString());
    template <class T> void ShowForm(const QString &caption = {})
    {
        ShowForm([] { return static_cast<QWidget *>(new T()); }, caption);
    }

    // The first column of the statement's result as texts, a null as one space " ". An opening error goes
    // on to the caller (logged as OpenSql logs it).
    QStringList FirstColumnToList(const QString &sql, platform::Dataset &query, const QVariantList &params = {});

private:
    std::unique_ptr<TclassFormBase_DatetimeDiff> m_datetimeDiff;
};

// The main window ShowForm centres dialogs on and whose QMdiArea (its central widget) takes MDI children.
// Without one, the active window serves.
void SetShowFormMainWindow(QMainWindow *window);
// Tests switch modal windows to non-blocking: ShowForm opens a dialog (open(), deleted on close) and returns
// at once.
void SetShowFormBlocking(bool blocking);
bool ShowFormBlocking();
// The window ShowForm showed last (null once it is deleted).
QPointer<QWidget> LastShownForm();
