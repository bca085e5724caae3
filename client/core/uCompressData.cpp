/*
 * A small dialog whose compress button compacts the default connection's database in place and
 * reports the result in a message box; the exit button just rejects the dialog. Compress first
 * tells a server database from a local file and checks the source. It then asks the core layer
 * whether this login may compact, and only then compacts.
 */
#include "client/core/uCompressData.h"

#include "client/core/Backup.h"
#include "client/core/DataModule.h"
#include "platform/base/Error.h"
#include "platform/data/Dialect.h"
#include "platform/messages/Messages.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QVBoxLayout>

TCompressDataForm::TCompressDataForm(QWidget *parent)
    : QDialog(parent)
    , m_btnCompress(new QPushButton(QStringLiteral("压缩"), this))
    , m_btnExit(new QPushButton(QStringLiteral("退出"), this))
{
    setObjectName(QStringLiteral("CompressDataForm"));
    setWindowTitle(QStringLiteral("压缩数据库"));

    auto *text = new QLabel(QStringLiteral("数据库使用一段时间后，可能其内部会因操作"
                                           "而生成许多碎片，建议您进行一次压缩，以尽"
                                           "可能减少其体积。"),
        this);
    text->setObjectName(QStringLiteral("Label1"));
    text->setWordWrap(true);
    m_btnCompress->setObjectName(QStringLiteral("btnCompress"));
    m_btnExit->setObjectName(QStringLiteral("btnExit"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnCompress);
    buttons->addWidget(m_btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(buttons);
    setFixedWidth(360);

    connect(m_btnCompress, &QPushButton::clicked, this, &TCompressDataForm::Compress);
    connect(m_btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TCompressDataForm::Compress()
{
    platform::Messages &msg = platform::messages();
    // Passing false takes the existing connection without opening it, so the isOpen check below
    // sees its real state.
    const QSqlDatabase db = QSqlDatabase::database(QString::fromLatin1(QSqlDatabase::defaultConnection), false);
    const bool server = platform::data::engineOf(db) == platform::data::Engine::Postgres;
    // the file, or the server's database by its name
    QString file = server ? db.databaseName() : TDM::DatabasePath();
    // An empty name becomes a placeholder used in the messages. For a local file, the placeholder
    // also fails the isFile check below.
    if (file.isEmpty())
        file = QStringLiteral("服务器数据库");
    // A server database only needs to be open; a local one must also exist as a file.
    if (!db.isOpen() || (!server && !QFileInfo(file).isFile())) {
        msg.messageBox(QStringLiteral("无法获得数据库来源,压缩修复ACCESS数据库失败"));
        return;
    }
    // compacted in place on the open connection: nothing to reconnect afterwards
    try {
        // a workstation's role on a server owns none of the tables, and the server would only skip them
        if (!core::MayCompact(db)) {
            msg.messageBox(QStringLiteral("服务器上的数据库只能由数据库的所有者压缩,当前登录的用户不能压缩,"
                                          "数据库未压缩。请以数据库的所有者(建表时所用的用户)登录后再压缩,"
                                          "或由服务器的自动清理(autovacuum)整理数据库。"));
            return;
        }
        core::CompactDatabase(db);
    } catch (const platform::AppError &) {
        msg.messageBox(QStringLiteral("Error“") + file + QStringLiteral("”."));
        return;
    }
    msg.messageBox(QStringLiteral("OK!"));
}
