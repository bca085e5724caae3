#include "client/core/uMain.h"

#include <QMdiArea>

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent), m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Kelvora(Dunmere)"));
    resize(966, 585);
    setCentralWidget(m_mdiArea);
}
