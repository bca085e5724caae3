#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "SqlTestHelpers.h"

#include "client/core/AppState.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QtTest>

// The photo box of the tenants window stands beside the current tenant's data: it shows that tenant's photo or
// nothing, never the photo of the tenant shown before.

using namespace desk;

class TenantPhotoTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ClientFixture> m_fx;
    std::unique_ptr<OperatorDesk> m_desk;

private Q_SLOTS:
    void init()
    {
        m_fx = std::make_unique<ClientFixture>();
        m_desk = std::make_unique<OperatorDesk>(*m_fx);
    }
    void cleanup()
    {
        m_desk.reset();
        m_fx.reset();
        resetAppState();
    }

    void photoBoxFollowsTheCurrentTenant_data()
    {
        QTest::addColumn<QString>("photo"); // tp of the second tenant
        QTest::newRow("no photo") << QString();
        QTest::newRow("missing file") << QStringLiteral("image/gone.png");
        QTest::newRow("unreadable file") << QStringLiteral("image/broken.png");
    }
    void photoBoxFollowsTheCurrentTenant()
    {
        QFETCH(QString, photo);
        const QString folder = appState().AppPath;
        QVERIFY(QDir(folder).mkpath(QStringLiteral("image")));
        QImage image(12, 15, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(folder + QStringLiteral("image/a.png")));
        QFile broken(folder + QStringLiteral("image/broken.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name, expand2, tp, istrue) values "
                                             "(101, 2, '101', 'A', '1', 'image/a.png', 1)")));
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name, expand2, tp, istrue) values "
                                             "(102, 2, '102', 'B', '2', ?, 1)"),
            {photo.isEmpty() ? QVariant() : QVariant(photo)}));

        QPointer<QWidget> tenants = m_desk->runAction("act_client_lr");
        QVERIFY(tenants);
        auto *box = control<QLabel>(tenants, "Image1");
        QVERIFY(box);
        clickRow(tenants, "cxGrid3", "name", QStringLiteral("A"));
        QCOMPARE(box->pixmap().size(), QSize(12, 15));
        clickRow(tenants, "cxGrid3", "name", QStringLiteral("B"));
        QVERIFY(box->pixmap().isNull());
        clickRow(tenants, "cxGrid3", "name", QStringLiteral("A"));
        QCOMPARE(box->pixmap().size(), QSize(12, 15));
    }
};

QTEST_MAIN(TenantPhotoTest)
#include "test_tenant_photo.moc"
