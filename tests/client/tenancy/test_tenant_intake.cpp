/*
 * Drives tenant intake end to end through its three entry points: the identity-card dialog reading
 * a simulated card record, the photo window writing captured pictures, and the workbook import
 * window that stages rows and then saves them. Each test gets a fresh ClientFixture in init and
 * loses it in cleanup, so the data folder, database and recorded message boxes never carry over
 * between tests. Windows are opened through the application's own open functions, found again
 * through LastShownForm, and driven by clicking their named buttons. Results are checked in the
 * visible widgets, in appState(), in the files written under the data folder and in baseinfo rows
 * read back with testsql.
 */
#include "ClientFixture.h"
#include "SqlTestHelpers.h"
#include "WorkbookWaitCanceller.h"

#include "client/core/AppState.h"
#include "client/tenancy/CardTenant.h"
#include "client/tenancy/ClientImport.h"
#include "client/tenancy/IdNumberFileName.h"
#include "client/tenancy/TenantPhoto.h"
#include "client/tenancy/uClient_dr.h"
#include "client/tenancy/uPz.h"
#include "client/tenancy/usfz.h"
#include "lib/FormBase.h"
#include "platform/data/Dataset.h"
#include "platform/grid/DataGrid.h"
#include "platform/idcard/IdCardRecord.h"
#include "platform/ini/IniFile.h"
#include "platform/text/Gb18030.h"
#include "platform/workbook/SheetFormats.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <xlsxwriter.h>

namespace {

using platform::idcard::RecordField;
namespace layout = platform::idcard::record_layout;

// Default card contents used by most dialog tests; a test changes only the field it is about, as
// the bad-number test does with idNumber.
struct Card
{
    QString name = QStringLiteral("张三");
    QString sex = QStringLiteral("男");
    QString nation = QStringLiteral("汉");
    QString birth = QStringLiteral("19900101");
    QString address = QStringLiteral("河南省郑州市金水区文化路1号");
    // Eighteen characters; on a save through the dialog, this number becomes the photo's file name
    // under image/.
    QString idNumber = QStringLiteral("410105199001011233");
    QString issuer = QStringLiteral("郑州市公安局金水分局");
};

// Writes at most field.width bytes at field.offset. A shorter value replaces only its own length,
// so the space padding after it stays. For example, a two-character GBK name is four bytes, and
// the rest of the name field keeps its spaces.
void put(QByteArray &record, RecordField field, const QByteArray &bytes)
{
    record.replace(field.offset, qMin<qsizetype>(bytes.size(), field.width), bytes.left(field.width));
}

// The 192-byte record the reader delivers, texts in GBK padded with spaces.
QByteArray recordOf(const Card &card)
{
    // Starts as all spaces so every field not written later reads as blank padding.
    QByteArray record(192, ' ');
    // Bytes 174 to 191, the last 18 of the 192, are set to zero rather than left as spaces.
    record.replace(174, 18, QByteArray(18, '\0'));
    // Text fields go through GB18030, which encodes these Chinese characters with the same bytes
    // as GBK. Digit fields use toLatin1 because they are plain ASCII.
    const auto gbk = [](const QString &text) { return platform::text::toGb18030(text); };
    put(record, layout::name, gbk(card.name));
    put(record, layout::sex, gbk(card.sex));
    put(record, layout::nation, gbk(card.nation));
    put(record, layout::birth, card.birth.toLatin1());
    put(record, layout::address, gbk(card.address));
    put(record, layout::idNumber, card.idNumber.toLatin1());
    put(record, layout::issuer, gbk(card.issuer));
    return record;
}

// A gradient picture, so that written images have real content and a size to check. The red and
// green channels run from 0 up to just under 255. For example, at width 102 the last column,
// x=101, gets 101*255/102 = 252.
QImage testPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
    return picture;
}

// Finds a child by object name. It returns null when the name or the type does not match, so
// callers that dereference the result depend on the form really having that widget.
template <class T> T *child(QWidget *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

// QVERIFY2 returns from this helper on a missing button, not from the calling test. The failure is
// still recorded, and the caller then goes on without the click.
void click(QWidget *window, const char *name)
{
    auto *button = child<QPushButton>(window, name);
    QVERIFY2(button, name);
    button->click();
}

} // namespace

class TenantIntakeTest : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in every init and destroyed in every cleanup; all helpers below reach the
    // environment through it.
    std::unique_ptr<ClientFixture> m_fx;

    RecordingMessages &messages() { return m_fx->env().messages(); }
    QString data() const { return m_fx->dataFolder(); }
    // Counts rows with flag=2, which every test here treats as a saved tenant. Rows inserted with
    // other flags, like the type row with flag 115, are never counted.
    int tenantCount() { return testsql::scalar(QStringLiteral("select count(*) from baseinfo where flag=2")).toInt(); }

    // The card lying on the simulated reader, with its photo beside it; login.ini names it.
    void placeCard(const Card &card, bool withPhoto = true)
    {
        // cards/ is made under the data folder because the ini value written below is the relative
        // path cards/card.bin.
        QVERIFY(QDir(data()).mkpath(QStringLiteral("cards")));
        QFile file(data() + QStringLiteral("cards/card.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(recordOf(card));
        file.close();
        // The photo is written as a BMP beside the record. Leaving it out is how the no-photo test
        // gets a card without one.
        if (withPhoto)
            QVERIFY(testPicture(102, 126).save(data() + QStringLiteral("cards/card.bmp"), "BMP"));
        // Points the login1 section's sfz_sim key at the record. Until this key exists, the dialog
        // reports that no reader is set, which noCardOrNoReaderIsSaid checks first.
        QVERIFY(platform::ini::writeString(data() + QStringLiteral("login.ini"), QStringLiteral("login1"),
            QStringLiteral("sfz_sim"), QStringLiteral("cards/card.bin")));
    }

    // The run's card dialog, shown as the tenant window shows it.
    Tfrm_sfz *showCardDialog()
    {
        // Held in m_cardDialog so the dialog outlives this call and stays reachable after it has
        // been hidden. SetIdCardDialog then makes OpenIdCardDialog show this instance.
        m_cardDialog = std::make_unique<Tfrm_sfz>();
        SetIdCardDialog(m_cardDialog.get());
        OpenIdCardDialog();
        return m_cardDialog.get();
    }

    // Reset first in cleanup, before the loop that deletes top-level dialogs runs.
    std::unique_ptr<Tfrm_sfz> m_cardDialog;

    // The window with a workbook chosen and read; what the message boxes said is left in messages().
    TfrmClient_dr *importThroughWindow(const QString &file)
    {
        // Returns null if the last shown form is not the import window, and the test's QVERIFY on
        // the result then fails.
        OpenClientImport();
        auto *window = qobject_cast<TfrmClient_dr *>(LastShownForm().data());
        if (!window)
            return nullptr;
        // The queued file answers the file chooser that BitBtn1 opens. The message box texts shown
        // during the read remain in messages() for the caller to compare.
        messages().queueFile(file);
        click(window, "BitBtn1");
        return window;
    }

private Q_SLOTS:
    void init()
    {
        // A new fixture for every test, so database rows, files and recorded messages start empty.
        m_fx = std::make_unique<ClientFixture>();
        // Turned off because each test clicks a window's buttons right after opening it. cleanup
        // turns it back on.
        SetShowFormBlocking(false);
        // The company name that a card save writes into expand7, checked in
        // cardBecomesTenantWithItsPhoto.
        appState().CompanyName = QStringLiteral("金水物业");
    }
    void cleanup()
    {
        m_cardDialog.reset();
        // Takes a copy of the list first, since deleting widgets while iterating the live list is
        // not allowed.
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *w : windows)
            if (qobject_cast<QDialog *>(w))
                delete w;
        SetShowFormBlocking(true);
        m_fx.reset();
    }

    // --- identity-card dialog ---

    void cardBecomesTenantWithItsPhoto()
    {
        // A baseinfo row with flag 115 supplies the entry that the type combo box must list when
        // the dialog opens.
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, code) values (901, 115, '个体')")));
        placeCard(Card {});
        Tfrm_sfz *dialog = showCardDialog();
        QVERIFY(dialog->isVisible());
        QVERIFY(child<QComboBox>(dialog, "ComboBox1")->findText(QStringLiteral("个体")) >= 0);

        // RzBitBtn5 reads the card: it fills the name, birth and place labels and the photo from
        // the record placed above.
        click(dialog, "RzBitBtn5");
        QCOMPARE(child<QLineEdit>(dialog, "lab_esName")->text(), QStringLiteral("张三"));
        QCOMPARE(child<QLabel>(dialog, "lab_esBirth")->text(), QStringLiteral("1990-01-01"));
        QCOMPARE(child<QLabel>(dialog, "Lab_jg")->text(), QStringLiteral("河南"));
        // Image1 gets a pixmap only because placeCard also wrote card.bmp.
        QVERIFY(!child<QLabel>(dialog, "Image1")->pixmap().isNull());

        child<QLineEdit>(dialog, "Edit2")->setText(QStringLiteral("郑州文化商行"));
        child<QLineEdit>(dialog, "Edit1")->setText(QStringLiteral("13800138000"));
        child<QLineEdit>(dialog, "Edit3")->setText(QStringLiteral("6222020200112233"));
        // The edit text is a type not in the list; the save stores it as typed, in the dxze
        // column.
        child<QComboBox>(dialog, "ComboBox1")->setEditText(QStringLiteral("自填类型"));
        // RzBitBtn1 saves. No message box, a hidden dialog and cleared fields together show that
        // the save went through.
        click(dialog, "RzBitBtn1");

        QCOMPARE(messages().entries().size(), 0);
        QVERIFY(!dialog->isVisible());
        QVERIFY(child<QLineEdit>(dialog, "Edit2")->text().isEmpty()); // closing clears the fields
        const AppState &app = appState();
        // SelectedClientId is the new row's id, and the loop below looks the row up by it.
        QVERIFY(!app.SelectedClientId.isEmpty());
        QCOMPARE(app.SelectedClientName, QStringLiteral("张三"));
        QCOMPARE(app.SelectedClientPhone, QStringLiteral("13800138000"));
        QCOMPARE(app.SelectedClientIdNumber, QStringLiteral("410105199001011233"));

        // The photo is copied under image/ and named after the identity number, since this number
        // passes its check.
        const QString photo = data() + QStringLiteral("image/410105199001011233.bmp");
        QVERIFY(QFile::exists(photo));
        // Each column is paired with the expected value at the same index. The tenant name,
        // contact name, number, sex, birth, place and phone come from the dialog fields; code
        // repeats the row's own id; expand15 holds the fixture clock's current date; and istrue is
        // 1.
        const QStringList columns = {"name", "expand3", "expand2", "expand1", "expand9", "expand5", "expand4",
            "expand19", "dxze", "code", "expand7", "expand8", "expand15", "tp", "clientflag", "istrue", "flag"};
        const QStringList expected = {"郑州文化商行", "张三", "410105199001011233", "男", "1990-01-01", "河南",
            "13800138000", "6222020200112233", "自填类型", app.SelectedClientId, "金水物业", "1",
            m_fx->env().clock().today().toString(Qt::ISODate), photo, "6666666666", "1", "2"};
        for (int i = 0; i < columns.size(); ++i)
            QCOMPARE(testsql::scalar(QStringLiteral("select %1 from baseinfo where id = ?").arg(columns.at(i)),
                         {app.SelectedClientId})
                         .toString(),
                expected.at(i));
    }

    void cardWithoutPhotoLeavesThePhotoColumnEmpty()
    {
        // No card.bmp is written, so the read shows no photo and the save must copy none.
        placeCard(Card {}, false);
        Tfrm_sfz *dialog = showCardDialog();
        click(dialog, "RzBitBtn5");
        child<QLineEdit>(dialog, "Edit2")->setText(QStringLiteral("张三"));
        click(dialog, "RzBitBtn1");
        // tp stays null, and no file named after the number is created under image/.
        QCOMPARE(
            testsql::scalar(QStringLiteral("select count(*) from baseinfo where flag=2 and tp is null")).toInt(), 1);
        QVERIFY(!QFile::exists(data() + QStringLiteral("image/410105199001011233.bmp")));
    }

    void noCardOrNoReaderIsSaid()
    {
        // No sfz_sim entry exists yet, so reading reports that no reader is set.
        Tfrm_sfz *dialog = showCardDialog();
        click(dialog, "RzBitBtn5");
        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList {QStringLiteral("没有设置身份证阅读器。")});

        messages().clear();
        // Now a reader is named, but its record file does not exist, which gives the "no card"
        // message.
        QVERIFY(platform::ini::writeString(data() + QStringLiteral("login.ini"), QStringLiteral("login1"),
            QStringLiteral("sfz_sim"), QStringLiteral("cards/none.bin")));
        // The same dialog instance is hidden and opened again through OpenIdCardDialog, since
        // showCardDialog would make a new one.
        dialog->hide();
        OpenIdCardDialog();
        click(dialog, "RzBitBtn5");
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("没有读到身份证，请把身份证放在读卡器上。")});
        // A failed read leaves the name field empty rather than filling it with partial data.
        QVERIFY(child<QLineEdit>(dialog, "lab_esName")->text().isEmpty());
    }

    // A number that fails its check is saved as read, as the tenant window saves it; the photo takes a name of
    // its own, so the number never reaches a path.
    void cardWithABadNumberIsSavedWithASafePhotoName()
    {
        Card card;
        // Would climb two folders up if the number were used in a file path.
        card.idNumber = QStringLiteral("../../x");
        placeCard(card);
        Tfrm_sfz *dialog = showCardDialog();
        click(dialog, "RzBitBtn5");
        child<QLineEdit>(dialog, "Edit2")->setText(QStringLiteral("张三"));
        click(dialog, "RzBitBtn1");
        QCOMPARE(messages().entries().size(), 0);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(tenantCount(), 1);
        const QString id = appState().SelectedClientId;
        QCOMPARE(testsql::scalar(QStringLiteral("select expand2 from baseinfo where id = ?"), {id}).toString(),
            QStringLiteral("../../x"));
        // The photo name is built from "card" and the row id instead of the number, so it stays
        // inside image/.
        const QString photo = data() + QStringLiteral("image/card") + id + QStringLiteral(".bmp");
        QCOMPARE(testsql::scalar(QStringLiteral("select tp from baseinfo where id = ?"), {id}).toString(), photo);
        QVERIFY(QFile::exists(photo));
        // Only one file exists in image/, so nothing was written under a name derived from the
        // number.
        QCOMPARE(QDir(data() + QStringLiteral("image")).entryList(QDir::Files),
            QStringList {QStringLiteral("card") + id + QStringLiteral(".bmp")});
    }

    // Every row either has a length other than 18, contains a character that is not a digit, or
    // has a wrong final check character. SaveCardTenant stores each of them unchanged.
    void numbersThatFailTheirCheckAreSaved_data()
    {
        QTest::addColumn<QString>("idNumber");
        const QString id = QStringLiteral("110101199003078515");
        QTest::newRow("path up") << QStringLiteral("../../x");
        QTest::newRow("number then path") << id + QStringLiteral("/../a");
        QTest::newRow("17 digits") << id.left(17);
        QTest::newRow("X inside") << QStringLiteral("11010119900307X515");
        // Full-width digits look like a valid number, but they are not ASCII digits.
        QTest::newRow("full-width digits") << QStringLiteral("１１０１０１１９９００３０７８５");
        QTest::newRow("wrong check character") << QStringLiteral("110101199003078516");
    }
    void numbersThatFailTheirCheckAreSaved()
    {
        QFETCH(QString, idNumber);
        // A picture placed in the data folder before the save; the test then expects a photo file
        // under image/ afterwards.
        QVERIFY(testPicture(10, 10).save(data() + QStringLiteral("photo.bmp"), "BMP"));
        CardTenantForm form;
        form.contactName = QStringLiteral("张三");
        form.birth = QStringLiteral("1990-03-07");
        form.idNumber = idNumber;
        form.tenantName = QStringLiteral("张三");
        const SavedCardTenant saved = SaveCardTenant(form, data());
        QCOMPARE(testsql::scalar(QStringLiteral("select expand2 from baseinfo where id = ?"), {saved.id}).toString(),
            idNumber);
        // Since the number fails its check, the photo name falls back to card plus the row id, as
        // in the dialog test.
        QCOMPARE(saved.photoPath,
            data() + QStringLiteral("image/card") + QString::number(saved.id) + QStringLiteral(".bmp"));
        QVERIFY(QFile::exists(saved.photoPath));
    }

    // Each row breaks one rule of SaveCardTenant. A blank tenant name has its own message; every
    // other gap, including an impossible date, gives the same "incomplete record" message.
    void savesNothingFromAnIncompleteRecord_data()
    {
        QTest::addColumn<QString>("contact");
        QTest::addColumn<QString>("birth");
        QTest::addColumn<QString>("idNumber");
        QTest::addColumn<QString>("tenant");
        QTest::addColumn<QString>("message");
        const QString id = QStringLiteral("110101199003078515");
        const QString incomplete = QStringLiteral("身份证信息不完整，请重新读卡！");
        QTest::newRow("no card read") << ""
                                      << ""
                                      << ""
                                      << "张三" << incomplete;
        QTest::newRow("no tenant name") << "张三"
                                        << "1990-03-07" << id << "  "
                                        << "客户名称不能为空！";
        // A single space likewise counts as no contact name.
        QTest::newRow("no contact") << " "
                                    << "1990-03-07" << id << "张三" << incomplete;
        QTest::newRow("no birth") << "张三"
                                  << "" << id << "张三" << incomplete;
        // Well formed, but February has no 30th, so the birth date is rejected as incomplete.
        QTest::newRow("30 February") << "张三"
                                     << "1990-02-30" << id << "张三" << incomplete;
        QTest::newRow("no number") << "张三"
                                   << "1990-03-07"
                                   << ""
                                   << "张三" << incomplete;
    }
    void savesNothingFromAnIncompleteRecord()
    {
        QFETCH(QString, contact);
        QFETCH(QString, birth);
        QFETCH(QString, idNumber);
        QFETCH(QString, tenant);
        QFETCH(QString, message);
        QVERIFY(testPicture(10, 10).save(data() + QStringLiteral("photo.bmp"), "BMP"));
        CardTenantForm form;
        form.contactName = contact;
        form.birth = birth;
        form.idNumber = idNumber;
        form.tenantName = tenant;
        // SaveCardTenant reports refusal by throwing CardTenantError. Reaching QFAIL means it
        // returned normally.
        try {
            SaveCardTenant(form, data());
            QFAIL("saved");
        } catch (const CardTenantError &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(tenantCount(), 0);
        // image/ is never created, which shows that validation fails before any photo copy starts.
        QVERIFY(!QDir(data() + QStringLiteral("image")).exists());
    }

    // The last character of an 18-character number must match the check computed from the first
    // 17. X is accepted in either case there, but nowhere else. Fifteen-character numbers must be
    // all digits. Any other length, or a blank or separator inside, is refused, which keeps path
    // characters out of file names.
    void idNumbersFitForFileNames_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("fit");
        QTest::newRow("18 digits") << "110101199003078515" << true;
        QTest::newRow("18 with X") << "11010119491231018X" << true;
        QTest::newRow("18 with x") << "11010119491231018x" << true;
        QTest::newRow("15 digits") << "110101491231002" << true;
        QTest::newRow("15 with X") << "11010149123100X" << false;
        QTest::newRow("wrong check character") << "110101199003078514" << false;
        QTest::newRow("16 digits") << "1101014912310021" << false;
        QTest::newRow("blank inside") << "11010119491231 02X" << false;
        QTest::newRow("separator") << "1101011949123/002" << false;
    }
    void idNumbersFitForFileNames()
    {
        QFETCH(QString, number);
        QFETCH(bool, fit);
        QCOMPARE(IsValidIdNumberForFileName(number), fit);
    }

    // --- photo window ---

    void photoIsWrittenAsJpegUnderItsTimeName_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("name");
        // the second stands before the minute
        QTest::newRow("10:05:30") << QDateTime(QDate(2010, 4, 5), QTime(10, 5, 30)) << "20100405103005.jpg";
        QTest::newRow("10:30:05") << QDateTime(QDate(2010, 4, 5), QTime(10, 30, 5)) << "20100405100530.jpg";
    }
    void photoIsWrittenAsJpegUnderItsTimeName()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, name);
        // Checked first, so the save itself must create image/.
        QVERIFY(!QDir(data() + QStringLiteral("image")).exists());
        const QImage picture = testPicture(320, 240);
        const QString path = SaveTenantPhoto(picture, data(), now);
        QCOMPARE(path, data() + QStringLiteral("image/") + name);

        QImageReader reader(path);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), QSize(320, 240));
        // The expected bytes are the same picture saved as JPG at quality 75 into memory. The file
        // must match them byte for byte, which fixes both the format and the quality setting.
        QBuffer expected;
        expected.open(QIODevice::WriteOnly);
        QVERIFY(picture.save(&expected, "JPG", 75));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), expected.data());

        // the same second again replaces the file
        SaveTenantPhoto(testPicture(100, 80), data(), now);
        // A second save within the same second overwrites the earlier file under the same name.
        QCOMPARE(QImageReader(path).size(), QSize(100, 80));
    }

    void photoWindowHandsBackThePathOnlyOnceWritten()
    {
        // A stale path is set first, so the next check shows that opening the photo window clears
        // it.
        appState().CapturedPhotoPath = QStringLiteral("/old/photo.jpg");
        TakeTenantPhoto();
        auto *window = qobject_cast<TfrmPz *>(LastShownForm().data());
        QVERIFY(window);
        QVERIFY(appState().CapturedPhotoPath.isEmpty());
        // The checks below need the no-camera state; with a real camera the grab would not fail.
        if (window->HasCamera())
            QSKIP("this machine has a camera");

        QCOMPARE(child<QLabel>(window, "NoCamera")->text(), QStringLiteral("没有找到摄像头。"));
        // BitBtn1 tries to grab and fails without a camera. BitBtn3 then refuses to save because
        // nothing was grabbed. Each step shows one message, in that order.
        click(window, "BitBtn1");
        click(window, "BitBtn3");
        QCOMPARE(messages().texts(QStringLiteral("box")),
            (QStringList {QStringLiteral("拍摄照片失败"), QStringLiteral("还没有拍照，请先拍照！")}));
        QVERIFY(window->isVisible());
        QVERIFY(appState().CapturedPhotoPath.isEmpty());

        // image/ cannot be made: the window says so and stays open with nothing handed back
        QFile blocker(data() + QStringLiteral("image"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // ShowGrabbedPicture supplies a picture without a camera, so BitBtn3 reaches the write.
        window->ShowGrabbedPicture(testPicture(320, 240));
        messages().clear();
        click(window, "BitBtn3");
        // Exactly one message for the failed write, while the window stays open with no path set.
        QCOMPARE(messages().entries().size(), 1);
        QVERIFY(window->isVisible());
        QVERIFY(appState().CapturedPhotoPath.isEmpty());

        QVERIFY(QFile::remove(data() + QStringLiteral("image")));
        click(window, "BitBtn3");
        // With the blocker gone, the same picture is written under the name the fixture clock
        // gives for now. Only then is the path handed back through appState().
        const QString expected = data() + QStringLiteral("image/") + TenantPhotoFileName(m_fx->env().clock().now());
        QCOMPARE(appState().CapturedPhotoPath, expected);
        QVERIFY(QFile::exists(expected));
    }

    void leavingAfterAGrabHandsBackNothing()
    {
        TakeTenantPhoto();
        auto *window = qobject_cast<TfrmPz *>(LastShownForm().data());
        QVERIFY(window);
        window->ShowGrabbedPicture(testPicture(320, 240));
        // BitBtn4 leaves the window after a grab; the picture is dropped without writing image/.
        click(window, "BitBtn4");
        QVERIFY(appState().CapturedPhotoPath.isEmpty());
        QVERIFY(!QDir(data() + QStringLiteral("image")).exists());
    }

    // --- import from a workbook ---

    void importStagesSavesOnceAndListsTheRejected()
    {
        const QString file = data() + QStringLiteral("tenants.xlsx");
        // The workbook is built with libxlsxwriter. Rows and columns start at 0, so row 1 is the
        // second sheet row, directly under the headings.
        lxw_workbook *book = workbook_new(QFile::encodeName(file).constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        const char *heading[] = {"客户名称", "联系电话", "身份证号"};
        for (lxw_col_t c = 0; c < 3; ++c)
            worksheet_write_string(sheet, 0, c, heading[c], nullptr);
        // sheet rows 2 to 7: a number phone, a blank row, a blank name, no phone, no identity number
        worksheet_write_string(sheet, 1, 0, "张三", nullptr);
        // Written as a number cell, so the import has to turn it into its digits without any
        // decimal part.
        worksheet_write_number(sheet, 1, 1, 13800138000.0, nullptr);
        worksheet_write_string(sheet, 1, 2, "110101199001011234", nullptr);
        // Sheet row 3 is left unwritten, so it is fully blank and is not counted as read.
        worksheet_write_string(sheet, 3, 0, "  ", nullptr);
        worksheet_write_string(sheet, 3, 1, "13900000000", nullptr);
        worksheet_write_string(sheet, 4, 0, "李四", nullptr);
        worksheet_write_string(sheet, 4, 1, " ", nullptr);
        worksheet_write_string(sheet, 4, 2, "110101199003078515", nullptr);
        worksheet_write_string(sheet, 6, 0, "王五", nullptr);
        worksheet_write_string(sheet, 6, 1, "13700000000", nullptr);
        // Rows 999 and 1000 are sheet rows 1000 and 1001. Only the first is within the 1000-row
        // reading limit, so the second is dropped and the extra note appears in the message.
        worksheet_write_string(sheet, 999, 0, "第1000行", nullptr);
        worksheet_write_string(sheet, 999, 1, "13600000000", nullptr);
        worksheet_write_string(sheet, 1000, 0, "第1001行", nullptr);
        worksheet_write_string(sheet, 1000, 1, "13500000000", nullptr);
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);

        OpenClientImport();
        auto *window = qobject_cast<TfrmClient_dr *>(LastShownForm().data());
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("客户资料批量导入"));
        messages().queueFile(file);
        click(window, "BitBtn1");
        // Read 5: sheet rows 2, 4, 5, 7 and 1000, since the fully blank rows are not counted. One
        // was skipped for a blank first column, row 4's spaces, which leaves 4 imported.
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("数据导入完毕！\n读取 5 行，导入 4 行，跳过 1 行（第一列为空）。\n"
                                        "只读取到第 1000 行，其后的数据没有导入。")});
        const QList<StagedTenant> &staged = window->StagedRows();
        QCOMPARE(staged.size(), 4);
        QCOMPARE(staged.at(0).phone, QStringLiteral("13800138000")); // a number cell, as its digits
        QCOMPARE(staged.at(1).name, QStringLiteral("李四"));
        QCOMPARE(staged.at(2).name, QStringLiteral("王五"));
        QCOMPARE(staged.at(3).name, QStringLiteral("第1000行"));
        auto *grid = child<platform::DataGrid>(window, "cxGrid");
        QCOMPARE(grid->dataset()->RecordCount(), 4);
        QCOMPARE(grid->footerText(QStringLiteral("glc")), QStringLiteral("客户数：4"));
        // Staging writes nothing to plcb; rows exist only in the window and its grid until BitBtn2
        // saves them.
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from plcb")).toInt(), 0);

        messages().clear();
        click(window, "BitBtn2");
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("处理完毕！\n保存 3 条，未保存 1 条。")});
        QCOMPARE(
            child<QPlainTextEdit>(window, "Memo1")->toPlainText(), QStringLiteral("第2条数据，联系电话不能为空！"));
        QCOMPARE(tenantCount(), 3);
        const QString today = m_fx->env().clock().today().toString(Qt::ISODate);
        QCOMPARE(testsql::scalar(QStringLiteral("select expand4 || '|' || expand2 || '|' || expand15 || '|' || istrue "
                                                "from baseinfo where flag=2 and name = ?"),
                     {QStringLiteral("张三")})
                     .toString(),
            QStringLiteral("13800138000|110101199001011234|%1|1").arg(today));
        // A row with no identity number is saved with expand2 empty or null, and coalesce covers
        // both cases.
        QCOMPARE(testsql::scalar(QStringLiteral("select coalesce(expand2, '') from baseinfo where name = ?"),
                     {QStringLiteral("王五")})
                     .toString(),
            QString());

        // a second save adds nothing
        messages().clear();
        // The staged rows stay after a save, but saving again adds no tenants; it still shows one
        // summary box.
        click(window, "BitBtn2");
        QCOMPARE(tenantCount(), 3);
        QCOMPARE(messages().texts(QStringLiteral("box")).size(), 1);
    }

    void cancelledOrUnreadableFileChangesNothing()
    {
        OpenClientImport();
        auto *window = qobject_cast<TfrmClient_dr *>(LastShownForm().data());
        QVERIFY(window);
        // With no file queued, the chooser returns nothing, and reading does not start.
        click(window, "BitBtn1"); // the chooser is cancelled
        // Saving with nothing staged shows no message at all.
        click(window, "BitBtn2"); // nothing imported: nothing to check
        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList());
        QVERIFY(window->StagedRows().isEmpty());

        const QString notAWorkbook = data() + QStringLiteral("notes.xlsx");
        QFile file(notAWorkbook);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a workbook");
        file.close();
        // A file with the workbook extension but no workbook content gives one box beginning with
        // the "choose an Excel table" text.
        messages().queueFile(notAWorkbook);
        click(window, "BitBtn1");
        const QStringList shown = messages().texts(QStringLiteral("box"));
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().startsWith(QStringLiteral("请选择EXCEL数据表格！")));
        click(window, "BitBtn2");
        QCOMPARE(tenantCount(), 0);
    }

    // xlwt saved the second row's phone formula with an empty text as its result: the row is staged with no
    // phone, and the save refuses it as such.
    void legacyWorkbookIsRead()
    {
        // WORKBOOK_TEST_DATA is a folder of workbooks saved by other programs, which the import
        // must read as they are.
        TfrmClient_dr *window = importThroughWindow(QStringLiteral(WORKBOOK_TEST_DATA "/tenants.xls"));
        QVERIFY(window);
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("数据导入完毕！\n读取 2 行，导入 2 行，跳过 0 行（第一列为空）。")});
        QCOMPARE(window->StagedRows().size(), 2);
        QCOMPARE(window->StagedRows().at(0).name, QStringLiteral("张三"));
        QCOMPARE(window->StagedRows().at(0).phone, QStringLiteral("13800138000"));
        QCOMPARE(window->StagedRows().at(0).idNumber, QStringLiteral("110101199001011234"));
        // The empty formula result comes through as an empty phone, and the save then refuses this
        // row as entry 2.
        QCOMPARE(window->StagedRows().at(1).phone, QString());
        click(window, "BitBtn2");
        QCOMPARE(window->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText(),
            QStringLiteral("第2条数据，联系电话不能为空！"));
        QCOMPARE(tenantCount(), 1);
    }

    void aFormulaSavedWithoutItsResultIsRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << QStringLiteral(WORKBOOK_TEST_DATA "/formula_tenants.xlsx");
        QTest::newRow("ods") << QStringLiteral(WORKBOOK_TEST_DATA "/formula_tenants.ods");
    }

    // A program that calculates nothing saved the phone formula of row 3 without its result: that row is refused,
    // naming its cell, not saved with an empty phone; row 4's formula reads the result it was saved with.
    void aFormulaSavedWithoutItsResultIsRefused()
    {
        QFETCH(QString, file);
        // Shared by the xlsx and ods rows: both files hold a formula without its cached result in
        // row 3.
        TfrmClient_dr *window = importThroughWindow(file);
        QVERIFY(window);
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("数据导入完毕！\n读取 3 行，导入 2 行，跳过 0 行（第一列为空）。\n"
                                        "有 1 行没有导入，见处理结果。")});
        // The refusal names the sheet row and column, and it is listed under the processing
        // results instead of being staged.
        QCOMPARE(window->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText(),
            QStringLiteral("第3行第2列（联系电话）是公式，工作簿中没有它的计算结果，该行没有导入；"
                           "请把公式改为数值后重新导入。"));
        QCOMPARE(window->StagedRows().size(), 2);
        QCOMPARE(window->StagedRows().at(1).name, QStringLiteral("王五"));
        // The formula in the next row carries a saved result, which is read as the phone.
        QCOMPARE(window->StagedRows().at(1).phone, QStringLiteral("13800138002"));
        click(window, "BitBtn2");
        QCOMPARE(tenantCount(), 2);
        QCOMPARE(
            testsql::scalar(QStringLiteral("select count(*) from baseinfo where name = ?"), {QStringLiteral("李四")})
                .toInt(),
            0);
        QCOMPARE(testsql::scalar(QStringLiteral("select expand4 from baseinfo where flag = 2 and name = ?"),
                     {QStringLiteral("王五")})
                     .toString(),
            QStringLiteral("13800138002"));
    }

    // A reading that takes long shows a busy dialog; the window stays alive, and "取消" imports nothing.
    void aSlowReadingCanBeCancelled()
    {
        // A helper program that reads .xls files slowly, installed for this test only. The scope
        // guard clears it again even when a check fails early.
        const QString program = writeSlowXlsReader(data());
        QVERIFY(!program.isEmpty());
        platform::workbook_formats::setXlsHelperProgram(program);
        const auto restore = qScopeGuard([] { platform::workbook_formats::setXlsHelperProgram(QString()); });

        // Answers the busy dialog by pressing cancel once it has counted enough ticks of the event
        // loop during the read.
        WorkbookWaitCanceller operatorAtDesk;
        TfrmClient_dr *window = importThroughWindow(QStringLiteral(WORKBOOK_TEST_DATA "/tenants.xls"));
        QVERIFY(window);
        QVERIFY(operatorAtDesk.cancelled());
        QCOMPARE(operatorAtDesk.label(), QStringLiteral("正在读取工作簿…"));
        // At least three ticks show the event loop kept running while the helper was reading.
        QVERIFY(operatorAtDesk.ticks() >= 3); // the window went on while the helper worked
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("已取消读取工作簿，没有导入任何数据。")});
        // Cancelling stages nothing, so the following save adds no tenants.
        QVERIFY(window->StagedRows().isEmpty());
        click(window, "BitBtn2");
        QCOMPARE(tenantCount(), 0);
    }

    void importsWhatEveryWriterSaves_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("saved");
        QTest::addColumn<QString>("refused");
        // These four files stage both of their rows. Each row's file path is built from the folder
        // and the name.
        for (const char *name : {"tenants_openpyxl.xlsx", "hand_made.xlsx", "array_formulas.xlsx", "tenants.ods"})
            QTest::newRow(name) << QStringLiteral(WORKBOOK_TEST_DATA "/") + QString::fromLatin1(name) << 2 << QString();
        // XlsxWriter saves a made-up result and asks to be calculated on opening: the phone formula has none
        QTest::newRow("tenants_xlsxwriter.xlsx")
            << QStringLiteral(WORKBOOK_TEST_DATA "/tenants_xlsxwriter.xlsx") << 1
            << QStringLiteral("第5行第2列（联系电话）是公式，工作簿中没有它的计算结果，该行没有导入；"
                              "请把公式改为数值后重新导入。");
    }

    void importsWhatEveryWriterSaves()
    {
        QFETCH(QString, file);
        QFETCH(int, saved);
        QFETCH(QString, refused);
        TfrmClient_dr *window = importThroughWindow(file);
        QVERIFY(window);
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("数据导入完毕！\n读取 2 行，导入 %1 行，跳过 0 行（第一列为空）。").arg(saved)
                + (refused.isEmpty() ? QString() : QStringLiteral("\n有 1 行没有导入，见处理结果。"))});
        QCOMPARE(window->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"))->toPlainText(), refused);
        QCOMPARE(window->StagedRows().size(), saved);
        QCOMPARE(window->StagedRows().at(0).name, QStringLiteral("张三"));
        QCOMPARE(window->StagedRows().at(0).phone, QStringLiteral("13800138000"));
        click(window, "BitBtn2");
        QCOMPARE(tenantCount(), saved);
        QCOMPARE(testsql::scalar(QStringLiteral("select expand4 from baseinfo where flag = 2 and name = ?"),
                     {QStringLiteral("张三")})
                     .toString(),
            QStringLiteral("13800138000"));
    }

    void saysWhenNothingWasRead_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("message");
        // The first two rows give the same "no data" message naming the file and the rows 2 to
        // 1000 that were checked. A damaged file gives the "choose an Excel table" text instead.
        QTest::newRow("heading only") << QStringLiteral("heading.xlsx")
                                      << QStringLiteral("工作簿中没有可导入的数据：heading.xlsx\n"
                                                        "（第一张工作表第 2 到 1000 行的第一列都是空的）");
        QTest::newRow("names missing") << QStringLiteral("phones.xlsx")
                                       << QStringLiteral("工作簿中没有可导入的数据：phones.xlsx\n"
                                                         "（第一张工作表第 2 到 1000 行的第一列都是空的）");
        QTest::newRow("damaged") << QStringLiteral("damaged.xlsx")
                                 << QStringLiteral("请选择EXCEL数据表格！\n工作簿文件已损坏或无法读取：damaged.xlsx");
    }

    void saysWhenNothingWasRead()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, message);
        const QString file = data() + fileName;
        lxw_workbook *book = workbook_new(QFile::encodeName(file).constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        worksheet_write_string(sheet, 0, 0, "客户名称", nullptr);
        // A phone with no name, so the first column is empty on every row and nothing counts as
        // read.
        if (fileName.startsWith(QStringLiteral("phones")))
            worksheet_write_string(sheet, 1, 1, "13800138000", nullptr);
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);
        // Cutting the finished workbook to half its size damages it so it can no longer be opened.
        if (fileName.startsWith(QStringLiteral("damaged"))) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const QByteArray bytes = f.readAll();
            QVERIFY(f.resize(bytes.size() / 2));
        }

        TfrmClient_dr *window = importThroughWindow(file);
        QVERIFY(window);
        QCOMPARE(messages().texts(QStringLiteral("box")), QStringList {message});
        QVERIFY(window->StagedRows().isEmpty());
        click(window, "BitBtn2");
        QCOMPARE(tenantCount(), 0);
    }

    // A second import of the same file, and an identity number already on file in another case, add nobody.
    void identityNumbersOnFileAreNotSavedAgain()
    {
        // An existing tenant whose number ends in a lowercase x. The sheet's second row has the
        // same number with a leading space and an uppercase X.
        QVERIFY(testsql::exec(QStringLiteral("insert into baseinfo (id, flag, name, expand2) "
                                             "values (900, 2, '王五', '11010119900307851x')")));
        const QString file = data() + QStringLiteral("again.xlsx");
        lxw_workbook *book = workbook_new(QFile::encodeName(file).constData());
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        worksheet_write_string(sheet, 0, 0, "客户名称", nullptr);
        const char *rows[][3]
            = {{"张三", "13800138000", "110101199001011234"}, {"王五", "13700000000", " 11010119900307851X"},
                {"张三", "13800138000", "110101199001011234"}, {"赵六", "13600000000", ""}};
        for (lxw_row_t r = 0; r < 4; ++r)
            for (lxw_col_t c = 0; c < 3; ++c)
                worksheet_write_string(sheet, r + 1, c, rows[r][c], nullptr);
        QCOMPARE(workbook_close(book), LXW_NO_ERROR);

        TfrmClient_dr *first = importThroughWindow(file);
        QVERIFY(first);
        messages().clear();
        click(first, "BitBtn2");
        // The duplicate check trims and ignores case, which catches the space-and-X variant. It
        // also sees rows saved earlier in the same run. The message shows each number trimmed, and
        // the rows are numbered 2 and 3 in staged order.
        QCOMPARE(child<QPlainTextEdit>(first, "Memo1")->toPlainText().split(QLatin1Char('\n')),
            (QStringList {QStringLiteral("第2条数据，身份证号11010119900307851X已有客户资料，没有重复保存！"),
                QStringLiteral("第3条数据，身份证号110101199001011234已有客户资料，没有重复保存！")}));
        QCOMPARE(messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("处理完毕！\n保存 2 条，未保存 2 条。")});
        // The existing row plus the two new ones, the first and the fourth.
        QCOMPARE(tenantCount(), 3);

        TfrmClient_dr *second = importThroughWindow(file);
        QVERIFY(second);
        click(second, "BitBtn2");
        // A second import finds the first two numbers on file, so only the row without a number is
        // saved again, which gives 4.
        QCOMPARE(tenantCount(), 4); // only the row without an identity number again
        QCOMPARE(testsql::scalar(QStringLiteral("select count(*) from baseinfo where flag = 2 and name = ?"),
                     {QStringLiteral("张三")})
                     .toInt(),
            1);
    }
};

// QTEST_MAIN needs a QApplication, since the tests create widgets; the moc include supplies the
// slots that the test runner calls.
QTEST_MAIN(TenantIntakeTest)
#include "test_tenant_intake.moc"
