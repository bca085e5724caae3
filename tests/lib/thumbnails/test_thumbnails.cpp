/*
 * Tests TclassForm_ImageMiniature: the static ThumbnailSize, which fits a picture into a 90 x 90
 * box keeping its aspect ratio, and FramedThumbnail, which centres the result on a 90 x 90 square.
 * It also tests the worker thread, which reads FileList and fills Thumbnails, Items and the
 * attached ListView. Test pictures are solid red images saved to a temporary folder, and
 * coveredRange measures where the red lands on a thumbnail. runOn starts the thread, waits for it,
 * and then delivers the events it posted, so results are checked only after the main-thread side
 * has applied them.
 */
#include "lib/AllClass.h"
#include "lib/csForm_ImageMiniature.h"

#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

using QPairIntInt = QPair<int, int>;

namespace {

// Pure red lets coveredRange tell picture pixels from the frame with simple thresholds.
const QColor Red(255, 0, 0);

// Returns an empty path if saving fails, and the worker then meets an unreadable file name.
QString writeImage(const QTemporaryDir &dir, const QString &name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Red);
    const QString path = dir.filePath(name);
    if (!image.save(path))
        return {};
    return path;
}

// Rows (or columns) of a 90 x 90 thumbnail that the picture covers: [first, last].
QPair<int, int> coveredRange(const QImage &framed, bool rows)
{
    // Scans the middle column x = 45 for rows, or the middle row y = 45 for columns, using height
    // for both because thumbnails are square. For example, 1000 x 500 scales to 90 x 45, centred
    // at offset (90 - 45) / 2 = 22, which gives the range [22, 66].
    int first = -1;
    int last = -1;
    for (int i = 0; i < framed.height(); ++i) {
        const QColor c = rows ? framed.pixelColor(45, i) : framed.pixelColor(i, 45);
        // The loose thresholds still accept edge pixels that scaling has blended slightly with the
        // frame.
        if (c.red() > 200 && c.green() < 60) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    return {first, last};
}

} // namespace

class ThumbnailsTest : public QObject
{
    Q_OBJECT

private:
    // Runs the work on the files and delivers what it handed to the main thread.
    static void runOn(TclassForm_ImageMiniature &worker, const QStringList &files)
    {
        // The thread reads FileList, so it must be set before start.
        worker.FileList = files;
        worker.start();
        // Fails the test if the thread is still running after 30 s.
        QVERIFY(worker.wait(30000));
        // The test has no running event loop, so the events the worker posted to the main thread
        // are delivered here by hand.
        QCoreApplication::sendPostedEvents();
    }

private Q_SLOTS:
    void thumbnailSize_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("thumb");
        // 1000 x 500 scaled by 90 / 1000 gives 90 x 45.
        QTest::newRow("wide") << QSize(1000, 500) << QSize(90, 45);
        QTest::newRow("tall") << QSize(400, 800) << QSize(45, 90);
        QTest::newRow("square") << QSize(300, 300) << QSize(90, 90);
        // 43.5 and 44.5 both land on 44, so the height is not rounded half up.
        QTest::newRow("43.5 rounds to 44") << QSize(180, 87) << QSize(90, 44);
        QTest::newRow("44.5 rounds to 44") << QSize(180, 89) << QSize(90, 44);
        QTest::newRow("tall 44.5 rounds to 44") << QSize(89, 180) << QSize(44, 90);
        // 1000 x 1 would scale to 0.09 of a row, but the result keeps at least one row.
        QTest::newRow("a thin line keeps one row") << QSize(1000, 1) << QSize(90, 1);
        // Small pictures are enlarged as well: 30 x 20 times 3 gives 90 x 60.
        QTest::newRow("small picture grows") << QSize(30, 20) << QSize(90, 60);
    }
    void thumbnailSize()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, thumb);
        QCOMPARE(TclassForm_ImageMiniature::ThumbnailSize(90, 90, source), thumb);
    }

    void thumbnailIsCentredOnItsSquare_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QPairIntInt>("rows");
        QTest::addColumn<QPairIntInt>("columns");
        // The wide picture covers rows 22 to 66 and every column; the tall picture is the same
        // with rows and columns swapped.
        QTest::newRow("1000x500 at (0,22)") << QSize(1000, 500) << qMakePair(22, 66) << qMakePair(0, 89);
        QTest::newRow("400x800 at (22,0)") << QSize(400, 800) << qMakePair(0, 89) << qMakePair(22, 66);
    }
    void thumbnailIsCentredOnItsSquare()
    {
        QFETCH(QSize, source);
        QFETCH(QPairIntInt, rows);
        QFETCH(QPairIntInt, columns);
        QImage image(source, QImage::Format_RGB32);
        image.fill(Red);
        const QImage framed = TclassForm_ImageMiniature::FramedThumbnail(image);
        QCOMPARE(framed.size(), QSize(90, 90));
        QCOMPARE(coveredRange(framed, true), rows);
        QCOMPARE(coveredRange(framed, false), columns);
    }

    void workMakesOneThumbnailPerFileInOrder()
    {
        QTemporaryDir dir;
        // Names are out of alphabetical order so that sorting changes the order, and three file
        // formats are read.
        const QStringList files {writeImage(dir, QStringLiteral("b.png"), QSize(1000, 500)),
            writeImage(dir, QStringLiteral("a.jpg"), QSize(400, 800)),
            writeImage(dir, QStringLiteral("c.bmp"), QSize(90, 90))};
        QListWidget view;
        TclassForm_ImageMiniature worker(true);
        worker.ListView = &view;
        runOn(worker, files);

        // Thumbnails follow FileList order, so index 0 is the wide picture and index 1 the tall
        // one.
        QCOMPARE(worker.Thumbnails.size(), 3);
        QCOMPARE(coveredRange(worker.Thumbnails[0], true), qMakePair(22, 66));
        QCOMPARE(coveredRange(worker.Thumbnails[1], false), qMakePair(22, 66));
        QCOMPARE(worker.Items.size(), 3);
        QCOMPARE(worker.Items[1].ItemName, files[1]);
        QCOMPARE(worker.Items[1].ThumbIndex, 1);
        QCOMPARE(worker.Items[1].Position, 1);
        QCOMPARE(view.viewMode(), QListView::IconMode);
        QCOMPARE(view.count(), 3);
        QCOMPARE(view.item(2)->text(), files[2]);

        // Sorting on column 0 orders the items by their text; all paths share one folder, so a.jpg
        // comes first.
        worker.ColumnClicked(0);
        QCOMPARE(worker.SortColumn, 0);
        QCOMPARE(view.item(0)->text(), files[1]); // a.jpg first
    }

    void emptyFileListGivesNoThumbnails()
    {
        QListWidget view;
        // An item already in the view is removed even when there are no files to show.
        view.addItem(QStringLiteral("old"));
        TclassForm_ImageMiniature worker(true);
        worker.ListView = &view;
        runOn(worker, {});
        QVERIFY(worker.Thumbnails.isEmpty());
        QVERIFY(worker.Items.isEmpty());
        QCOMPARE(view.count(), 0);
    }

    void aFileThatIsNoImageEndsTheWorkKeepingEarlierThumbnails()
    {
        QTemporaryDir dir;
        QFile text(dir.filePath(QStringLiteral("notes.jpg")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        // A readable picture, a text file named .jpg, another picture, and a file that does not
        // exist.
        const QStringList files {writeImage(dir, QStringLiteral("first.png"), QSize(200, 100)), text.fileName(),
            writeImage(dir, QStringLiteral("third.png"), QSize(200, 100)), dir.filePath(QStringLiteral("missing.png"))};
        QListWidget view;
        TclassForm_ImageMiniature worker(true);
        worker.ListView = &view;
        runOn(worker, files);
        // Work stops at the unreadable file, so only the first thumbnail is built, yet the view
        // still lists all four file names.
        QCOMPARE(worker.Thumbnails.size(), 1);
        QCOMPARE(view.count(), 4);
    }

    void withoutListViewTheWorkEndsAtOnce()
    {
        QTemporaryDir dir;
        TclassForm_ImageMiniature worker(true);
        // With no ListView attached, the worker builds nothing at all.
        runOn(worker, {writeImage(dir, QStringLiteral("a.png"), QSize(10, 10))});
        QVERIFY(worker.Thumbnails.isEmpty());
        QVERIFY(worker.Items.isEmpty());
    }

    void rootsInstanceEndsAtOnce()
    {
        // The root's worker must finish by itself within 5 s without building any thumbnail.
        TclassForm_ImageMiniature &worker = GetAllClass().Form().ImageMiniature();
        QTRY_VERIFY_WITH_TIMEOUT(worker.isFinished(), 5000);
        QVERIFY(worker.Thumbnails.isEmpty());
    }

    void paintsInBothViewModes()
    {
        QTemporaryDir dir;
        QListWidget view;
        view.resize(400, 300);
        TclassForm_ImageMiniature worker(true);
        worker.ListView = &view;
        runOn(worker, {writeImage(dir, QStringLiteral("a.png"), QSize(100, 50))});
        // A selected item is painted as well, and grabbing the view must give an image in both
        // icon and list mode.
        view.item(0)->setSelected(true);
        QVERIFY(!view.grab().isNull());
        view.setViewMode(QListView::ListMode);
        QVERIFY(!view.grab().isNull());
    }
};

QTEST_MAIN(ThumbnailsTest)
#include "test_thumbnails.moc"
