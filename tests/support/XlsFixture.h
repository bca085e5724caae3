#pragma once

#include <QByteArray>
#include <QString>

// A legacy .xls workbook (BIFF8 in a compound file) written record by record: one worksheet of numbers, texts and
// formulas. Rows and columns count from 1, as in Excel.
class XlsFixture
{
public:
    void number(int row, int column, double value);
    void text(int row, int column, const QString &value);
    // The formula "=value", saved with its result, as a spreadsheet program saves it.
    void formula(int row, int column, int value);

    // Where the workbook stream lies in the file: in whole sectors (padded to 4096 bytes, as most programs save)
    // or, being small, in the mini stream.
    enum class Layout { Sectors, MiniStream };
    bool save(const QString &path, Layout layout = Layout::Sectors) const;

private:
    void cell(quint16 type, int row, int column, const QByteArray &body);

    QByteArray m_cells;
    int m_rows = 0;
    int m_columns = 0;
};
