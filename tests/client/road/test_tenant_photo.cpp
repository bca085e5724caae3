/*
 * Drives the tenants window through an OperatorDesk built on a fresh ClientFixture for each test,
 * and checks the QLabel named Image1 against the tp column of the tenant rows in baseinfo. Each
 * test writes pictures under the app path's image folder and inserts tenants by SQL, opens the
 * window with act_client_lr, then clicks grid rows or buttons and compares the label's pixmap size
 * or nullness. The pictures differ in size, so size alone tells which one is shown. cleanup clears
 * the photo opener before tearing down the desk, the fixture and app state, so a hook set by one
 * test does not reach the next.
 */
#include "ClientFixture.h"
#include "OperatorDesk.h"
#include "SqlTestHelpers.h"

#include "client/core/AppState.h"
#include "client/tenancy/uClient.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

// The photo box of the tenants window stands beside the current tenant's data: it shows that tenant's photo or
// nothing, never the photo of the tenant shown before.

using namespace desk;

namespace {

// A picture of one colour in the data folder's image/ (the folder made when missing).
bool savePicture(const QString &name, int width, int height, Qt::GlobalColor colour)
{
    // The path is AppPath followed directly by "image/", so it matches a tp of "image/<name>" only
    // when AppPath ends with a separator.
    const QString folder = appState().AppPath;
    // mkpath also succeeds when the folder already exists, so every data row can call this again.
    if (!QDir(folder).mkpath(QStringLiteral("image")))
        return false;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    // The format is taken from the name's suffix; false when the file cannot be written.
    return image.save(folder + QStringLiteral("image/") + name);
}

} // namespace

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
        // The opener is cleared first, and the desk is destroyed before the fixture it was built
        // over.
        TfrmClient::SetPhotoOpener({});
        m_desk.reset();
        m_fx.reset();
        resetAppState();
    }

    void photoBoxFollowsTheCurrentTenant_data()
    {
        QTest::addColumn<QString>("photo"); // tp of the second tenant
        // tp is NULL for B.
        QTest::newRow("no photo") << QString();
        // B names a file that is never written.
        QTest::newRow("missing file") << QStringLiteral("image/gone.png");
        // B names the file written below with text bytes, which do not load as a picture.
        QTest::newRow("unreadable file") << QStringLiteral("image/broken.png");
    }
    void photoBoxFollowsTheCurrentTenant()
    {
        QFETCH(QString, photo);
        const QString folder = appState().AppPath;
        QVERIFY(savePicture(QStringLiteral("a.png"), 12, 15, Qt::red));
        // Written in every row so that the "unreadable file" row finds it in place.
        QFile broken(folder + QStringLiteral("image/broken.png"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture");
        broken.close();
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name, expand2, tp, istrue) values "
                                             "(101, 2, '101', 'A', '1', 'image/a.png', 1)")));
        // An empty photo binds a null QVariant, so tp is NULL rather than an empty string.
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name, expand2, tp, istrue) values "
                                             "(102, 2, '102', 'B', '2', ?, 1)"),
            {photo.isEmpty() ? QVariant() : QVariant(photo)}));

        QPointer<QWidget> tenants = m_desk->runAction("act_client_lr");
        QVERIFY(tenants);
        auto *box = control<QLabel>(tenants, "Image1");
        QVERIFY(box);
        // A, then B, then A again: B's empty box shows A's picture is not kept, and the return to
        // A shows it is shown again.
        clickRow(tenants, "cxGrid3", "name", QStringLiteral("A"));
        QCOMPARE(box->pixmap().size(), QSize(12, 15));
        clickRow(tenants, "cxGrid3", "name", QStringLiteral("B"));
        QVERIFY(box->pixmap().isNull());
        clickRow(tenants, "cxGrid3", "name", QStringLiteral("A"));
        QCOMPARE(box->pixmap().size(), QSize(12, 15));
    }

    // 编辑, 拍照, 取消: the photo taken goes with the cancelled change, and the box shows what is saved again.
    void aPhotoTakenThenCancelledLeavesTheBox_data()
    {
        QTest::addColumn<QString>("saved"); // tp of the tenant
        QTest::newRow("saved photo") << QStringLiteral("image/a.png");
        QTest::newRow("no photo") << QString();
    }
    void aPhotoTakenThenCancelledLeavesTheBox()
    {
        QFETCH(QString, saved);
        // Two sizes, 12x15 saved and 30x40 taken, let the box's pixmap size tell which picture is
        // shown.
        QVERIFY(savePicture(QStringLiteral("a.png"), 12, 15, Qt::red));
        QVERIFY(savePicture(QStringLiteral("taken.png"), 30, 40, Qt::blue));
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code, name, expand2, tp, istrue) values "
                                             "(101, 2, '101', 'A', '110105491231001', ?, 1)"),
            {saved.isEmpty() ? QVariant() : QVariant(saved)}));
        // the camera window, as if it had saved a picture
        TfrmClient::SetPhotoOpener([] { appState().CapturedPhotoPath = QStringLiteral("image/taken.png"); });

        QPointer<QWidget> tenants = m_desk->runAction("act_client_lr");
        QVERIFY(tenants);
        auto *box = control<QLabel>(tenants, "Image1");
        QVERIFY(box);
        clickRow(tenants, "cxGrid3", "name", QStringLiteral("A"));
        // The camera button is used in edit mode, reached by pressing btnEdit first.
        press(tenants, "btnEdit");
        auto *camera = control<QToolButton>(tenants, "SpeedButton1");
        usable(camera, "SpeedButton1");
        QTest::mouseClick(camera, Qt::LeftButton);
        // The opener has set CapturedPhotoPath, and the box now shows the 30x40 picture taken.
        QCOMPARE(box->pixmap().size(), QSize(30, 40));
        press(tenants, "btnCancel");
        // After the cancel the box is empty exactly when nothing was saved.
        QCOMPARE(box->pixmap().isNull(), saved.isEmpty());
        if (!saved.isEmpty())
            QCOMPARE(box->pixmap().size(), QSize(12, 15));
        // toString of a NULL tp gives an empty string, which matches the "no photo" row; either
        // way the taken path is not written.
        QCOMPARE(scalar("select tp from baseinfo where id = 101").toString(), saved);
        shut(tenants);
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TenantPhotoTest)
#include "test_tenant_photo.moc"
