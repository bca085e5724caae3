#pragma once

#include <QDialog>
#include <QList>

#include <array>

class QLabel;

namespace platform {
class BoundNumberEdit;
class Dataset;
} // namespace platform

// The check-out settlement window ("退房处理"), opened by the room window for the room of SelectedRoomId: shows the
// reading dialog, fills a settlement row of tf in the data module's cdsTf and, on "确定", checks the room out.
class TfrmSfTf : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmSfTf(QWidget *parent = nullptr);
    ~TfrmSfTf() override;

    platform::Dataset *query() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void readingsTaken();
    void BitBtn1Click();
    void printSlip(const QString &id);
    platform::BoundNumberEdit *numberEdit(const char *field, QWidget *parent, bool refunds = true);

    platform::Dataset *m_cdsTzd;
    platform::BoundNumberEdit *m_deposit = nullptr;
    platform::BoundNumberEdit *m_rentOwed = nullptr;
    QList<platform::BoundNumberEdit *> m_numbers; // every amount and usage, checked before the check-out
    QList<platform::BoundNumberEdit *> m_refunding; // leaving one works out the refund again
    std::array<QLabel *, 4> m_usageLabels {};
    std::array<QLabel *, 4> m_meterFeeLabels {};
    std::array<QLabel *, 8> m_feeLabels {};
    bool m_shown = false;
};
