#pragma once

#include "platform/report/Prepared.h"

#include <QDialog>

namespace qorvith {

// The prepared pages one below the other, at a chosen zoom.
class PreviewDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PreviewDialog(const platform::report::PreparedReport &report, QWidget *parent = nullptr);

    int pageCount() const { return int(m_report.pages.size()); }

private:
    platform::report::PreparedReport m_report;
};

} // namespace qorvith
