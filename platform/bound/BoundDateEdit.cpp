#include "platform/bound/BoundDateEdit.h"

#include "platform/base/Clock.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace platform {

namespace {

// The lowest date of the control stands for "no date"; it shows as a blank.
const QDate &emptyDate()
{
    static const QDate date(1752, 9, 14);
    return date;
}

// "2010-04-05", also with a time after it or written "2010-4-5"; invalid for anything else.
QDate dateOfText(const QString &text)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[ T].*)?$)"));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : QDate();
}

} // namespace

BoundDateEdit::BoundDateEdit(QWidget *parent)
    : QDateEdit(parent)
    , BoundControl(this)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setMinimumDate(emptyDate());
    setSpecialValueText(QStringLiteral(" "));
    setCalendarPopup(true);
    calendarWidget()->installEventFilter(this);
    connect(this, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        if (isLoading())
            return;
        writeInput(date == emptyDate() ? QVariant() : QVariant(date.toString(QStringLiteral("yyyy-MM-dd"))));
    });
    refresh();
}

bool BoundDateEdit::isEmpty() const
{
    return date() == emptyDate();
}

QDate BoundDateEdit::shownDate() const
{
    return isEmpty() ? QDate() : date();
}

void BoundDateEdit::setEmpty()
{
    setDate(emptyDate());
}

void BoundDateEdit::showValue(const QVariant &value)
{
    QDate shown;
    if (!value.isNull()) {
        if (value.typeId() == QMetaType::QDate)
            shown = value.toDate();
        else if (value.typeId() == QMetaType::QDateTime)
            shown = value.toDateTime().date();
        else
            shown = dateOfText(value.toString());
    }
    // a value that is no date shows as empty and stays as it is until a date is picked
    if (!shown.isValid() || shown <= emptyDate())
        setEmpty();
    else
        setDate(shown);
}

void BoundDateEdit::applyWritable(bool writable)
{
    QDateEdit::setReadOnly(!writable);
}

void BoundDateEdit::keyPressEvent(QKeyEvent *event)
{
    if (QDateEdit::isReadOnly()) {
        QDateEdit::keyPressEvent(event);
        return;
    }
    const bool erase = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (erase && !isEmpty() && lineEdit()->selectedText() == lineEdit()->text()) {
        setEmpty();
        event->accept();
        return;
    }
    if (isEmpty()) {
        // an empty date starts from today: the arrow keys show it, a digit begins typing the year over it
        const bool step = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
        const bool digit = event->text().size() == 1 && event->text().front().isDigit();
        if (step || digit) {
            setDate(clock().today());
            setSelectedSection(QDateTimeEdit::YearSection);
            if (step) {
                event->accept();
                return;
            }
        }
    }
    QDateEdit::keyPressEvent(event);
}

bool BoundDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    // an empty control opens its calendar on this month, not on the lowest date
    if (watched == calendarWidget() && event->type() == QEvent::Show && isEmpty()) {
        const QDate today = clock().today();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
    return QDateEdit::eventFilter(watched, event);
}

} // namespace platform
