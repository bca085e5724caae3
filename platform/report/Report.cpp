/*
 * Holds a template together with named datasets, variables and memo texts. On Prepare it hands
 * copies of these, with the current time, to the layout code. Loading or setting a template
 * forgets the memo texts and takes the two-pass setting from the template.
 */
#include "platform/report/Report.h"

#include "platform/base/Clock.h"
#include "platform/base/Error.h"
#include "platform/report/Layout.h"

namespace platform::report {

namespace {

// Replaces the value of an entry whose name matches ignoring case and keeps that entry's spelling:
// setting "Total" then "TOTAL" leaves one entry named "Total".
template <typename T> void setNamed(QList<QPair<QString, T>> &list, const QString &name, const T &value)
{
    for (auto &entry : list) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            entry.second = value;
            return;
        }
    }
    list.append({name, value});
}

} // namespace

void Report::Clear()
{
    m_template = Template();
    m_memoTexts.clear();
    m_twoPass = false;
}

void Report::LoadFromFile(const QString &path)
{
    // If loading throws, the current template and memo texts stay as they were.
    Template loaded = Template::load(path);
    m_template = loaded;
    m_memoTexts.clear();
    m_twoPass = m_template.twoPass;
}

void Report::SetTemplate(const Template &report)
{
    report.validate();
    m_template = report;
    m_memoTexts.clear();
    m_twoPass = m_template.twoPass;
}

void Report::SetDataset(const QString &name, Dataset *dataset)
{
    if (dataset) {
        setNamed(m_datasets, name, dataset);
        return;
    }
    m_datasets.removeIf([&](const auto &entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

void Report::SetVariable(const QString &name, const QVariant &value)
{
    setNamed(m_variables, name, value);
}

void Report::SetMemoText(const QString &name, const QString &text)
{
    const ReportObject *object = m_template.findObject(name);
    if (!object || object->type != ObjectType::Memo)
        throw AppError(QStringLiteral("%1 中没有文本对象 \"%2\"").arg(m_template.describe(), name));
    // Texts are stored under the object's own spelling of its name, found ignoring case.
    setNamed(m_memoTexts, object->name, text);
}

PreparedReport Report::Prepare() const
{
    detail::LayoutInputs inputs;
    inputs.datasets = m_datasets;
    inputs.variables = m_variables;
    inputs.memoTexts = m_memoTexts;
    inputs.twoPass = m_twoPass;
    inputs.now = clock().now();
    return detail::layOut(m_template, inputs);
}

} // namespace platform::report
