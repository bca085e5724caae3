#pragma once

#include "client/core/Buttons.h"
#include "platform/bound/BoundControl.h"
#include "platform/grid/DataGrid.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <array>

namespace platform {
class Dataset;
}

// Building blocks of the check-in windows: controls bound to a tenancy column and named after it, buttons,
// and the label grid they are laid out in.
namespace tenancyui {

inline QString latin(const char *text)
{
    return QString::fromLatin1(text);
}

// A control bound to a column of the query, its objectName the column's name.
template <class Control> Control *bound(platform::Dataset *query, const char *field, QWidget *parent)
{
    return platform::MakeBound<Control>(latin(field), query, latin(field), platform::BoundInput::WhileEditing, parent);
}

// A button that Enter in a field never presses; tagged with a function number when given.
inline QPushButton *button(const char *objectName, const QString &text, QWidget *parent, int tag = 0)
{
    return NamedButton(latin(objectName), text, parent, tag);
}

// The six payment types in the order the lists show them.
inline QStringList PaymentTypeItems()
{
    return {QStringLiteral("月交租"), QStringLiteral("双月交租"), QStringLiteral("季度交租"),
        QStringLiteral("半年交租"), QStringLiteral("年交租"), QStringLiteral("按天交租")};
}

// The columns of the tenancy lists, with their captions in UTF-8.
inline platform::GridColumn textColumn(const char *field, const char *caption)
{
    return platform::GridColumn::of(latin(field), QString::fromUtf8(caption));
}
inline platform::GridColumn moneyColumn(const char *field, const char *caption)
{
    return platform::GridColumn::of(latin(field), QString::fromUtf8(caption), platform::GridColumn::Kind::Money);
}
inline platform::GridColumn dateColumn(const char *field, const char *caption)
{
    return platform::GridColumn::of(latin(field), QString::fromUtf8(caption), platform::GridColumn::Kind::Date);
}

// Lays out label and control pairs row by row, `pairs` to a row.
class LabelGrid
{
public:
    LabelGrid(QWidget *box, int pairs)
        : m_layout(new QGridLayout(box))
        , m_pairs(pairs)
    { }

    QLabel *add(const QString &label, QWidget *control, QWidget *after = nullptr)
    {
        auto *caption = new QLabel(label, control->parentWidget());
        const int row = m_cell / m_pairs;
        const int col = (m_cell % m_pairs) * 3;
        m_layout->addWidget(caption, row, col, Qt::AlignRight);
        m_layout->addWidget(control, row, col + 1);
        if (after)
            m_layout->addWidget(after, row, col + 2);
        ++m_cell;
        return caption;
    }
    // A control across a whole row.
    void addWide(QWidget *control)
    {
        if (m_cell % m_pairs)
            m_cell += m_pairs - m_cell % m_pairs;
        m_layout->addWidget(control, m_cell / m_pairs, 0, 1, m_pairs * 3);
        m_cell += m_pairs;
    }
    QGridLayout *layout() const { return m_layout; }

private:
    QGridLayout *m_layout;
    int m_pairs;
    int m_cell = 0;
};

// The fee columns of a tenancy in the order of FeeCaptions.
inline constexpr std::array<const char *, 8> kFeeFields {
    "rzds", "rzqt", "field1", "field2", "field3", "field4", "field5", "field6"};
// The reading columns in the order of MeterNames.
inline constexpr std::array<const char *, 4> kMeterFields {"rs", "ls", "df", "mq"};
inline constexpr std::array<const char *, 4> kDepositFields {"yj1", "yj2", "yj3", "yj4"};
inline constexpr std::array<const char *, 4> kDepositLabels {"房屋押金：", "水电押金：", "设备押金：", "其他押金："};

} // namespace tenancyui
