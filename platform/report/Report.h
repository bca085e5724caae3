#pragma once

#include "platform/report/Prepared.h"
#include "platform/report/Template.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace platform {
class Dataset;
}

namespace platform::report {

// A template with its data: datasets by name, variables, and the texts of named memo objects set by the caller.
// Prepare lays the template out into pages; with two-pass preparation the report is laid out twice, the second
// time with the page count and the totals of the first known ("page N of M", totals in titles and headers).
class Report
{
public:
    Report() = default;

    // An empty template; the texts set on memo objects are forgotten. Datasets and variables stay.
    void Clear();
    // Raises AppError naming the file when it is missing, unreadable or not a template.
    void LoadFromFile(const QString &path);
    // Raises AppError when the template is not valid.
    void SetTemplate(const Template &report);
    const Template &GetTemplate() const { return m_template; }

    // The dataset a master band or a "[name.field]" reads; not owned. nullptr removes it. Names without regard
    // to case.
    void SetDataset(const QString &name, Dataset *dataset);
    // A value "[name]" reads. Names without regard to case.
    void SetVariable(const QString &name, const QVariant &value);
    void ClearVariables() { m_variables.clear(); }

    // Replaces the text of the named memo object for the next preparations. The text is shown as it stands
    // (brackets in it are not expressions). Raises AppError when the template has no memo of that name.
    void SetMemoText(const QString &name, const QString &text);

    // Taken from the template on loading.
    void SetTwoPass(bool on) { m_twoPass = on; }
    bool TwoPass() const { return m_twoPass; }

    // Raises AppError (naming the template and the object) for a missing dataset, an unknown name, a value
    // that is no number in arithmetic, or a picture file that cannot be read.
    PreparedReport Prepare() const;

private:
    Template m_template;
    QList<QPair<QString, Dataset *>> m_datasets;
    QList<QPair<QString, QVariant>> m_variables;
    QList<QPair<QString, QString>> m_memoTexts;
    bool m_twoPass = false;
};

} // namespace platform::report
