/*
 * Holds the report template being designed, its selection and its file name, and routes every edit
 * through a QUndoStack. Each edit method checks its input, builds a changed copy of the template
 * and pushes a TemplateCommand; the stack runs its redo at once, which calls apply to install the
 * copy, revalidate the selection and emit changed. Consecutive commands with the same non-empty
 * merge key collapse into one undo step. reset and load discard the history, save marks it clean,
 * and the stack's cleanChanged also emits changed.
 */
#include "report_designer/DesignDocument.h"

#include "platform/base/Error.h"

#include <QFileInfo>
#include <QUndoCommand>

#include <cmath>

namespace qorvith {

using platform::AppError;

namespace {

// One edit: the template and selection before and after it. Templates share their unchanged parts, so
// keeping both is cheap.
class TemplateCommand : public QUndoCommand
{
public:
    // The state before is read from the document at construction, so the command must be built
    // before the edit is applied, as push does.
    TemplateCommand(DesignDocument &document, const Template &after, const Selection &selection, const QString &text,
        const QString &mergeKey)
        : QUndoCommand(text)
        , m_document(document)
        , m_before(document.report())
        , m_after(after)
        , m_selectionBefore(document.selection())
        , m_selectionAfter(selection)
        , m_mergeKey(mergeKey)
    { }

    void undo() override { m_document.apply(m_before, m_selectionBefore); }
    void redo() override { m_document.apply(m_after, m_selectionAfter); }
    // Every keyed command shares id 1 so QUndoStack offers it for merging; mergeWith then compares
    // the keys themselves.
    int id() const override { return m_mergeKey.isEmpty() ? -1 : 1; }

    bool mergeWith(const QUndoCommand *other) override
    {
        // Every command pushed to this stack is a TemplateCommand.
        const auto *next = static_cast<const TemplateCommand *>(other);
        if (next->m_mergeKey != m_mergeKey)
            return false;
        // Keeps its own state before and takes the newer state after: three drags of Memo1 under
        // "move:memo1" undo in one step back to where the first drag began.
        m_after = next->m_after;
        m_selectionAfter = next->m_selectionAfter;
        return true;
    }

private:
    DesignDocument &m_document;
    Template m_before;
    Template m_after;
    Selection m_selectionBefore;
    Selection m_selectionAfter;
    QString m_mergeKey;
};

bool isLine(const ReportObject &object)
{
    return object.type == ObjectType::Line;
}

} // namespace

// Rounds to hundredths of a millimetre; 3.14159 gives 314.159, rounded to 314, so 3.14.
double roundMm(double value)
{
    return std::round(value * 100) / 100;
}

QString bandTitle(BandType type)
{
    switch (type) {
    case BandType::ReportTitle:
        return QStringLiteral("报表标题");
    case BandType::PageHeader:
        return QStringLiteral("页眉");
    case BandType::GroupHeader:
        return QStringLiteral("分组头");
    case BandType::MasterData:
        return QStringLiteral("主数据");
    case BandType::GroupFooter:
        return QStringLiteral("分组尾");
    case BandType::PageFooter:
        return QStringLiteral("页脚");
    case BandType::Summary:
        return QStringLiteral("报表合计");
    }
    // A value outside the enum gets an empty title.
    return QString();
}

QString objectPrefix(ObjectType type)
{
    switch (type) {
    case ObjectType::Memo:
        return QStringLiteral("Memo");
    case ObjectType::Line:
        return QStringLiteral("Line");
    case ObjectType::Rectangle:
        return QStringLiteral("Rectangle");
    case ObjectType::Picture:
        return QStringLiteral("Picture");
    }
    return QStringLiteral("Object");
}

DesignDocument::DesignDocument(QObject *parent)
    : QObject(parent)
{
    connect(&m_undo, &QUndoStack::cleanChanged, this, &DesignDocument::changed);
}

void DesignDocument::reset(const Template &report, const QString &fileName)
{
    // Cleared first, so no command can undo back into the previous template.
    m_undo.clear();
    m_report = report;
    const bool renamed = m_fileName != fileName;
    m_fileName = fileName;
    m_selection = Selection();
    if (renamed)
        Q_EMIT fileNameChanged();
    Q_EMIT changed();
    Q_EMIT selectionChanged();
}

void DesignDocument::load(const QString &path)
{
    // If Template::load throws, reset is never reached and the document keeps its current
    // template.
    reset(Template::load(path), path);
}

void DesignDocument::save(const QString &path)
{
    // Validates and writes a copy, so a failing validate or save leaves the document untouched.
    Template saved = m_report;
    saved.origin = path;
    saved.validate();
    saved.save(path);
    // a new folder changes where relative picture files are found
    m_report.origin = path;
    m_report.baseDir = QFileInfo(path).absolutePath();
    if (m_fileName != path) {
        m_fileName = path;
        Q_EMIT fileNameChanged();
    }
    m_undo.setClean();
    Q_EMIT changed();
}

DesignDocument::Position DesignDocument::find(const QString &name) const
{
    // An empty name matches nothing.
    if (name.isEmpty())
        return {};
    for (int b = 0; b < m_report.bands.size(); ++b) {
        const QList<ReportObject> &objects = m_report.bands.at(b).objects;
        for (int i = 0; i < objects.size(); ++i) {
            // Names compare without regard to case, and the first match in band order wins.
            if (objects.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                return {b, i};
        }
    }
    return {};
}

const ReportObject *DesignDocument::object(const QString &name) const
{
    const Position at = find(name);
    return at.valid() ? &m_report.bands.at(at.band).objects.at(at.index) : nullptr;
}

QString DesignDocument::uniqueName(const QString &prefix) const
{
    // The lowest free number wins: with Memo1 and Memo2 taken, Memo3; because find ignores case,
    // "memo1" also blocks Memo1.
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!find(name).valid())
            return name;
    }
}

// Group headers may repeat freely, group footers only while fewer than the headers, and every
// other band type at most once.
bool DesignDocument::canAddBand(BandType type) const
{
    if (type == BandType::GroupHeader)
        return true;
    if (type == BandType::GroupFooter) {
        int headers = 0;
        int footers = 0;
        for (const Band &b : m_report.bands) {
            headers += b.type == BandType::GroupHeader;
            footers += b.type == BandType::GroupFooter;
        }
        return footers < headers;
    }
    return m_report.band(type) == nullptr;
}

Selection DesignDocument::valid(const Selection &selection) const
{
    // An object selection wins over the band, and is rebuilt from the object's current band and
    // stored spelling; a vanished object clears the selection.
    if (!selection.object.isEmpty()) {
        const Position at = find(selection.object);
        if (at.valid())
            return {at.band, m_report.bands.at(at.band).objects.at(at.index).name};
        return {};
    }
    if (selection.band >= 0 && selection.band < m_report.bands.size())
        return {selection.band, QString()};
    return {};
}

void DesignDocument::select(const Selection &selection)
{
    const Selection next = valid(selection);
    if (next == m_selection)
        return;
    m_selection = next;
    Q_EMIT selectionChanged();
}

void DesignDocument::selectObject(const QString &name)
{
    select({-1, name});
}

void DesignDocument::selectBand(int band)
{
    select({band, QString()});
}

void DesignDocument::apply(const Template &report, const Selection &selection)
{
    m_report = report;
    // Undo or redo can restore a template without the selected object or band, hence the
    // revalidation.
    const Selection next = valid(selection);
    const bool selectionMoved = next != m_selection;
    m_selection = next;
    Q_EMIT changed();
    if (selectionMoved)
        Q_EMIT selectionChanged();
}

void DesignDocument::push(
    const Template &after, const Selection &selection, const QString &text, const QString &mergeKey)
{
    m_undo.push(new TemplateCommand(*this, after, selection, text, mergeKey));
}

void DesignDocument::setObject(const QString &name, const ReportObject &value, const QString &mergeKey, int toBand)
{
    const Position at = find(name);
    if (!at.valid())
        throw AppError(QStringLiteral("没有对象 \"%1\"").arg(name));
    if (value.name.trimmed().isEmpty())
        throw AppError(QStringLiteral("对象名不能为空"));
    const Position other = find(value.name);
    // Renaming to a name held by another object, in any case, is refused; keeping its own name is
    // allowed.
    if (other.valid() && (other.band != at.band || other.index != at.index))
        throw AppError(QStringLiteral("对象名 \"%1\" 已存在").arg(value.name));
    if (toBand >= m_report.bands.size())
        throw AppError(QStringLiteral("没有第 %1 个栏").arg(toBand + 1));

    Template after = m_report;
    // A negative toBand keeps the object where it is; a move removes it from its band and appends
    // it at the end of the target band.
    if (toBand < 0 || toBand == at.band) {
        after.bands[at.band].objects[at.index] = value;
    } else {
        after.bands[at.band].objects.removeAt(at.index);
        after.bands[toBand].objects.append(value);
    }
    const int band = toBand < 0 ? at.band : toBand;
    push(after, {band, value.name}, QStringLiteral("修改 %1").arg(value.name), mergeKey);
}

void DesignDocument::setObjectRect(const QString &name, const QRectF &rect, int toBand)
{
    const ReportObject *current = object(name);
    if (!current)
        return;
    ReportObject value = *current;
    value.rect = QRectF(roundMm(rect.x()), roundMm(rect.y()), roundMm(rect.width()), roundMm(rect.height()));
    // No merge key, so each rectangle set is an undo step of its own.
    setObject(name, value, QString(), toBand);
}

void DesignDocument::setObjectText(const QString &name, const QString &text)
{
    const ReportObject *current = object(name);
    if (!current || current->text == text)
        return;
    ReportObject value = *current;
    value.text = text;
    // Keyed by object, so successive text edits of one object merge into a single undo step; the
    // name is lowered to match find's case-blind lookup.
    setObject(name, value, QStringLiteral("text:") + current->name.toLower());
}

void DesignDocument::moveObject(const QString &name, const QPointF &delta)
{
    const ReportObject *current = object(name);
    if (!current)
        return;
    ReportObject value = *current;
    value.rect.moveTo(roundMm(value.rect.x() + delta.x()), roundMm(value.rect.y() + delta.y()));
    setObject(name, value, QStringLiteral("move:") + current->name.toLower());
}

void DesignDocument::resizeObject(const QString &name, const QSizeF &delta)
{
    const ReportObject *current = object(name);
    if (!current)
        return;
    ReportObject value = *current;
    double width = roundMm(value.rect.width() + delta.width());
    double height = roundMm(value.rect.height() + delta.height());
    // A line's width and height may go negative, while other objects stop at zero.
    if (!isLine(value)) {
        width = std::max(width, 0.0);
        height = std::max(height, 0.0);
    }
    value.rect.setSize(QSizeF(width, height));
    setObject(name, value, QStringLiteral("size:") + current->name.toLower());
}

QString DesignDocument::addObject(int band, ObjectType type, const QRectF &rect)
{
    ReportObject object;
    object.type = type;
    object.rect = rect;
    if (type == ObjectType::Line)
        object.rect.setHeight(0);
    return addObject(band, object);
}

QString DesignDocument::addObject(int band, ReportObject object)
{
    if (band < 0 || band >= m_report.bands.size())
        throw AppError(QStringLiteral("请先选择要放置对象的栏"));
    // An empty or taken name is replaced by a generated one from the type's prefix; the name
    // actually used is returned.
    if (object.name.trimmed().isEmpty() || find(object.name).valid())
        object.name = uniqueName(objectPrefix(object.type));
    object.rect = QRectF(roundMm(object.rect.x()), roundMm(object.rect.y()), roundMm(object.rect.width()),
        roundMm(object.rect.height()));
    Template after = m_report;
    after.bands[band].objects.append(object);
    push(after, {band, object.name}, QStringLiteral("添加 %1").arg(object.name), QString());
    return object.name;
}

void DesignDocument::removeObject(const QString &name)
{
    const Position at = find(name);
    if (!at.valid())
        return;
    Template after = m_report;
    const QString removed = after.bands[at.band].objects.takeAt(at.index).name;
    // The selection falls back to the band the object was in.
    push(after, {at.band, QString()}, QStringLiteral("删除 %1").arg(removed), QString());
}

int DesignDocument::addBand(const Band &band)
{
    if (!canAddBand(band.type))
        throw AppError(band.type == BandType::GroupFooter ? QStringLiteral("分组尾不能多于分组头")
                                                          : QStringLiteral("报表中已有%1栏").arg(bandTitle(band.type)));
    Template after = m_report;
    // New bands go to the end, and the returned index is their position there.
    after.bands.append(band);
    const int index = int(after.bands.size()) - 1;
    push(after, {index, QString()}, QStringLiteral("添加%1栏").arg(bandTitle(band.type)), QString());
    return index;
}

void DesignDocument::removeBand(int band)
{
    if (band < 0 || band >= m_report.bands.size())
        return;
    Template after = m_report;
    const Band removed = after.bands.takeAt(band);
    // The band's objects go with it, and the selection is cleared.
    push(after, Selection(), QStringLiteral("删除%1栏").arg(bandTitle(removed.type)), QString());
}

void DesignDocument::setBand(int band, const Band &value, const QString &mergeKey)
{
    if (band < 0 || band >= m_report.bands.size())
        return;
    Template after = m_report;
    Band &target = after.bands[band];
    // Replaces every field of the band but its objects, which only the object methods change; the
    // height is rounded and kept from going negative.
    const QList<ReportObject> objects = target.objects;
    target = value;
    target.objects = objects;
    target.height = std::max(roundMm(target.height), 0.0);
    push(after, {band, QString()}, QStringLiteral("修改%1栏").arg(bandTitle(value.type)), mergeKey);
}

void DesignDocument::setSettings(const PageSetup &page, const FontSpec &font, bool twoPass, const QString &mergeKey)
{
    Template after = m_report;
    after.page = page;
    after.font = font;
    after.twoPass = twoPass;
    // The selection stays as it is, since page settings do not touch bands or objects.
    push(after, m_selection, QStringLiteral("修改页面设置"), mergeKey);
}

} // namespace qorvith
