/*
 * A settings dialog that edits the single row of the shared settings query DM().cdsCs through a
 * list of bindings, each pairing a control with a column and a kind that decides how the value is
 * converted. The constructor builds six pages but leaves only the base page visible; the hidden
 * pages' controls are still bound, loaded and saved. On the first show the meter labels are named,
 * the query is put into edit or insert, and each control is loaded, recording its loaded text. OK
 * validates, writes back only the controls whose text differs from that record, fills defaults,
 * posts the row and ends the program; closing without saving cancels the pending edit.
 */
#include "client/core/uSystem2.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "client/core/RecordHelpers.h"
#include "platform/base/Error.h"
#include "platform/base/Values.h"
#include "platform/bound/BoundNumberEdit.h"
#include "platform/bound/EnterMovesFocus.h"
#include "platform/bound/NumberEdits.h"
#include "platform/data/Dataset.h"
#include "platform/messages/Guarded.h"
#include "platform/messages/Messages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// Written to ClientFlag by Save when the ClientFlag control is empty.
const QString kStamp = QStringLiteral("6666666666");

// Columns that take 0 when their control is left empty, in the order they are defaulted.
const char *const kZeroWhenEmpty[] = {"rs", "ls", "df", "mq", "rs2", "ls2", "df2", "mq2", "rs3", "ls3", "df3", "mq3"};

// The hidden pages' meters: column stem and the index of its name in MeterNames.
struct Meter
{
    // Column stem; the price pages append "" or "2" and the anomaly page appends "3".
    const char *Column;
    // Index into appState().MeterNames for this meter's label text.
    int NameIndex;
};
// The entry order is the row order on the price and anomaly pages.
const Meter kMeters[] = {{"rs", 0}, {"ls", 1}, {"df", 2}, {"mq", 3}};
// setMeterLabels pairs these stems with MeterNames by position (entry i takes name i), so the
// order matters.
const char *const kProfitColumns[] = {"rs", "ls", "db", "mq"};

using platform::guarded;

// Object and column names here are plain ASCII, so Latin-1 conversion is exact.
QString name(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

TfrmSystem2::TfrmSystem2(QWidget *parent)
    : QDialog(parent)
    , m_pages(new QTabWidget(this))
{
    setObjectName(QStringLiteral("frmSystem2"));
    setWindowTitle(QStringLiteral("基本设置"));
    platform::EnterMovesFocus::install(this);

    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->addTab(buildBasePage(), QStringLiteral("基础信息"));
    m_pages->addTab(buildPricePage(QString(), "md"), QStringLiteral("房屋水电单价"));
    m_pages->addTab(buildPricePage(QStringLiteral("2"), "dd"), QStringLiteral("商铺水电单价"));
    m_pages->addTab(buildProfitPage(QStringLiteral("1")), QStringLiteral("水费盈亏对应"));
    m_pages->addTab(buildProfitPage(QStringLiteral("11")), QStringLiteral("电费盈亏对应"));
    m_pages->addTab(buildAnomalyPage(), QStringLiteral("水电异常设置"));
    // Hiding only removes the tabs; their bound controls still take part in loading and saving.
    for (int i = 1; i < m_pages->count(); ++i)
        m_pages->setTabVisible(i, false);

    m_btnOk = new QPushButton(QStringLiteral("确定"), this);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnOk->setAutoDefault(false);
    // When Save refuses (empty field, bad number), the dialog stays open with the values as typed.
    connect(m_btnOk, &QPushButton::clicked, this, [this] {
        guarded([this] {
            if (!Save())
                return;
            accept();
            // Called after accept(), since the program is quit from here.
            EndProgramWithoutBackup();
        });
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOk);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    // Runs after every page is built, because m_numberEdits is filled only while the pages are
    // built.
    for (QLineEdit *e : std::as_const(m_numberEdits))
        e->installEventFilter(this);
}

TfrmSystem2::~TfrmSystem2()
{
    // Skipped once Save has posted, since there is then no pending edit to drop.
    if (HasDM() && !m_saved) {
        // unsaved changes are dropped, so the shared query is left browsing
        platform::Dataset &cs = *DM().cdsCs;
        if (cs.state() == platform::Dataset::State::Edit || cs.state() == platform::Dataset::State::Insert)
            cs.Cancel();
    }
}

QLabel *TfrmSystem2::label(const char *objectName, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // A null name leaves the label unnamed; such labels are never looked up.
    if (objectName)
        l->setObjectName(name(objectName));
    return l;
}

QLineEdit *TfrmSystem2::edit(const char *objectName, const char *column, Kind kind, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name(objectName));
    // The binding's loaded text stays empty until loadControls runs.
    bind(e, column, kind);
    return e;
}

void TfrmSystem2::bind(QWidget *widget, const char *column, Kind kind)
{
    m_bindings.append({widget, name(column), kind, QString()});
}

QWidget *TfrmSystem2::buildBasePage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto *grid = new QGridLayout(page);
    const QString lateHint = QStringLiteral("（如果没滞纳金收取则填0，百分之2就填0.02）");
    int row = 0;

    grid->addWidget(label(nullptr, QStringLiteral("企业名称："), page), row, 0);
    grid->addWidget(edit("edtcomp", "comp", Kind::Text, page), row++, 1, 1, 2);
    grid->addWidget(label(nullptr, QStringLiteral("联系电话："), page), row, 0);
    grid->addWidget(edit("Edit2", "lxdh", Kind::Text, page), row++, 1, 1, 2);

    grid->addWidget(label(nullptr, QStringLiteral("默认每月结算时间："), page), row, 0);
    auto *day = new QSpinBox(page);
    day->setObjectName(QStringLiteral("RzSpinEdit3"));
    // Matches the caption: -1 settles at move-in, 0 at month end, 1 to 27 on that day. A stored
    // value outside this range is clamped when loaded.
    day->setRange(-1, 27);
    bind(day, "mrjz", Kind::Spin);
    grid->addWidget(day, row, 1);
    grid->addWidget(label(nullptr, QStringLiteral("（号）"), page), row++, 2);
    grid->addWidget(label(nullptr, QStringLiteral("（为-1表示什么时候入住就什么时候结算收费，为零则表示月底"), page),
        row++, 0, 1, 3);
    grid->addWidget(label(nullptr, QStringLiteral("结算费用， 输入结算时间范围是0－27号）"), page), row++, 0, 1, 3);

    auto *money = new QCheckBox(QStringLiteral("金额取整"), page);
    money->setObjectName(QStringLiteral("ckMoney"));
    bind(money, "ismoney", Kind::Check);
    grid->addWidget(money, row++, 0, 1, 3);

    struct NumberRow
    {
        const char *Control;
        const char *Column;
        Kind Type;
        const char *Caption;
        bool Hint;
    };
    // The rate rows (Real) get the hint label; the day-count rows (Integer) must hold whole
    // numbers.
    const NumberRow numbers[] = {{"RzDBEdit1", "znl", Kind::Real, "每天房租滞纳率：", true},
        {"RzDBEdit2", "fday", Kind::Integer, "免滞纳金天数：", false},
        {"RzDBEdit3", "khbh", Kind::Real, "每天非房租滞纳率：", true},
        {"RzDBEdit4", "start_n", Kind::Integer, "免滞纳金天数：", false}};
    for (const NumberRow &n : numbers) {
        grid->addWidget(label(nullptr, QString::fromUtf8(n.Caption), page), row, 0);
        QLineEdit *e = edit(n.Control, n.Column, n.Type, page);
        m_numberEdits.append(e);
        grid->addWidget(e, row, 1);
        if (n.Hint)
            grid->addWidget(label(nullptr, lateHint, page), row, 2);
        ++row;
    }

    auto *readEveryMonth = new QCheckBox(QStringLiteral("每月必须抄表，否则按交租类型抄表"), page);
    readEveryMonth->setObjectName(QStringLiteral("CheckBox2"));
    bind(readEveryMonth, "iscb", Kind::Check);
    auto *dailyLateFee = new QCheckBox(QStringLiteral("每天自动核算滞纳金"), page);
    dailyLateFee->setObjectName(QStringLiteral("RzDBCheckBox9"));
    bind(dailyLateFee, "md3", Kind::Check);
    QLineEdit *clientFlag = edit("edtClientFlag", "ClientFlag", Kind::Text, page);
    QLineEdit *startY = edit("RzSpinEdit2", "start_y", Kind::Text, page);
    // These stay hidden but bound, so their columns keep their loaded values unless changed; Save
    // reads the ClientFlag edit by name.
    for (QWidget *hidden : {static_cast<QWidget *>(readEveryMonth), static_cast<QWidget *>(dailyLateFee),
             static_cast<QWidget *>(clientFlag), static_cast<QWidget *>(startY)}) {
        grid->addWidget(hidden, row++, 0, 1, 3);
        hidden->setVisible(false);
    }
    grid->setRowStretch(row, 1);
    return page;
}

// For suffix "2" and meter rs the column is rs2, the edit edtrs2 and the label lblrs2. The
// surcharge stem gives stem1 (step, Real), stem2 (extra units, Integer) and stem3 (switch, Check),
// e.g. md1, md2, md3.
QWidget *TfrmSystem2::buildPricePage(const QString &suffix, const char *surcharge)
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    int row = 0;
    for (const Meter &m : kMeters) {
        const QString column = name(m.Column) + suffix;
        auto *l = new QLabel(page);
        l->setObjectName(QStringLiteral("lbl") + column);
        grid->addWidget(l, row, 0);
        auto *e = new QLineEdit(page);
        e->setObjectName(QStringLiteral("edt") + column);
        m_bindings.append({e, column, Kind::Real, QString()});
        m_numberEdits.append(e);
        grid->addWidget(e, row++, 1);
    }

    // electricity surcharge per scale step: step, surcharge, switch
    const QString stem = name(surcharge);
    auto *on = new QCheckBox(page);
    on->setObjectName(QStringLiteral("edt") + stem + QLatin1Char('3'));
    m_bindings.append({on, stem + QLatin1Char('3'), Kind::Check, QString()});
    auto *step = new QLineEdit(page);
    step->setObjectName(QStringLiteral("edt") + stem + QLatin1Char('1'));
    m_bindings.append({step, stem + QLatin1Char('1'), Kind::Real, QString()});
    auto *extra = new QLineEdit(page);
    extra->setObjectName(QStringLiteral("edt") + stem + QLatin1Char('2'));
    m_bindings.append({extra, stem + QLatin1Char('2'), Kind::Integer, QString()});
    auto *line = new QHBoxLayout;
    line->addWidget(on);
    line->addWidget(new QLabel(QStringLiteral("电表刻度每增加"), page));
    line->addWidget(step);
    line->addWidget(new QLabel(QStringLiteral("度加收"), page));
    line->addWidget(extra);
    line->addWidget(new QLabel(QStringLiteral("度电费。"), page));
    grid->addLayout(line, row++, 0, 1, 2);
    connect(on, &QCheckBox::toggled, this, [step, extra](bool checked) {
        step->setEnabled(checked);
        extra->setEnabled(checked);
    });
    // They start disabled to match the unchecked box; when loadControls checks it, toggled fires
    // and enables them.
    step->setEnabled(false);
    extra->setEnabled(false);
    grid->setRowStretch(row, 1);
    return page;
}

// Suffix "1" gives water columns such as rs1 and "11" electricity columns such as rs11, with check
// boxes named "ck" plus the column.
QWidget *TfrmSystem2::buildProfitPage(const QString &suffix)
{
    auto *page = new QWidget;
    auto *box = new QVBoxLayout(page);
    for (const char *stem : kProfitColumns) {
        const QString column = name(stem) + suffix;
        auto *check = new QCheckBox(page);
        check->setObjectName(QStringLiteral("ck") + column);
        m_bindings.append({check, column, Kind::Check, QString()});
        box->addWidget(check);
    }
    box->addStretch();
    return page;
}

// Columns rs3 to mq3: a month-on-month usage difference at or above the value counts as abnormal.
QWidget *TfrmSystem2::buildAnomalyPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    int row = 0;
    for (const Meter &m : kMeters) {
        const QString column = name(m.Column) + QLatin1Char('3');
        auto *l = new QLabel(page);
        l->setObjectName(QStringLiteral("lbl") + column);
        grid->addWidget(l, row, 0);
        auto *e = new QLineEdit(page);
        e->setObjectName(QStringLiteral("edt") + column);
        m_bindings.append({e, column, Kind::Real, QString()});
        m_numberEdits.append(e);
        grid->addWidget(e, row, 1);
        grid->addWidget(new QLabel(QStringLiteral("为异常(零为不设置异常)"), page), row++, 2);
    }
    grid->setRowStretch(row, 1);
    return page;
}

void TfrmSystem2::setMeterLabels()
{
    const auto &names = appState().MeterNames;
    for (const Meter &m : kMeters) {
        // Each meter's name labels both price pages (suffixes "" and "2") and its anomaly row
        // (suffix "3").
        const QString meter = names[m.NameIndex];
        for (const QString &suffix : {QString(), QStringLiteral("2")})
            if (auto *l = findChild<QLabel *>(QStringLiteral("lbl") + name(m.Column) + suffix))
                l->setText(meter + QStringLiteral("单价："));
        if (auto *l = findChild<QLabel *>(QStringLiteral("lbl") + name(m.Column) + QLatin1Char('3')))
            l->setText(meter + QStringLiteral("前后月用量差大于等于："));
    }
    for (const QString &suffix : {QStringLiteral("1"), QStringLiteral("11")}) {
        for (int i = 0; i < 4; ++i) {
            // The first three profit boxes end in "+" and the last does not.
            if (auto *check = findChild<QCheckBox *>(QStringLiteral("ck") + name(kProfitColumns[i]) + suffix))
                check->setText(names[i] + (i < 3 ? QStringLiteral("费用+") : QStringLiteral("费用")));
        }
    }
}

void TfrmSystem2::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show loads the controls; later shows keep whatever has been typed.
    if (m_shown)
        return;
    m_shown = true;
    m_pages->setCurrentIndex(0);
    setMeterLabels();
    guarded([this] {
        beginEdit();
        loadControls();
    });
}

void TfrmSystem2::beginEdit()
{
    platform::Dataset &cs = *DM().cdsCs;
    if (!cs.Active())
        cs.Open();
    // Already in edit or insert (e.g. when Save calls this again after the first show), so the
    // pending changes are kept.
    if (cs.state() != platform::Dataset::State::Browse)
        return;
    // a database without its settings row gets one on save
    if (cs.IsEmpty())
        cs.Append();
    else
        cs.Edit();
}

// Returns the text form that both the Loaded comparison and validation use: check boxes as
// "1"/"0", spin boxes as a decimal number.
QString TfrmSystem2::controlValue(const Binding &binding)
{
    switch (binding.Type) {
    case Kind::Text:
    case Kind::Real:
    case Kind::Integer:
        return static_cast<QLineEdit *>(binding.Widget)->text();
    case Kind::Check:
        return static_cast<QCheckBox *>(binding.Widget)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    case Kind::Spin:
        return QString::number(static_cast<QSpinBox *>(binding.Widget)->value());
    }
    return {};
}

void TfrmSystem2::setControlValue(const Binding &binding, const QString &value)
{
    switch (binding.Type) {
    case Kind::Text:
    case Kind::Real:
    case Kind::Integer:
        static_cast<QLineEdit *>(binding.Widget)->setText(value);
        break;
    case Kind::Check:
        static_cast<QCheckBox *>(binding.Widget)->setChecked(value == QLatin1String("1"));
        break;
    case Kind::Spin:
        static_cast<QSpinBox *>(binding.Widget)->setValue(value.toInt());
        break;
    }
}

// Each field is converted by kind: check boxes from a boolean, the spin box from an integer,
// everything else from the field's string.
void TfrmSystem2::loadControls()
{
    platform::Dataset &cs = *DM().cdsCs;
    for (Binding &b : m_bindings) {
        const platform::Field field = cs.FieldByName(b.Column);
        QString value;
        switch (b.Type) {
        case Kind::Check:
            value = field.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case Kind::Spin:
            value = QString::number(field.AsInteger());
            break;
        default:
            value = field.AsString();
            break;
        }
        setControlValue(b, value);
        // Read back from the control instead of the field, so a clamped value is recorded as
        // shown. For example, mrjz 30 shows and records "27", and an untouched spin box is then
        // not written.
        b.Loaded = controlValue(b);
    }
    // the two controls of md3 show one value
    auto *daily = findChild<QCheckBox *>(QStringLiteral("RzDBCheckBox9"));
    auto *houses = findChild<QCheckBox *>(QStringLiteral("edtmd3"));
    if (daily && houses) {
        connect(daily, &QCheckBox::toggled, houses, &QCheckBox::setChecked, Qt::UniqueConnection);
        connect(houses, &QCheckBox::toggled, daily, &QCheckBox::setChecked, Qt::UniqueConnection);
    }
}

// Checks every Real and Integer binding, hidden ones included, and stops at the first failure,
// which RefuseNumber reports on that control. Empty text counts as 0; "2.5" in an Integer column
// fails the whole-number test.
bool TfrmSystem2::numbersValid()
{
    for (const Binding &b : std::as_const(m_bindings)) {
        if (b.Type != Kind::Real && b.Type != Kind::Integer)
            continue;
        const QString text = controlValue(b).trimmed();
        const std::optional<double> value = text.isEmpty() ? 0.0 : platform::NumberFromText(text);
        bool ok = value.has_value();
        // a whole-number column takes a whole number it can hold
        if (ok && b.Type == Kind::Integer)
            ok = std::floor(*value) == *value && std::fabs(*value) <= std::numeric_limits<int>::max();
        if (!ok)
            return platform::RefuseNumber(b.Widget);
        if (!platform::IsHeldNumber(*value))
            return platform::RefuseNumber(b.Widget, platform::BoundNumberEdit::outOfReachText());
    }
    return true;
}

// Only controls whose text differs from Loaded are written, so unchanged columns keep their stored
// values exactly.
void TfrmSystem2::writeChangedControls()
{
    platform::Dataset &cs = *DM().cdsCs;
    for (const Binding &b : std::as_const(m_bindings)) {
        const QString current = controlValue(b);
        if (current == b.Loaded)
            continue;
        const QString text = current.trimmed();
        QVariant value;
        switch (b.Type) {
        case Kind::Text:
            // Empty text leaves the QVariant null, so the field is set to no value instead of an
            // empty string.
            if (!current.isEmpty())
                value = current;
            break;
        case Kind::Real:
            if (!text.isEmpty())
                value = platform::NumberFromText(text).value_or(0.0);
            break;
        case Kind::Integer:
            if (!text.isEmpty())
                value = static_cast<qint64>(platform::NumberFromText(text).value_or(0.0));
            break;
        case Kind::Check:
            value = current == QLatin1String("1") ? 1 : 0;
            break;
        case Kind::Spin:
            value = current.toInt();
            break;
        }
        cs.FieldByName(b.Column).SetValue(value);
    }
}

// The steps run in order: required fields, numbers, beginEdit (which may append a row), changed
// controls, then defaults. The defaults go last, so they override an emptied control's null.
bool TfrmSystem2::Save()
{
    auto text = [this](const QString &control) { return findChild<QLineEdit *>(control)->text(); };
    if (!CheckAllNotEmpty({text(QStringLiteral("edtcomp")), text(QStringLiteral("Edit2"))},
            {QStringLiteral("公司名称"), QStringLiteral("联系电话")}))
        return false;
    // a number the row cannot hold is not saved
    if (!numbersValid())
        return false;

    beginEdit();
    platform::Dataset &cs = *DM().cdsCs;
    writeChangedControls();
    if (text(QStringLiteral("edtClientFlag")).isEmpty())
        cs.FieldByName(QStringLiteral("ClientFlag")).SetValue(kStamp);
    // Looked up as "edt" plus the column, e.g. rs3 reads edtrs3; an empty edit stores 0 even when
    // its text was unchanged.
    for (const char *column : kZeroWhenEmpty)
        if (text(QStringLiteral("edt") + name(column)).trimmed().isEmpty())
            cs.FieldByName(name(column)).SetValue(0);
    cs.Post();
    // Set after Post succeeds, so a failed Post still leaves the edit for the destructor to
    // cancel.
    m_saved = true;

    platform::messages().messageBox(QStringLiteral("启动系统成功,请重新启动本系统!"));
    return true;
}

bool TfrmSystem2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // Each number edit's text is checked as the field is left; focus lost to another window or
        // to a popup does not count.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // leaving the field, not the window (a message box taking the focus)
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            if (auto *e = qobject_cast<QLineEdit *>(watched); e && m_numberEdits.contains(e))
                IsNumber(e->text().trimmed());
    }
    return QDialog::eventFilter(watched, event);
}

void EndProgramWithoutBackup()
{
    // The flag is set before the data module closes and the loop quits, so the closing steps see
    // it.
    appState().SkipCloseBackup = true;
    if (HasDM())
        DM().CloseAll();
    // the window the settings were opened from is still up and would keep the program running
    QCoreApplication::quit();
}
