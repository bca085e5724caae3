#pragma once

#include <QDialog>

class QPushButton;

// The compaction window: compacts the open database in place. Created at start-up; no command shows it.
class TCompressDataForm : public QDialog
{
    Q_OBJECT

public:
    explicit TCompressDataForm(QWidget *parent = nullptr);

    // Compacts the data module's database and says how it went.
    void Compress();

private:
    QPushButton *m_btnCompress;
    QPushButton *m_btnExit;
};
