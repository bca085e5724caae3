/*
 * Edits the selection's properties on one of three stacked pages: template settings when nothing
 * is selected, a band when a band alone is, and an object when an object is. Every widget's signal
 * goes through editObject, editBand or editSettings. These copy the current value, apply one
 * change and write it back to the DesignDocument together with a key string. guarded skips edits
 * while refresh is filling the widgets, and on an AppError it shows the message and refreshes.
 * Both changed and selectionChanged call refresh, which chooses the page and sets every widget
 * from the model.
 */
#include "report_designer/PropertyPanel.h"

#include "platform/base/Error.h"
#include "platform/messages/Messages.h"
#include "platform/report/RegularFile.h"

#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qorvith {

using namespace platform::report;

namespace {

// The enumerator order is the index each page is inserted at, and refresh switches pages by these
// values.
enum Page { SettingsPage, BandPage, ObjectPage };

// Returns an empty string for a value outside the listed kinds.
QString kindTitle(ObjectType type)
{
    switch (type) {
    case ObjectType::Memo:
        return QStringLiteral("文本");
    case ObjectType::Line:
        return QStringLiteral("线条");
    case ObjectType::Rectangle:
        return QStringLiteral("矩形");
    case ObjectType::Picture:
        return QStringLiteral("图片");
    }
    return QString();
}

// Skipping an equal text keeps the QLineEdit's cursor where it is, since setText moves it.
void setText(QLineEdit *edit, const QString &text)
{
    if (edit->text() != text)
        edit->setText(text);
}

// Editable, with an empty first entry meaning no family of its own.
QComboBox *fontFamilies()
{
    auto *box = new QComboBox;
    box->setEditable(true);
    box->addItem(QString());
    box->addItems(QFontDatabase::families());
    box->setItemText(0, QString());
    return box;
}

QComboBox *choices(const QStringList &items)
{
    auto *box = new QComboBox;
    box->addItems(items);
    return box;
}

// Zero margins and a trailing stretch pack the widgets to the left within a form row.
QWidget *row(const QList<QWidget *> &widgets)
{
    auto *w = new QWidget;
    auto *layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *child : widgets)
        layout->addWidget(child);
    layout->addStretch();
    return w;
}

} // namespace

PropertyPanel::PropertyPanel(DesignDocument &document, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("propertyPanel"));
    m_pages = new QStackedWidget(this);
    m_pages->insertWidget(SettingsPage, makeSettingsPage());
    m_pages->insertWidget(BandPage, makeBandPage());
    m_pages->insertWidget(ObjectPage, makeObjectPage());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_pages);
    layout->addStretch();
    connect(&m_document, &DesignDocument::changed, this, &PropertyPanel::refresh);
    connect(&m_document, &DesignDocument::selectionChanged, this, &PropertyPanel::refresh);
    refresh();
}

// Without keyboard tracking, valueChanged fires when an entry is committed, not at each keystroke.
QDoubleSpinBox *PropertyPanel::mmBox(double minimum, double maximum)
{
    auto *box = new QDoubleSpinBox;
    box->setRange(minimum, maximum);
    box->setDecimals(2);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(false);
    return box;
}

QPushButton *PropertyPanel::colorButton(const QString &name)
{
    auto *button = new QPushButton;
    button->setObjectName(name);
    button->setMinimumWidth(80);
    return button;
}

// An invalid colour shows the "none" text with no style. A valid one uses its own name as the
// background, with white text when its lightness is below 128 and black text otherwise.
void PropertyPanel::showColor(QPushButton *button, const QColor &color)
{
    button->setText(color.isValid() ? color.name() : QStringLiteral("无"));
    button->setStyleSheet(color.isValid()
            ? QStringLiteral("background-color: %1; color: %2")
                  .arg(color.name(), color.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black"))
            : QString());
}

// An invalid initial colour starts the dialog at white. Callers check the result's validity, so
// cancelling changes nothing.
QColor PropertyPanel::chooseColor(const QColor &initial)
{
    return QColorDialog::getColor(initial.isValid() ? initial : QColor(Qt::white), this, QStringLiteral("颜色"));
}

QWidget *PropertyPanel::makeObjectPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *common = new QFormLayout;
    m_objectKind = new QLabel;
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("objectName"));
    // Width and height accept negative values, because a line's rectangle carries its direction in
    // its signs.
    m_x = mmBox(-1000, 2000);
    m_y = mmBox(-1000, 2000);
    m_width = mmBox(-2000, 2000);
    m_height = mmBox(-2000, 2000);
    common->addRow(QStringLiteral("类型"), m_objectKind);
    common->addRow(QStringLiteral("名称"), m_name);
    common->addRow(QStringLiteral("左"), m_x);
    common->addRow(QStringLiteral("上"), m_y);
    common->addRow(QStringLiteral("宽"), m_width);
    common->addRow(QStringLiteral("高"), m_height);
    layout->addLayout(common);

    // Applied only when editing finishes, trimmed, and only if it differs from the current name.
    // It passes no key.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        const QString name = m_name->text().trimmed();
        const ReportObject *current = m_document.object(m_document.selection().object);
        if (current && current->name != name)
            editObject([name](ReportObject &o) { o.name = name; }, QString());
    });
    // Each box rounds its value with roundMm before storing it. moveLeft and moveTop keep the
    // size, while setWidth and setHeight keep the top-left corner.
    const auto geometry = [this](QDoubleSpinBox *box, const QString &key, void (*set)(QRectF &, double)) {
        connect(box, &QDoubleSpinBox::valueChanged, this,
            [this, key, set](double v) { editObject([set, v](ReportObject &o) { set(o.rect, roundMm(v)); }, key); });
    };
    geometry(m_x, QStringLiteral("x"), [](QRectF &r, double v) { r.moveLeft(v); });
    geometry(m_y, QStringLiteral("y"), [](QRectF &r, double v) { r.moveTop(v); });
    geometry(m_width, QStringLiteral("width"), [](QRectF &r, double v) { r.setWidth(v); });
    geometry(m_height, QStringLiteral("height"), [](QRectF &r, double v) { r.setHeight(v); });

    // memo
    m_memoBox = new QGroupBox(QStringLiteral("文本"));
    auto *memo = new QFormLayout(m_memoBox);
    m_text = new QPlainTextEdit;
    m_text->setObjectName(QStringLiteral("memoText"));
    m_text->setToolTip(QStringLiteral("方括号中为表达式，如 [ysje]、[SUM(ysje):#,##0.00]；[[ 为方括号本身"));
    m_text->setMinimumHeight(70);
    m_format = new QLineEdit;
    m_format->setObjectName(QStringLiteral("memoFormat"));
    m_format->setPlaceholderText(QStringLiteral("#,##0.00 或 yyyy-MM-dd"));
    m_fontFamily = fontFamilies();
    m_fontSize = new QDoubleSpinBox;
    m_fontSize->setRange(0, 200);
    m_fontSize->setDecimals(1);
    m_fontSize->setSpecialValueText(QStringLiteral("默认"));
    m_fontSize->setKeyboardTracking(false);
    m_bold = new QCheckBox(QStringLiteral("粗体"));
    m_italic = new QCheckBox(QStringLiteral("斜体"));
    m_underline = new QCheckBox(QStringLiteral("下划线"));
    m_fontColor = colorButton(QStringLiteral("fontColor"));
    m_align = choices(
        {QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐"), QStringLiteral("两端对齐")});
    m_align->setObjectName(QStringLiteral("memoAlign"));
    m_valign = choices({QStringLiteral("顶端"), QStringLiteral("居中"), QStringLiteral("底端")});
    m_wordWrap = new QCheckBox(QStringLiteral("自动换行"));
    m_stretch = new QCheckBox(QStringLiteral("随内容伸展"));
    m_frameLeft = new QCheckBox(QStringLiteral("左"));
    m_frameTop = new QCheckBox(QStringLiteral("上"));
    m_frameRight = new QCheckBox(QStringLiteral("右"));
    m_frameBottom = new QCheckBox(QStringLiteral("下"));
    m_frameWidth = mmBox(0, 10);
    m_frameWidth->setSingleStep(0.1);
    m_frameColor = colorButton(QStringLiteral("frameColor"));
    memo->addRow(QStringLiteral("内容"), m_text);
    memo->addRow(QStringLiteral("格式"), m_format);
    memo->addRow(QStringLiteral("字体"), m_fontFamily);
    memo->addRow(QStringLiteral("字号"), m_fontSize);
    memo->addRow(QString(), row({m_bold, m_italic, m_underline}));
    memo->addRow(QStringLiteral("文字颜色"), m_fontColor);
    memo->addRow(QStringLiteral("水平对齐"), m_align);
    memo->addRow(QStringLiteral("垂直对齐"), m_valign);
    memo->addRow(QString(), row({m_wordWrap, m_stretch}));
    memo->addRow(QStringLiteral("边框"), row({m_frameLeft, m_frameTop, m_frameRight, m_frameBottom}));
    memo->addRow(QStringLiteral("边框宽度"), m_frameWidth);
    memo->addRow(QStringLiteral("边框颜色"), m_frameColor);
    layout->addWidget(m_memoBox);

    // Every keystroke writes the whole text, always under the key "text".
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_text->toPlainText();
        editObject([text](ReportObject &o) { o.text = text; }, QStringLiteral("text"));
    });
    connect(m_format, &QLineEdit::textEdited, this, [this](const QString &text) {
        editObject([text](ReportObject &o) { o.format = text; }, QStringLiteral("format"));
    });
    connect(m_fontFamily, &QComboBox::currentTextChanged, this, [this](const QString &family) {
        editObject([family](ReportObject &o) { o.font.family = family.trimmed(); }, QStringLiteral("fontFamily"));
    });
    connect(m_fontSize, &QDoubleSpinBox::valueChanged, this, [this](double size) {
        editObject([size](ReportObject &o) { o.font.size = size; }, QStringLiteral("fontSize"));
    });
    // Connects a checkbox to a setter, with no key.
    const auto check = [this](QCheckBox *box, void (*set)(ReportObject &, bool)) {
        connect(box, &QCheckBox::toggled, this,
            [this, set](bool on) { editObject([set, on](ReportObject &o) { set(o, on); }, QString()); });
    };
    check(m_bold, [](ReportObject &o, bool on) { o.font.bold = on; });
    check(m_italic, [](ReportObject &o, bool on) { o.font.italic = on; });
    check(m_underline, [](ReportObject &o, bool on) { o.font.underline = on; });
    check(m_wordWrap, [](ReportObject &o, bool on) { o.wordWrap = on; });
    check(m_stretch, [](ReportObject &o, bool on) { o.stretch = on; });
    check(m_frameLeft, [](ReportObject &o, bool on) { o.frame.left = on; });
    check(m_frameTop, [](ReportObject &o, bool on) { o.frame.top = on; });
    check(m_frameRight, [](ReportObject &o, bool on) { o.frame.right = on; });
    check(m_frameBottom, [](ReportObject &o, bool on) { o.frame.bottom = on; });
    // The index is cast straight to the enum, so the combo items must stay in the enum's order.
    // The same holds for the vertical alignment and line style boxes.
    connect(m_align, &QComboBox::activated, this, [this](int index) {
        editObject([index](ReportObject &o) { o.align = static_cast<HAlign>(index); }, QString());
    });
    connect(m_valign, &QComboBox::activated, this, [this](int index) {
        editObject([index](ReportObject &o) { o.valign = static_cast<VAlign>(index); }, QString());
    });
    connect(m_frameWidth, &QDoubleSpinBox::valueChanged, this, [this](double width) {
        editObject([width](ReportObject &o) { o.frame.width = roundMm(width); }, QStringLiteral("frameWidth"));
    });
    // A null selection yields an invalid colour, so nothing is edited.
    connect(m_fontColor, &QPushButton::clicked, this, [this] {
        const ReportObject *o = m_document.object(m_document.selection().object);
        const QColor color = o ? chooseColor(o->font.color) : QColor();
        if (color.isValid())
            editObject([color](ReportObject &r) { r.font.color = color; }, QString());
    });
    connect(m_frameColor, &QPushButton::clicked, this, [this] {
        const ReportObject *o = m_document.object(m_document.selection().object);
        const QColor color = o ? chooseColor(o->frame.color) : QColor();
        if (color.isValid())
            editObject([color](ReportObject &r) { r.frame.color = color; }, QString());
    });

    // fill of memos and rectangles
    m_fillBox = new QGroupBox(QStringLiteral("填充"));
    m_fill = colorButton(QStringLiteral("fillColor"));
    auto *noFill = new QPushButton(QStringLiteral("无填充"));
    auto *fill = new QHBoxLayout(m_fillBox);
    fill->addWidget(m_fill);
    fill->addWidget(noFill);
    fill->addStretch();
    layout->addWidget(m_fillBox);
    connect(m_fill, &QPushButton::clicked, this, [this] {
        const ReportObject *o = m_document.object(m_document.selection().object);
        const QColor color = o ? chooseColor(o->fill) : QColor();
        if (color.isValid())
            editObject([color](ReportObject &r) { r.fill = color; }, QString());
    });
    // An invalid QColor stands for no fill.
    connect(noFill, &QPushButton::clicked, this,
        [this] { editObject([](ReportObject &r) { r.fill = QColor(); }, QString()); });

    // pen of lines and rectangles
    m_penBox = new QGroupBox(QStringLiteral("线条"));
    auto *pen = new QFormLayout(m_penBox);
    m_lineWidth = mmBox(0, 10);
    m_lineWidth->setSingleStep(0.1);
    m_lineColor = colorButton(QStringLiteral("lineColor"));
    m_lineStyle = choices({QStringLiteral("实线"), QStringLiteral("虚线"), QStringLiteral("点线")});
    pen->addRow(QStringLiteral("线宽"), m_lineWidth);
    pen->addRow(QStringLiteral("颜色"), m_lineColor);
    pen->addRow(QStringLiteral("线型"), m_lineStyle);
    layout->addWidget(m_penBox);
    connect(m_lineWidth, &QDoubleSpinBox::valueChanged, this, [this](double width) {
        editObject([width](ReportObject &o) { o.lineWidth = roundMm(width); }, QStringLiteral("lineWidth"));
    });
    connect(m_lineColor, &QPushButton::clicked, this, [this] {
        const ReportObject *o = m_document.object(m_document.selection().object);
        const QColor color = o ? chooseColor(o->color) : QColor();
        if (color.isValid())
            editObject([color](ReportObject &r) { r.color = color; }, QString());
    });
    connect(m_lineStyle, &QComboBox::activated, this, [this](int index) {
        editObject([index](ReportObject &o) { o.lineStyle = static_cast<LineStyle>(index); }, QString());
    });

    // picture
    m_pictureBox = new QGroupBox(QStringLiteral("图片"));
    auto *picture = new QFormLayout(m_pictureBox);
    m_pictureFile = new QLineEdit;
    m_pictureFile->setPlaceholderText(QStringLiteral("嵌入的图片"));
    auto *load = new QPushButton(QStringLiteral("载入图片..."));
    m_keepAspect = new QCheckBox(QStringLiteral("保持比例"));
    picture->addRow(QStringLiteral("文件"), m_pictureFile);
    picture->addRow(QString(), load);
    picture->addRow(QString(), m_keepAspect);
    layout->addWidget(m_pictureBox);
    // An empty or unchanged file name is ignored. Setting a file clears the embedded data, which
    // pictureOf would otherwise use first.
    connect(m_pictureFile, &QLineEdit::editingFinished, this, [this] {
        const QString file = m_pictureFile->text().trimmed();
        const ReportObject *o = m_document.object(m_document.selection().object);
        if (!o || file.isEmpty() || file == o->file)
            return;
        editObject(
            [file](ReportObject &r) {
                r.file = file;
                r.imageData.clear();
            },
            QString());
    });
    connect(load, &QPushButton::clicked, this, &PropertyPanel::loadPicture);
    // Reuses the checkbox helper defined for the memo flags.
    check(m_keepAspect, [](ReportObject &o, bool on) { o.keepAspect = on; });
    return page;
}

QWidget *PropertyPanel::makeBandPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    m_bandKind = new QLabel;
    m_bandName = new QLineEdit;
    m_bandHeight = mmBox(0, 2000);
    m_bandHeight->setObjectName(QStringLiteral("bandHeight"));
    m_dataset = new QLineEdit;
    m_dataset->setObjectName(QStringLiteral("bandDataset"));
    m_condition = new QLineEdit;
    m_condition->setPlaceholderText(QStringLiteral("[glc]"));
    m_pageBreakAfter = new QCheckBox(QStringLiteral("其后换页"));
    m_printOnFirstPage = new QCheckBox(QStringLiteral("首页打印"));
    form->addRow(QStringLiteral("栏"), m_bandKind);
    form->addRow(QStringLiteral("名称"), m_bandName);
    form->addRow(QStringLiteral("高度"), m_bandHeight);
    form->addRow(QStringLiteral("数据集"), m_dataset);
    form->addRow(QStringLiteral("分组条件"), m_condition);
    form->addRow(QString(), m_pageBreakAfter);
    form->addRow(QString(), m_printOnFirstPage);

    // Band names and datasets are stored trimmed. The condition is stored exactly as typed.
    connect(m_bandName, &QLineEdit::textEdited, this, [this](const QString &text) {
        editBand([text](Band &b) { b.name = text.trimmed(); }, QStringLiteral("name"));
    });
    connect(m_bandHeight, &QDoubleSpinBox::valueChanged, this,
        [this](double height) { editBand([height](Band &b) { b.height = height; }, QStringLiteral("height")); });
    connect(m_dataset, &QLineEdit::textEdited, this, [this](const QString &text) {
        editBand([text](Band &b) { b.dataset = text.trimmed(); }, QStringLiteral("dataset"));
    });
    connect(m_condition, &QLineEdit::textEdited, this, [this](const QString &text) {
        editBand([text](Band &b) { b.condition = text; }, QStringLiteral("condition"));
    });
    connect(m_pageBreakAfter, &QCheckBox::toggled, this,
        [this](bool on) { editBand([on](Band &b) { b.pageBreakAfter = on; }, QString()); });
    connect(m_printOnFirstPage, &QCheckBox::toggled, this,
        [this](bool on) { editBand([on](Band &b) { b.printOnFirstPage = on; }, QString()); });
    return page;
}

QWidget *PropertyPanel::makeSettingsPage()
{
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    form->setContentsMargins(0, 0, 0, 0);
    m_paper = choices({QStringLiteral("A3"), QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("B5"),
        QStringLiteral("Letter"), QStringLiteral("custom")});
    m_paper->setObjectName(QStringLiteral("paperSize"));
    m_paperWidth = mmBox(10, 5000);
    m_paperWidth->setObjectName(QStringLiteral("paperWidth"));
    m_paperHeight = mmBox(10, 5000);
    m_paperHeight->setObjectName(QStringLiteral("paperHeight"));
    m_orientation = choices({QStringLiteral("纵向"), QStringLiteral("横向")});
    m_orientation->setObjectName(QStringLiteral("orientation"));
    m_marginLeft = mmBox(0, 500);
    m_marginTop = mmBox(0, 500);
    m_marginRight = mmBox(0, 500);
    m_marginBottom = mmBox(0, 500);
    m_defaultFamily = fontFamilies();
    m_defaultSize = new QDoubleSpinBox;
    m_defaultSize->setRange(1, 200);
    m_defaultSize->setDecimals(1);
    m_defaultSize->setKeyboardTracking(false);
    m_twoPass = new QCheckBox(QStringLiteral("两遍处理 (总页数、标题中的合计)"));
    form->addRow(new QLabel(QStringLiteral("页面设置")));
    form->addRow(QStringLiteral("纸张"), m_paper);
    form->addRow(QStringLiteral("宽 (自定义)"), m_paperWidth);
    form->addRow(QStringLiteral("高 (自定义)"), m_paperHeight);
    form->addRow(QStringLiteral("方向"), m_orientation);
    form->addRow(QStringLiteral("左边距"), m_marginLeft);
    form->addRow(QStringLiteral("上边距"), m_marginTop);
    form->addRow(QStringLiteral("右边距"), m_marginRight);
    form->addRow(QStringLiteral("下边距"), m_marginBottom);
    form->addRow(QStringLiteral("默认字体"), m_defaultFamily);
    form->addRow(QStringLiteral("默认字号"), m_defaultSize);
    form->addRow(QString(), m_twoPass);

    // Switching from a known paper to custom seeds the custom width and height with that paper as
    // portrait. A4 landscape, whose sizeMm is 297×210, becomes width 210 and height 297.
    connect(m_paper, &QComboBox::activated, this, [this](int index) {
        const QString size = m_paper->itemText(index);
        editSettings(
            [size](Template &t) {
                if (size == QLatin1String("custom") && PageSetup::knownSize(t.page.size)) {
                    // start from the paper it was, as portrait
                    const QSizeF s = t.page.sizeMm();
                    t.page.width = std::min(s.width(), s.height());
                    t.page.height = std::max(s.width(), s.height());
                }
                t.page.size = size;
            },
            QString());
    });
    const auto length = [this](QDoubleSpinBox *box, const QString &key, void (*set)(Template &, double)) {
        connect(box, &QDoubleSpinBox::valueChanged, this,
            [this, key, set](double v) { editSettings([set, v](Template &t) { set(t, roundMm(v)); }, key); });
    };
    // the boxes show the page as printed
    length(m_paperWidth, QStringLiteral("paperWidth"),
        [](Template &t, double v) { t.page.setCustomSize(QSizeF(v, t.page.sizeMm().height())); });
    length(m_paperHeight, QStringLiteral("paperHeight"),
        [](Template &t, double v) { t.page.setCustomSize(QSizeF(t.page.sizeMm().width(), v)); });
    length(m_marginLeft, QStringLiteral("marginLeft"), [](Template &t, double v) { t.page.margins.setLeft(v); });
    length(m_marginTop, QStringLiteral("marginTop"), [](Template &t, double v) { t.page.margins.setTop(v); });
    length(m_marginRight, QStringLiteral("marginRight"), [](Template &t, double v) { t.page.margins.setRight(v); });
    length(m_marginBottom, QStringLiteral("marginBottom"), [](Template &t, double v) { t.page.margins.setBottom(v); });
    connect(m_orientation, &QComboBox::activated, this,
        [this](int index) { editSettings([index](Template &t) { t.page.landscape = index == 1; }, QString()); });
    connect(m_defaultFamily, &QComboBox::currentTextChanged, this, [this](const QString &family) {
        editSettings([family](Template &t) { t.font.family = family.trimmed(); }, QStringLiteral("fontFamily"));
    });
    connect(m_defaultSize, &QDoubleSpinBox::valueChanged, this,
        [this](double size) { editSettings([size](Template &t) { t.font.size = size; }, QStringLiteral("fontSize")); });
    connect(m_twoPass, &QCheckBox::toggled, this,
        [this](bool on) { editSettings([on](Template &t) { t.twoPass = on; }, QString()); });
    return page;
}

// The m_refreshing check matters because refresh's setValue and setChecked calls emit the same
// signals the edit handlers listen to. Without it, filling the form would write every value back.
void PropertyPanel::guarded(const std::function<void()> &edit)
{
    if (m_refreshing)
        return;
    try {
        edit();
    } catch (const platform::AppError &e) {
        platform::messages().messageBox(e.message());
        // Restores the widgets from the model, so the rejected input does not stay on screen.
        refresh();
    }
}

void PropertyPanel::editObject(const std::function<void(ReportObject &)> &change, const QString &key)
{
    // The lambda captures by reference, which holds because guarded runs it at once.
    guarded([&] {
        const ReportObject *current = m_document.object(m_document.selection().object);
        if (!current)
            return;
        ReportObject value = *current;
        change(value);
        // A non-empty key becomes the property plus the lowercased object name. For example, x
        // edits of Memo1 pass "x:memo1".
        m_document.setObject(
            current->name, value, key.isEmpty() ? QString() : key + QLatin1Char(':') + current->name.toLower());
    });
}

void PropertyPanel::editBand(const std::function<void(Band &)> &change, const QString &key)
{
    guarded([&] {
        const int index = m_document.selection().band;
        // Band edits apply only while a band alone is selected.
        if (index < 0 || !m_document.selection().object.isEmpty())
            return;
        Band value = m_document.report().bands.at(index);
        change(value);
        m_document.setBand(index, value, key.isEmpty() ? QString() : QStringLiteral("band%1:").arg(index) + key);
    });
}

void PropertyPanel::editSettings(const std::function<void(Template &)> &change, const QString &key)
{
    guarded([&] {
        // The whole template is copied, but only page, font and twoPass are handed back.
        Template value = m_document.report();
        change(value);
        m_document.setSettings(
            value.page, value.font, value.twoPass, key.isEmpty() ? QString() : QStringLiteral("settings:") + key);
    });
}

// Reads the chosen file, re-encodes it as PNG and stores it embedded in the object, clearing the
// file name. An unreadable image shows the path and reason and changes nothing.
void PropertyPanel::loadPicture()
{
    const ReportObject *o = m_document.object(m_document.selection().object);
    if (!o)
        return;
    const QString path = platform::messages().chooseOpenFile(
        QStringLiteral("载入图片"), QString(), QStringLiteral("图片 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (path.isEmpty())
        return;
    QString reason;
    const QImage image = platform::report::readImageFile(path, reason);
    if (image.isNull()) {
        platform::messages().messageBox(QStringLiteral("图片文件无法读取: %1 (%2)").arg(path, reason));
        return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    editObject(
        [png](ReportObject &r) {
            r.imageData = png;
            r.file.clear();
        },
        QString());
}

void PropertyPanel::refresh()
{
    m_refreshing = true;
    const Selection &selection = m_document.selection();
    // An object wins over its band, and a band wins over the settings page.
    if (const ReportObject *object = m_document.object(selection.object)) {
        m_pages->setCurrentIndex(ObjectPage);
        refreshObject(*object);
    } else if (selection.band >= 0) {
        m_pages->setCurrentIndex(BandPage);
        refreshBand(m_document.report().bands.at(selection.band));
    } else {
        m_pages->setCurrentIndex(SettingsPage);
        refreshSettings();
    }
    m_refreshing = false;
}

void PropertyPanel::refreshObject(const ReportObject &o)
{
    m_objectKind->setText(kindTitle(o.type));
    // The name and picture file are left alone while their field has focus, so text being typed is
    // not replaced.
    if (!m_name->hasFocus())
        setText(m_name, o.name);
    m_x->setValue(o.rect.x());
    m_y->setValue(o.rect.y());
    m_width->setValue(o.rect.width());
    m_height->setValue(o.rect.height());

    const bool memo = o.type == ObjectType::Memo;
    m_memoBox->setVisible(memo);
    m_fillBox->setVisible(memo || o.type == ObjectType::Rectangle);
    m_penBox->setVisible(o.type == ObjectType::Line || o.type == ObjectType::Rectangle);
    m_pictureBox->setVisible(o.type == ObjectType::Picture);

    // Compared first because setPlainText resets the cursor and the undo history of the edit.
    if (m_text->toPlainText() != o.text)
        m_text->setPlainText(o.text);
    setText(m_format, o.format);
    if (m_fontFamily->currentText() != o.font.family)
        m_fontFamily->setCurrentText(o.font.family);
    m_fontSize->setValue(o.font.size);
    m_bold->setChecked(o.font.bold);
    m_italic->setChecked(o.font.italic);
    m_underline->setChecked(o.font.underline);
    showColor(m_fontColor, o.font.color);
    m_align->setCurrentIndex(int(o.align));
    m_valign->setCurrentIndex(int(o.valign));
    m_wordWrap->setChecked(o.wordWrap);
    m_stretch->setChecked(o.stretch);
    m_frameLeft->setChecked(o.frame.left);
    m_frameTop->setChecked(o.frame.top);
    m_frameRight->setChecked(o.frame.right);
    m_frameBottom->setChecked(o.frame.bottom);
    m_frameWidth->setValue(o.frame.width);
    showColor(m_frameColor, o.frame.color);
    showColor(m_fill, o.fill);
    m_lineWidth->setValue(o.lineWidth);
    showColor(m_lineColor, o.color);
    m_lineStyle->setCurrentIndex(int(o.lineStyle));
    if (!m_pictureFile->hasFocus())
        setText(m_pictureFile, o.file);
    m_keepAspect->setChecked(o.keepAspect);
}

void PropertyPanel::refreshBand(const Band &b)
{
    m_bandKind->setText(bandTitle(b.type));
    // Compares the trimmed text, so a trailing space being typed is not removed mid-edit.
    if (m_bandName->text().trimmed() != b.name)
        m_bandName->setText(b.name);
    m_bandHeight->setValue(b.height);
    if (m_dataset->text().trimmed() != b.dataset)
        m_dataset->setText(b.dataset);
    setText(m_condition, b.condition);
    // The dataset applies only to master bands, and the condition only to group headers. Page
    // break is off for page header and footer, and print on first page applies only to page
    // headers.
    m_dataset->setEnabled(b.type == BandType::MasterData);
    m_condition->setEnabled(b.type == BandType::GroupHeader);
    m_pageBreakAfter->setEnabled(b.type != BandType::PageHeader && b.type != BandType::PageFooter);
    m_pageBreakAfter->setChecked(b.pageBreakAfter);
    m_printOnFirstPage->setEnabled(b.type == BandType::PageHeader);
    m_printOnFirstPage->setChecked(b.printOnFirstPage);
}

void PropertyPanel::refreshSettings()
{
    const Template &t = m_document.report();
    // The lookup ignores case. A size that matches no item selects the last item, custom.
    int paper = m_paper->findText(t.page.size, Qt::MatchFixedString);
    m_paper->setCurrentIndex(paper < 0 ? m_paper->count() - 1 : paper);
    // Width and height are editable only for sizes knownSize rejects. They show the printed size,
    // with orientation applied.
    const bool custom = !PageSetup::knownSize(t.page.size);
    m_paperWidth->setEnabled(custom);
    m_paperHeight->setEnabled(custom);
    const QSizeF printed = t.page.sizeMm();
    m_paperWidth->setValue(printed.width());
    m_paperHeight->setValue(printed.height());
    m_orientation->setCurrentIndex(t.page.landscape ? 1 : 0);
    m_marginLeft->setValue(t.page.margins.left());
    m_marginTop->setValue(t.page.margins.top());
    m_marginRight->setValue(t.page.margins.right());
    m_marginBottom->setValue(t.page.margins.bottom());
    if (m_defaultFamily->currentText() != t.font.family)
        m_defaultFamily->setCurrentText(t.font.family);
    m_defaultSize->setValue(t.font.size);
    m_twoPass->setChecked(t.twoPass);
}

} // namespace qorvith
