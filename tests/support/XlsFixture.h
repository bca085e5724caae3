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
    // A formula saved with a text result: the record, then the text's STRING record, split into a CONTINUE record
    // every `piece` characters (as Excel splits long ones). One-byte characters where the text allows.
    void textFormula(int row, int column, const QString &result, int piece = 0);
    // A formula saved with TRUE or FALSE, an error (its code: 0x07 is #DIV/0!) or an empty text.
    void booleanFormula(int row, int column, bool result);
    void errorFormula(int row, int column, quint8 code);
    void emptyTextFormula(int row, int column);
    // A formula whose text result should follow in a STRING record that never comes.
    void textFormulaWithoutString(int row, int column);
    // An error typed as a value (a BOOLERR record).
    void error(int row, int column, quint8 code);

    // Where the workbook stream lies in the file: in whole sectors (padded to 4096 bytes, as most programs save)
    // or, being small, in the mini stream.
    enum class Layout { Sectors, MiniStream };
    bool save(const QString &path, Layout layout = Layout::Sectors) const;

private:
    void cell(quint16 type, int row, int column, const QByteArray &body);
    // A formula record saved with a result other than a number: its kind (0 text, 1 boolean, 2 error, 3 empty text)
    // and value byte.
    void specialFormula(int row, int column, quint8 kind, quint8 value);

    QByteArray m_cells;
    int m_rows = 0;
    int m_columns = 0;
};
