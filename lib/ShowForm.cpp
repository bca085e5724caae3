/*
 * Shows forms made on demand. A QDialog gets its caption, is centred on the main window (or the
 * primary screen) and is then either run modally or opened modelessly. Any other widget becomes an
 * MDI subwindow when the main window's central widget is a QMdiArea, and a top-level window
 * otherwise. The settings and the last shown form live in one shared state that the free functions
 * read and write.
 */
#include "lib/FormBase.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

namespace {

struct ShowFormState
{
    QPointer<QMainWindow> mainWindow;
    bool blocking = true;
    QPointer<QWidget> last;
};

ShowFormState &state()
{
    // Made on first use and shared by every call; mainWindow and last are QPointers, so a deleted
    // window reads as null.
    static ShowFormState s;
    return s;
}

QWidget *mainWindow()
{
    if (state().mainWindow)
        return state().mainWindow;
    return QApplication::activeWindow();
}

void centre(QDialog *dialog)
{
    if (!dialog->testAttribute(Qt::WA_Resized))
        dialog->adjustSize(); // the size it will show with
    const QSize size = dialog->size();
    QRect area;
    // The dialog itself is left out, so it is never centred on its own frame when it is the active
    // window.
    if (QWidget *main = mainWindow(); main && main != dialog)
        area = main->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (!area.isValid())
        return;
    QRect frame(QPoint(0, 0), size);
    frame.moveCenter(area.center());
    dialog->move(frame.topLeft());
}

void showChild(QWidget *child)
{
    QMdiArea *area = nullptr;
    if (auto *main = qobject_cast<QMainWindow *>(mainWindow()))
        area = qobject_cast<QMdiArea *>(main->centralWidget());
    if (area) {
        QMdiSubWindow *sub = area->addSubWindow(child);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
    } else {
        child->setAttribute(Qt::WA_DeleteOnClose);
        child->show();
    }
}

} // namespace

void SetShowFormMainWindow(QMainWindow *window)
{
    state().mainWindow = window;
}

void SetShowFormBlocking(bool blocking)
{
    state().blocking = blocking;
}

bool ShowFormBlocking()
{
    return state().blocking;
}

QPointer<QWidget> LastShownForm()
{
    return state().last;
}

void TclassFormBase::ShowForm(const std::function<QWidget *()> &create, const QString &caption)
{
    QWidget *window = create(); // an error here goes to the caller; nothing is shown
    if (!window)
        return;
    auto *dialog = qobject_cast<QDialog *>(window);
    if (!dialog) {
        state().last = window;
        showChild(window);
        return;
    }

    if (!caption.isEmpty())
        dialog->setWindowTitle(caption);
    centre(dialog);
    state().last = dialog;
    if (!state().blocking) {
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
        return;
    }
    // exec may end with the dialog already deleted (WA_DeleteOnClose); the guard then reads null
    // and the delete does nothing. The dialog is deleted both after a normal end and before an
    // exception passes on.
    QPointer<QDialog> guard(dialog); // the dialog may delete itself on close
    try {
        dialog->exec();
    } catch (...) {
        delete guard.data();
        throw;
    }
    delete guard.data();
}
