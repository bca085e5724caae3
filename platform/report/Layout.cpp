/*
 * Turns a report template, its datasets and its variables into prepared pages of drawing
 * operations. compile parses each band's memo texts and group conditions once, loads pictures,
 * keeps one expression per distinct aggregate key and binds the master band to its dataset. Layout
 * then walks the master rows, closing and opening groups when their condition text changes, and
 * stacks bands down the page, starting a new page when a band would pass the footer; it is also
 * the EvalContext that expressions call for names, fields, built-ins and aggregates. layOut runs
 * one pass, or a second that reads the first pass's page count and final totals.
 */
#include "platform/report/Layout.h"

#include "platform/base/Error.h"
#include "platform/data/Dataset.h"
#include "platform/report/Expression.h"
#include "platform/report/Fonts.h"
#include "platform/report/Format.h"
#include "platform/report/RegularFile.h"

#include <QHash>
#include <QImage>

#include <functional>
#include <optional>

namespace platform::report::detail {

namespace {

// The running value of one aggregate over the rows of one scope.
struct Accumulator
{
    // rows counts every row given to add; values counts only rows whose argument has a value, and
    // Count with an argument, Avg, Min and Max rest on it.
    qint64 rows = 0;
    qint64 values = 0; // rows with a value
    double sum = 0;
    double min = 0;
    double max = 0;

    // An aggregate without an argument only counts rows. A null, invalid or blank-text argument
    // counts only in rows, so Avg over 4, empty, 8 is 12 / 2 = 6, not 12 / 3.
    void add(const Expr &aggregate, const QVariant &argument)
    {
        ++rows;
        if (!aggregate.left)
            return;
        if (!argument.isValid() || argument.isNull()
            || (argument.typeId() == QMetaType::QString && argument.toString().trimmed().isEmpty()))
            return;
        // The first value seeds min and max, which start at 0, so the values -3 and -1 give min -3
        // and max -1 rather than a max of 0.
        if (aggregate.aggregate != Aggregate::Count) {
            const double v = toNumber(argument);
            sum += v;
            min = values == 0 ? v : qMin(min, v);
            max = values == 0 ? v : qMax(max, v);
        }
        ++values;
    }

    QVariant result(const Expr &aggregate) const
    {
        switch (aggregate.aggregate) {
        case Aggregate::Sum:
            return sum;
        case Aggregate::Count:
            // Count with an argument counts rows that have a value; a bare count counts every row.
            return aggregate.left ? values : rows;
        case Aggregate::Avg:
            // Avg of no values is 0 rather than a division by zero; Min and Max of no values are
            // null.
            return values ? sum / double(values) : 0.0;
        case Aggregate::Min:
            return values ? QVariant(min) : QVariant();
        case Aggregate::Max:
            return values ? QVariant(max) : QVariant();
        }
        return QVariant();
    }
};
using AccumulatorTable = QHash<QString, Accumulator>;

// A template object prepared once for every pass: its parsed memo text, or a literal text from the
// inputs that replaces the template text, or its loaded picture.
struct CompiledObject
{
    const ReportObject *object = nullptr;
    QList<TextPart> parts;
    bool literal = false;
    QString literalText;
    QImage image;
};

struct CompiledBand
{
    const Band *band = nullptr;
    QList<CompiledObject> objects;
    // Parsed only for group header bands; it stays empty for every other band.
    QList<TextPart> condition;
};

struct Compiled
{
    const Template *report = nullptr;
    const LayoutInputs *inputs = nullptr;
    std::optional<CompiledBand> title, pageHeader, master, pageFooter, summary;
    QList<CompiledBand> groupHeaders; // outermost first
    // Indexed by group level, with an empty entry for a level that has no footer.
    QList<std::optional<CompiledBand>> groupFooters; // by group level
    Dataset *masterData = nullptr;
    QHash<QString, QVariant> variables; // lower-case names
    // The first expression seen for each key; accumulators are kept per key, so equal aggregates
    // in several memos share one running value.
    QList<ExprPtr> aggregates; // one per key
};

// What one pass leaves for the next.
struct PassResult
{
    PreparedReport report;
    int pageCount = 0;
    // Keys are "r" for the report, "g<level>:<ordinal>" for each group occurrence and "p<page>"
    // for each page.
    QHash<QString, AccumulatorTable> finals; // by scope key
};

[[noreturn]] void fail(const Template &report, const QString &where, const QString &what)
{
    throw AppError(QStringLiteral("%1: %2: %3").arg(report.describe(), where, what));
}

CompiledBand compileBand(
    const Template &report, const Band &band, const LayoutInputs &inputs, QList<ExprPtr> &aggregates)
{
    CompiledBand compiled;
    compiled.band = &band;
    if (band.type == BandType::GroupHeader)
        compiled.condition = parseText(band.condition);
    for (const ReportObject &object : band.objects) {
        CompiledObject c;
        c.object = &object;
        if (object.type == ObjectType::Memo) {
            // When several names match ignoring case the last one wins. A literal memo is never
            // parsed, so it adds no aggregates.
            for (const auto &[name, text] : inputs.memoTexts) {
                if (name.compare(object.name, Qt::CaseInsensitive) == 0) {
                    c.literal = true;
                    c.literalText = text;
                }
            }
            if (!c.literal) {
                try {
                    c.parts = parseText(object.text);
                } catch (const AppError &e) {
                    fail(report, object.name, e.message());
                }
                for (const TextPart &part : c.parts)
                    collectAggregates(part.expr, aggregates);
            }
        } else if (object.type == ObjectType::Picture) {
            // Embedded image data is decoded as it is; only a picture read from its path fails the
            // compile when no image results.
            if (!object.imageData.isEmpty()) {
                c.image = QImage::fromData(object.imageData);
            } else {
                const QString path = report.picturePath(object);
                QString reason;
                c.image = readImageFile(path, reason);
                if (c.image.isNull())
                    fail(report, object.name, QStringLiteral("图片文件无法读取: %1 (%2)").arg(path, reason));
            }
        }
        compiled.objects.append(c);
    }
    return compiled;
}

Compiled compile(const Template &report, const LayoutInputs &inputs)
{
    report.validate();
    Compiled c;
    c.report = &report;
    c.inputs = &inputs;
    QList<ExprPtr> aggregates;
    QList<CompiledBand> footers;
    // A single-instance band type keeps only its last listed band; group headers are appended, so
    // their listed order is their nesting order, outermost first.
    for (const Band &band : report.bands) {
        CompiledBand b = compileBand(report, band, inputs, aggregates);
        switch (band.type) {
        case BandType::ReportTitle:
            c.title = b;
            break;
        case BandType::PageHeader:
            c.pageHeader = b;
            break;
        case BandType::GroupHeader:
            c.groupHeaders.append(b);
            break;
        case BandType::MasterData:
            c.master = b;
            break;
        case BandType::GroupFooter:
            footers.append(b);
            break;
        case BandType::PageFooter:
            c.pageFooter = b;
            break;
        case BandType::Summary:
            c.summary = b;
            break;
        }
    }
    // footers close the groups from the innermost outwards, in the order they are listed
    c.groupFooters.resize(c.groupHeaders.size());
    // With headers A, B, C and footers F1, F2 listed in that order, F1 goes to level 2 (C) and F2
    // to level 1 (B); level 0 keeps no footer.
    for (int i = 0; i < footers.size(); ++i)
        c.groupFooters[c.groupHeaders.size() - 1 - i] = footers.at(i);

    QStringList keys;
    for (const ExprPtr &a : aggregates) {
        if (!keys.contains(a->key)) {
            keys.append(a->key);
            c.aggregates.append(a);
        }
    }
    // Keyed by lower-case name so that name() finds variables regardless of case.
    for (const auto &[name, value] : inputs.variables)
        c.variables.insert(name.toLower(), value);

    if (c.master) {
        const QString &name = c.master->band->dataset;
        for (const auto &[dsName, dataset] : inputs.datasets) {
            if (dsName.compare(name, Qt::CaseInsensitive) == 0)
                c.masterData = dataset;
        }
        if (!c.masterData)
            fail(report, QStringLiteral("主数据栏"), QStringLiteral("没有提供数据集 \"%1\"").arg(name));
        if (!c.masterData->Active())
            fail(report, QStringLiteral("主数据栏"), QStringLiteral("数据集 \"%1\" 未打开").arg(name));
    }
    return c;
}

// One pass over the template and the data.
class Layout : private EvalContext
{
public:
    // One accumulator table and one occurrence counter per group level, indexed like groupHeaders.
    Layout(const Compiled &compiled, const PassResult *previous)
        : m_c(compiled)
        , m_report(*compiled.report)
        , m_previous(previous)
        , m_pageSize(compiled.report->page.sizeMm())
        , m_margins(compiled.report->page.margins)
    {
        m_groupAcc.resize(compiled.groupHeaders.size());
        m_groupOrdinal.resize(compiled.groupHeaders.size());
    }

    // The report totals are stored before the summary prints; the summary is printed complete, so
    // it reads them live. run moves m_out out and so serves a single pass.
    PassResult run()
    {
        // the title and first page header see the first row
        m_row = m_c.masterData && m_c.masterData->RecordCount() > 0 ? 0 : -1;
        startPage();
        if (m_c.master)
            runData();
        // The next pass hands these to report-scope expressions printed before the end, such as a
        // grand total in the title.
        m_out.finals.insert(QStringLiteral("r"), m_reportAcc);
        if (m_c.summary)
            printBand(*m_c.summary, Scope::Report, 0, true);
        endPage();
        m_out.pageCount = m_pageNo;
        return std::move(m_out);
    }

private:
    // Chooses which accumulator table an aggregate reads: the whole report, the group at
    // m_scopeLevel, or the current page.
    enum class Scope { Report, Group, Page };

    // What a band shows: the text of each object and the band's height with stretched memos.
    struct Content
    {
        QStringList texts;
        QList<double> heights;
        double height = 0;
    };

    // For each row, finds the outermost level whose key differs from the previous row's, closes
    // that level and all inner ones innermost first, then opens them outermost first. Keys (A,x)
    // then (A,y) give changed = 1: level 1 closes and reopens. Equal keys give changed = levels,
    // so nothing closes or opens; row 0 opens every level.
    void runData()
    {
        const int rows = m_c.masterData->RecordCount();
        const int levels = int(m_c.groupHeaders.size());
        QStringList keys;
        for (int r = 0; r < rows; ++r) {
            const QStringList current = groupKeys(r);
            int changed = r == 0 ? 0 : levels;
            for (int level = 0; r > 0 && level < levels; ++level) {
                if (current.at(level) != keys.at(level)) {
                    changed = level;
                    break;
                }
            }
            // Footers are printed while m_row still points at the previous row, so they show the
            // fields of the group they close.
            m_row = r - 1;
            for (int level = levels - 1; r > 0 && level >= changed; --level)
                closeGroup(level);
            m_row = r;
            for (int level = changed; level < levels; ++level)
                openGroup(level);
            // The row is accumulated through beforeEmit, so it counts in the page totals of the
            // page where it actually prints, after any page break.
            printBand(*m_c.master, Scope::Report, 0, false, [this] { accumulateRow(); });
            keys = current;
        }
        // After the last row every group still open is closed, innermost first, with m_row on the
        // last row.
        if (rows > 0) {
            m_row = rows - 1;
            for (int level = levels - 1; level >= 0; --level)
                closeGroup(level);
        }
    }

    // Keys are the condition texts compared as strings, so a group changes wherever the text
    // changes between adjacent rows; unsorted data opens the same key again later. This moves
    // m_row, which the caller sets afterwards.
    QStringList groupKeys(int row)
    {
        m_row = row;
        setScope(Scope::Report, 0, false);
        QStringList keys;
        for (const CompiledBand &header : m_c.groupHeaders) {
            try {
                keys.append(evaluateParts(header.condition, QString()));
            } catch (const AppError &e) {
                fail(m_report, QStringLiteral("分组条件 \"%1\"").arg(header.band->condition), e.message());
            }
        }
        return keys;
    }

    // The ordinal separates occurrences of one level, e.g. the third group at level 0 is "g0:3";
    // both passes walk the same rows, so the second pass finds the totals of the same occurrence.
    QString groupKey(int level) const { return QStringLiteral("g%1:%2").arg(level).arg(m_groupOrdinal.at(level)); }

    void openGroup(int level)
    {
        // The ordinal is raised and the table cleared before the header prints, so the header
        // looks up the finals of its own occurrence.
        ++m_groupOrdinal[level];
        m_groupAcc[level].clear();
        printBand(m_c.groupHeaders.at(level), Scope::Group, level, false);
    }

    void closeGroup(int level)
    {
        // The group's totals are saved before the footer prints; the footer is printed complete
        // and reads them live.
        m_out.finals.insert(groupKey(level), m_groupAcc.at(level));
        if (m_c.groupFooters.at(level))
            printBand(*m_c.groupFooters.at(level), Scope::Group, level, true);
    }

    // Each row goes into the report table, the page table and the tables of all group levels; a
    // level just opened starts from the table openGroup cleared.
    void accumulateRow()
    {
        setScope(Scope::Report, 0, false);
        for (const ExprPtr &aggregate : m_c.aggregates) {
            QVariant argument;
            try {
                if (aggregate->left)
                    argument = evaluate(*aggregate->left, *this);
                m_reportAcc[aggregate->key].add(*aggregate, argument);
                m_pageAcc[aggregate->key].add(*aggregate, argument);
                for (AccumulatorTable &table : m_groupAcc)
                    table[aggregate->key].add(*aggregate, argument);
            } catch (const AppError &e) {
                fail(m_report, aggregate->key, e.message());
            }
        }
    }

    // m_limit is the lowest y a band may reach: page height less bottom margin less the page
    // footer's band height, e.g. 297 - 10 - 15 = 272 mm.
    void startPage()
    {
        ++m_pageNo;
        m_out.report.pages.append(PreparedPage {m_pageSize, {}});
        m_y = m_margins.top();
        m_limit = m_pageSize.height() - m_margins.bottom() - (m_c.pageFooter ? m_c.pageFooter->band->height : 0);
        m_pageAcc.clear();
        m_pageHasContent = false;
        // Fixed bands are placed without a room check and leave m_pageHasContent false, so the
        // next flowing band goes on this page even when it overflows.
        if (m_pageNo == 1 && m_c.title)
            printFixed(*m_c.title, Scope::Report, false);
        if (m_c.pageHeader && (m_pageNo > 1 || m_c.pageHeader->band->printOnFirstPage))
            printFixed(*m_c.pageHeader, Scope::Page, false);
    }

    void endPage()
    {
        if (m_c.pageFooter) {
            setScope(Scope::Page, 0, true);
            const Content content = measure(*m_c.pageFooter);
            // The page footer is pinned above the bottom margin whatever the content's height, and
            // printed complete, so page totals are this page's own.
            emitBand(*m_c.pageFooter, content, m_pageSize.height() - m_margins.bottom() - m_c.pageFooter->band->height);
        }
        m_out.finals.insert(QStringLiteral("p%1").arg(m_pageNo), m_pageAcc);
    }

    void newPage()
    {
        endPage();
        startPage();
    }

    void printFixed(const CompiledBand &band, Scope scope, bool complete)
    {
        setScope(scope, 0, complete);
        const Content content = measure(band);
        emitBand(band, content, m_y);
        m_y += content.height;
        // A break after the title is only marked; the page header still prints on the first page
        // and the break happens at the next flowing band.
        if (band.band->type == BandType::ReportTitle && band.band->pageBreakAfter)
            m_breakPending = true;
    }

    // Prints a band where the page has room for it, else on a new page; beforeEmit runs once the page is known.
    void printBand(
        const CompiledBand &band, Scope scope, int level, bool complete, const std::function<void()> &beforeEmit = {})
    {
        if (m_breakPending) {
            m_breakPending = false;
            newPage();
        }
        setScope(scope, level, complete);
        Content content = measure(band);
        bool again = bool(beforeEmit);
        // A band moves to a new page only when the page already holds a flowing band; the 1e-6 mm
        // tolerance keeps rounding from breaking a band that fits exactly. A band taller than the
        // free space of a fresh page still prints there.
        if (m_pageHasContent && m_y + content.height > m_limit + 1e-6) {
            newPage();
            again = true;
        }
        if (beforeEmit)
            beforeEmit();
        // Measured again after a page break or beforeEmit, since the page number, page totals and
        // the row's accumulated values the texts show may have changed.
        if (again) {
            setScope(scope, level, complete);
            content = measure(band);
        }
        emitBand(band, content, m_y);
        m_y += content.height;
        m_pageHasContent = true;
        if (band.band->pageBreakAfter)
            m_breakPending = true;
    }

    void setScope(Scope scope, int level, bool complete)
    {
        m_scope = scope;
        m_scopeLevel = level;
        m_scopeComplete = complete;
    }

    FontSpec fontOf(const ReportObject &object) const { return ObjectFont(m_report, object); }

    // Joins literal parts and formatted expression values; a part's own format wins over the
    // memo's format.
    QString evaluateParts(const QList<TextPart> &parts, const QString &memoFormat)
    {
        QString text;
        for (const TextPart &part : parts) {
            if (!part.expr)
                text += part.literal;
            else
                text += formatValue(evaluate(*part.expr, *this), part.hasFormat ? part.format : memoFormat);
        }
        return text;
    }

    // A stretched memo needs its wrapped text height in the rectangle's width less 2 x 0.5 mm,
    // plus 0.6 mm. A memo at y 2 that needs 11.6 mm makes a band of 8 mm grow to 13.6 mm. Objects
    // other than memos get empty text and their own height.
    Content measure(const CompiledBand &band)
    {
        Content content;
        content.height = band.band->height;
        for (const CompiledObject &c : band.objects) {
            const ReportObject &o = *c.object;
            QString text;
            double height = o.rect.height();
            if (o.type == ObjectType::Memo) {
                try {
                    text = c.literal ? c.literalText : evaluateParts(c.parts, o.format);
                } catch (const AppError &e) {
                    fail(m_report, o.name, e.message());
                }
                if (o.stretch) {
                    const double needed
                        = textHeightMm(fontOf(o), text, o.rect.width() - 2 * textInsetX, o.wordWrap) + 2 * textInsetY;
                    height = qMax(height, needed);
                    content.height = qMax(content.height, o.rect.y() + height);
                }
            }
            content.texts.append(text);
            content.heights.append(height);
        }
        return content;
    }

    // Objects are offset by the left margin and the band's top; memos take their measured height,
    // others keep their template height.
    void emitBand(const CompiledBand &band, const Content &content, double top)
    {
        QList<DrawOp> &ops = m_out.report.pages.last().ops;
        const double left = m_margins.left();
        for (int i = 0; i < band.objects.size(); ++i) {
            const CompiledObject &c = band.objects.at(i);
            const ReportObject &o = *c.object;
            DrawOp op = ObjectDrawOp(m_report, o, QPointF(left, top), content.texts.at(i), c.image);
            if (o.type == ObjectType::Memo)
                op.rect.setHeight(content.heights.at(i));
            ops.append(op);
        }
    }

    // EvalContext

    QVariant valueAt(Dataset *dataset, int row, int column) const
    {
        // Rows outside the dataset, such as -1 when the master dataset is empty, read as null.
        if (row < 0 || row >= dataset->RecordCount())
            return QVariant();
        return dataset->Value(row, column);
    }

    // The master dataset is read at the row being laid out; any other at its own current row.
    int rowOf(Dataset *dataset) const { return dataset == m_c.masterData ? m_row : dataset->Row(); }

    // Looks up variables first, then master fields, then other active datasets in input order; the
    // first match wins and an unknown name throws.
    QVariant name(const QString &name) override
    {
        const auto variable = m_c.variables.constFind(name.toLower());
        if (variable != m_c.variables.cend())
            return *variable;
        if (m_c.masterData) {
            const int column = m_c.masterData->FieldIndex(name);
            if (column >= 0)
                return valueAt(m_c.masterData, m_row, column);
        }
        for (const auto &[dsName, dataset] : m_c.inputs->datasets) {
            if (dataset == m_c.masterData || !dataset->Active())
                continue;
            const int column = dataset->FieldIndex(name);
            if (column >= 0)
                return valueAt(dataset, dataset->Row(), column);
        }
        throw AppError(QStringLiteral("未知的名称 \"%1\" (不是变量,也不是数据集的字段)").arg(name));
    }

    // The first dataset whose name matches ignoring case decides; an inactive one is reported as
    // lacking the field.
    QVariant field(const QString &datasetName, const QString &fieldName) override
    {
        for (const auto &[dsName, dataset] : m_c.inputs->datasets) {
            if (dsName.compare(datasetName, Qt::CaseInsensitive) != 0)
                continue;
            const int column = dataset->Active() ? dataset->FieldIndex(fieldName) : -1;
            if (column < 0)
                throw AppError(QStringLiteral("数据集 \"%1\" 中没有字段 \"%2\"").arg(datasetName, fieldName));
            return valueAt(dataset, rowOf(dataset), column);
        }
        throw AppError(QStringLiteral("未知的数据集 \"%1\"").arg(datasetName));
    }

    QVariant builtin(Builtin which) override
    {
        switch (which) {
        case Builtin::Page:
            return m_pageNo;
        case Builtin::TotalPages:
            // The first pass sees 0 pages; the second gets the first pass's page count.
            return m_previous ? m_previous->pageCount : 0;
        case Builtin::Date:
            return m_c.inputs->now.date();
        case Builtin::Time:
            return m_c.inputs->now.time();
        case Builtin::Line:
            // One-based line number; 0 when there is no row.
            return m_row + 1;
        }
        return QVariant();
    }

    QString scopeKey() const
    {
        switch (m_scope) {
        case Scope::Report:
            return QStringLiteral("r");
        case Scope::Group:
            return groupKey(m_scopeLevel);
        case Scope::Page:
            break;
        }
        return QStringLiteral("p%1").arg(m_pageNo);
    }

    // Only a scope that has not ended reads the previous pass; a scope key or aggregate the
    // previous pass never stored falls back to the running totals.
    QVariant aggregate(const Expr &aggregate) override
    {
        // Before its scope has ended a total is the previous pass's, when there is one.
        if (!m_scopeComplete && m_previous) {
            const auto table = m_previous->finals.constFind(scopeKey());
            if (table != m_previous->finals.cend()) {
                const auto acc = table->constFind(aggregate.key);
                if (acc != table->cend())
                    return acc->result(aggregate);
            }
        }
        const AccumulatorTable &table = m_scope == Scope::Report ? m_reportAcc
            : m_scope == Scope::Page                             ? m_pageAcc
                                                                 : m_groupAcc.at(m_scopeLevel);
        // A key not yet accumulated gives a default accumulator: Sum and Count 0, Min and Max
        // null.
        return table.value(aggregate.key).result(aggregate);
    }

    const Compiled &m_c;
    const Template &m_report;
    const PassResult *m_previous;
    const QSizeF m_pageSize;
    const QMarginsF m_margins;
    PassResult m_out;

    int m_pageNo = 0;
    // Top of the next band in millimetres from the page's top edge.
    double m_y = 0;
    double m_limit = 0;
    bool m_pageHasContent = false;
    // Set by a band with pageBreakAfter and taken by the next printBand, which starts the new
    // page.
    bool m_breakPending = false;
    int m_row = -1; // row of the master dataset

    Scope m_scope = Scope::Report;
    int m_scopeLevel = 0;
    bool m_scopeComplete = false;
    AccumulatorTable m_reportAcc;
    AccumulatorTable m_pageAcc;
    QList<AccumulatorTable> m_groupAcc;
    QList<int> m_groupOrdinal;
};

} // namespace

// The second pass lays out from the same compiled template; only its pages are returned.
PreparedReport layOut(const Template &report, const LayoutInputs &inputs)
{
    const Compiled compiled = compile(report, inputs);
    PassResult first = Layout(compiled, nullptr).run();
    if (!inputs.twoPass)
        return std::move(first.report);
    return Layout(compiled, &first).run().report;
}

} // namespace platform::report::detail
