/*
 * Collects shared values for a batch of new rooms in one building, has rooms::CheckBatchInput
 * check them and rooms::CreateBatchRooms create them, and reports the outcome of each piece. The
 * dialog registers itself in g_instance, read through frmPlfh(). Every non-spontaneous show sets
 * the fee and meter captions again and refills the building and room-type lists from baseinfo. The
 * dialog closes only when at least one room was created.
 */
#include "client/tenancy/uPlfh.h"

#include "client/core/AppState.h"
#include "client/core/HomePage.h"
#include "client/tenancy/RoomRecords.h"
#include "lib/AllClass.h"
#include "lib/FormBase.h"
#include "platform/bound/EnterMovesFocus.h"
#include "platform/bound/NumberEdits.h"
#include "platform/data/Dataset.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

TfrmPlfh *g_instance = nullptr;

// Columns of the eight fee edits, paired by index with FeeCaption(0..7); kMeterColumns pairs with
// MeterCaption(0..3) the same way.
const char *const kFeeColumns[] = {"expand13", "expand14", "field1", "field2", "field3", "field4", "field5", "field6"};
const char *const kMeterColumns[] = {"z1", "z2", "z3", "z4"};

// The rows of a statement as list items; the chosen item stays chosen when the list still has it.
// Fills the list from the rows: each entry shows its text and carries its value (the text itself when no value
// function is given). The entry chosen before stays chosen.
void refill(QComboBox *list, const QString &sql, const std::function<QString(platform::Dataset &)> &shown,
    const std::function<QString(platform::Dataset &)> &value = {})
{
    const QVariant chosen = list->currentData();
    platform::Dataset rows;
    GetAllClass().DataType().OpenSql(sql, rows);
    list->clear();
    for (rows.First(); !rows.Eof(); rows.Next()) {
        const QString text = shown(rows);
        list->addItem(text, value ? value(rows) : text);
    }
    // A value chosen earlier that the new rows lack makes findData return -1, so nothing is
    // chosen: a building removed from baseinfo leaves the list blank rather than on another
    // building.
    list->setCurrentIndex(chosen.isValid() ? list->findData(chosen) : -1);
}

} // namespace

TfrmPlfh *frmPlfh()
{
    return g_instance;
}

TfrmPlfh::TfrmPlfh(QWidget *parent)
    : QDialog(parent)
    , m_building(new QComboBox(this))
    , m_roomType(new QComboBox(this))
    , m_orientation(new QComboBox(this))
    , m_roomNumbers(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frmPlfh"));
    setWindowTitle(QStringLiteral("批量增加房屋信息"));
    g_instance = this;

    m_building->setObjectName(QStringLiteral("ComboBox1"));
    m_roomType->setObjectName(QStringLiteral("ComboBox2"));
    m_orientation->setObjectName(QStringLiteral("ComboBox3"));
    m_orientation->addItems({QStringLiteral("东"), QStringLiteral("东南"), QStringLiteral("南"), QStringLiteral("南西"),
        QStringLiteral("西"), QStringLiteral("西北"), QStringLiteral("北"), QStringLiteral("东北"),
        QStringLiteral("南北"), QStringLiteral("东西"), QStringLiteral("阳面"), QStringLiteral("阴面")});
    // No orientation is chosen at first, so currentText() is empty until the operator picks one.
    m_orientation->setCurrentIndex(-1);
    m_roomNumbers->setObjectName(QStringLiteral("Memo1"));
    m_roomNumbers->setTabChangesFocus(true);
    m_roomNumbers->setMaximumHeight(70);
    m_roomNumbers->installEventFilter(this);

    auto *grid = new QGridLayout;
    int row = 0;
    auto label = [this](const QString &text) { return new QLabel(text, this); };
    // Places a label and its control side by side on the current row: column 0 takes grid columns
    // 0 and 1, column 1 takes grid columns 2 and 3.
    auto pair = [&](QLabel *l, QWidget *control, int col) {
        grid->addWidget(l, row, col * 2);
        grid->addWidget(control, row, col * 2 + 1);
    };
    pair(label(QStringLiteral("楼栋号：")), m_building, 0);
    ++row;
    grid->addWidget(label(QStringLiteral("房号：")), row, 0);
    grid->addWidget(m_roomNumbers, row++, 1, 1, 3);
    m_office = edit("edtexpand30", QStringLiteral("管理处"));
    m_waterMeter = edit("edtexpand6", QStringLiteral("总水表"));
    m_powerMeter = edit("edtzdb", QStringLiteral("总电表"));
    pair(label(QStringLiteral("管理处：")), m_office, 0);
    pair(label(QStringLiteral("房屋类型：")), m_roomType, 1);
    ++row;
    pair(label(QStringLiteral("总水表：")), m_waterMeter, 0);
    pair(label(QStringLiteral("总电表：")), m_powerMeter, 1);
    ++row;

    // Each number edit is named "edt" plus its column, starts at "0" and is kept in m_numbers
    // under the column name, which is how BitBtn4Click reads it back.
    auto number = [this](const char *column) {
        QLineEdit *e
            = edit((QStringLiteral("edt") + QString::fromLatin1(column)).toLatin1().constData(), QStringLiteral("0"));
        m_numbers.insert(QString::fromLatin1(column), e);
        return e;
    };
    pair(label(QStringLiteral("面积：")), number("expand1"), 0);
    pair(label(QStringLiteral("朝向：")), m_orientation, 1);
    ++row;
    pair(label(QStringLiteral("房屋及设备押金：")), number("expand4"), 0);
    pair(label(QStringLiteral("房屋租金：")), number("expand5"), 1);
    ++row;
    pair(label(QStringLiteral("参考租金：")), number("ckzj"), 0);
    ++row;
    // Fees fill two per row: i = 0 goes to the left pair, i = 1 to the right pair and then the row
    // advances. Eight fees therefore take four rows, and the four meter prices take two more.
    for (int i = 0; i < 8; ++i) {
        m_feeLabels[i] = label(FeeCaption(std::size_t(i)) + QStringLiteral("："));
        pair(m_feeLabels[i], number(kFeeColumns[i]), i % 2);
        if (i % 2)
            ++row;
    }
    for (int i = 0; i < 4; ++i) {
        m_meterLabels[i] = label(MeterCaption(std::size_t(i)) + QStringLiteral("单价："));
        pair(m_meterLabels[i], number(kMeterColumns[i]), i % 2);
        if (i % 2)
            ++row;
    }

    auto *note = label(QStringLiteral("说明：房号用逗号分开，比如增加101、102、103，则在房号的地方输入101,102,103,"));
    note->setWordWrap(true);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("BitBtn4"));
    ok->setAutoDefault(false);
    platform::OnClickGuarded(ok, this, &TfrmPlfh::BitBtn4Click);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addLayout(buttons);
    platform::EnterMovesFocus::install(this);
}

TfrmPlfh::~TfrmPlfh()
{
    // A newer instance may have replaced this one in g_instance, so the pointer is cleared only
    // while it still points here.
    if (g_instance == this)
        g_instance = nullptr;
}

QLineEdit *TfrmPlfh::edit(const char *objectName, const QString &text)
{
    auto *e = new QLineEdit(text, this);
    e->setObjectName(QString::fromLatin1(objectName));
    return e;
}

void TfrmPlfh::Execute()
{
    if (ShowFormBlocking())
        exec();
    else
        open();
}

void TfrmPlfh::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs on every non-spontaneous show, not only the first, so captions and list rows are
    // current each time the dialog opens; typed values stay.
    if (!event->spontaneous())
        platform::guarded([this] { FormShow(); });
}

bool TfrmPlfh::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on from the room numbers too: they are one line of text
    if (watched == m_roomNumbers && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only a bare Enter moves focus; with Ctrl, Alt or Shift held, the key reaches the text
        // edit as usual.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPlfh::FormShow()
{
    // The constructor set these labels too; setting them again here picks up the captions as they
    // are at each show.
    for (int i = 0; i < 8; ++i)
        m_feeLabels[i]->setText(FeeCaption(std::size_t(i)) + QStringLiteral("："));
    for (int i = 0; i < 4; ++i)
        m_meterLabels[i]->setText(MeterCaption(std::size_t(i)) + QStringLiteral("单价："));
    refill(m_building, QStringLiteral("select * from baseinfo where flag=16"),
        [](platform::Dataset &rows) { return rows.FieldByName(QStringLiteral("expand4")).AsString(); });
    // the type's name is shown; its id goes with it
    refill(
        m_roomType, QStringLiteral("select * from baseinfo where flag=13"),
        [](platform::Dataset &rows) { return rows.FieldByName(QStringLiteral("code")).AsString(); },
        [](platform::Dataset &rows) {
            // For example, a type with id 7 and code A is listed as A and carries "7$A", which
            // becomes input.RoomType.
            return rows.FieldByName(QStringLiteral("id")).AsString() + QLatin1Char('$')
                + rows.FieldByName(QStringLiteral("code")).AsString();
        });
}

void TfrmPlfh::BitBtn4Click()
{
    rooms::BatchRoomInput input;
    input.BuildingNo = m_building->currentData().toString();
    input.RoomNumbers = m_roomNumbers->toPlainText();
    input.RoomType = m_roomType->currentData().toString();
    input.Office = m_office->text();
    input.WaterMeter = m_waterMeter->text();
    input.PowerMeter = m_powerMeter->text();
    input.Orientation = m_orientation->currentText();
    for (const QString &column : rooms::BatchNumberColumns()) {
        // Relies on each column from BatchNumberColumns having an edit made in the constructor.
        // Each value is passed as typed, and the edit's field label is stored under the same
        // column.
        input.Numbers.append({column, m_numbers.value(column)->text()});
        input.NumberLabels.insert(column, platform::FieldLabel(m_numbers.value(column)));
    }

    QString invalid;
    if (!rooms::CheckBatchInput(input, &invalid)) {
        // CheckBatchInput names the failing field in invalid. When that is a number column, its
        // edit takes focus; otherwise the dialog simply stays as it is.
        if (QLineEdit *e = m_numbers.value(invalid))
            e->setFocus();
        return;
    }
    // a failure creates no room; its error is shown by the caller's guard
    const QList<rooms::BatchPiece> pieces = rooms::CreateBatchRooms(input);
    platform::messages().messageBox(rooms::BatchResultMessage(pieces));
    const bool anyCreated = std::any_of(pieces.begin(), pieces.end(),
        [](const rooms::BatchPiece &p) { return p.Result == rooms::BatchPiece::Outcome::Created; });
    // When no piece was created, the dialog stays open with all values in place, so they can be
    // corrected and confirmed again.
    if (anyCreated) {
        RefreshHomeCountersIfShown();
        accept();
    }
}
