/*
 * Qt Test cases for the report designer. Each test starts from a fresh TestEnvironment and a
 * folder whose path holds blanks and non-ASCII characters. In that folder the engine writes a bill
 * template built from billJson. Tests first drive DesignDocument directly (edits, undo stack,
 * selection, saving), then check layout and grip geometry and PageView mouse and key handling.
 * They go on to sample-data preview, command-line parsing, TFrmMain start-up and the
 * DesignerDialog panels and prompts, and end with the built program in a child process. Answers
 * and chosen files are queued on m_env->messages() before the step that asks, and the texts shown
 * are read back from it afterwards.
 */
#include "TestEnvironment.h"

#include "platform/base/Error.h"
#include "platform/report/Prepared.h"
#include "report_designer/CommandLine.h"
#include "report_designer/DesignDocument.h"
#include "report_designer/DesignLayout.h"
#include "report_designer/DesignerDialog.h"
#include "report_designer/PageView.h"
#include "report_designer/PreviewDialog.h"
#include "report_designer/SampleData.h"
#include "report_designer/uFrmMain.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>

using namespace qorvith;
using platform::AppError;
using platform::report::BandType;
using platform::report::ObjectType;

namespace {

QString pngBase64()
{
    // An 8 by 4 image is enough to give the picture object real PNG data.
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encodes the image as PNG into the byte array through the in-memory buffer.
    image.save(&buffer, "PNG");
    // Base64 output is plain ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(png.toBase64());
}

// A bill with every kind of object, its bands listed out of print order.
QByteArray billJson()
{
    // The %1 placeholder in the picture's data is replaced by the base64 PNG. toUtf8 keeps the
    // Chinese memo texts intact. The bands run summary, title, master, so the tests can check that
    // the designer shows them in print order instead.
    return QStringLiteral(R"({"kelvoraReport": 1, "twoPass": true,
      "page": {"size": "A5", "orientation": "landscape", "margins": {"left": 12, "top": 8, "right": 10, "bottom": 10}},
      "bands": [
        {"type": "summary", "height": 12, "objects": [
          {"type": "memo", "name": "Total", "x": 0, "y": 2, "width": 150, "height": 7,
           "text": "合计 [SUM(ysje):#,##0.00] 共 [COUNT()] 笔", "align": "right"}]},
        {"type": "reportTitle", "height": 20, "objects": [
          {"type": "memo", "name": "Title", "x": 0, "y": 0, "width": 160, "height": 10,
           "text": "收费通知单 [frDBDataSet2.company]", "font": {"size": 16, "bold": true, "color": "#202080"},
           "align": "center", "frame": {"sides": "lb", "width": 0.3, "color": "#ff0000"}, "fill": "#eeeeee"},
          {"type": "picture", "name": "Logo", "x": 170, "y": 0, "width": 20, "height": 10, "data": "%1",
           "keepAspect": false},
          {"type": "rectangle", "name": "Box", "x": 0, "y": 12, "width": 50, "height": 6, "lineWidth": 0.5,
           "style": "dash", "fill": "#00ff00"}]},
        {"type": "masterData", "dataset": "frDBDataSet1", "height": 7, "objects": [
          {"type": "memo", "name": "Room", "x": 0, "y": 0, "width": 40, "height": 7, "text": "[fw_code]",
           "frame": {"sides": "all"}},
          {"type": "memo", "name": "Amount", "x": 40, "y": 0, "width": 40, "height": 7, "text": "[ysje]",
           "format": "#,##0.00", "align": "right", "valign": "center", "stretch": true},
          {"type": "line", "name": "Under", "x": 0, "y": 7, "width": 80, "height": 0, "lineWidth": 0.3}]}
      ]})")
        .arg(pngBase64())
        .toUtf8();
}

QJsonObject readJson(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty object, so a comparison against it fails instead of
    // aborting the test.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Malformed or non-object JSON also yields an empty object.
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject jsonOf(const Template &report)
{
    // Goes through toJson so that templates are compared as JSON values, the same form saving
    // writes.
    return QJsonDocument::fromJson(report.toJson()).object();
}

// Applies `change` to the object of that name in a template's JSON.
QJsonObject withObject(QJsonObject root, const QString &name, const std::function<void(QJsonObject &)> &change)
{
    // QJsonArray and QJsonObject hand out copies, so each changed object, its band's object list
    // and the band list must be written back in turn. Unlike DesignDocument, names here must match
    // exactly, and every object with that name is changed.
    QJsonArray bands = root.value(QStringLiteral("bands")).toArray();
    for (int b = 0; b < bands.size(); ++b) {
        QJsonObject band = bands.at(b).toObject();
        QJsonArray objects = band.value(QStringLiteral("objects")).toArray();
        for (int i = 0; i < objects.size(); ++i) {
            QJsonObject o = objects.at(i).toObject();
            if (o.value(QStringLiteral("name")).toString() == name) {
                change(o);
                objects[i] = o;
            }
        }
        // Every band is rewritten even when nothing in it matched, which leaves its content
        // unchanged.
        band.insert(QStringLiteral("objects"), objects);
        bands[b] = band;
    }
    root.insert(QStringLiteral("bands"), bands);
    return root;
}

int bandIndex(const DesignDocument &document, BandType type)
{
    // Bands are found by type because the file's order differs from print order.
    const auto &bands = document.report().bands;
    for (int i = 0; i < bands.size(); ++i) {
        if (bands.at(i).type == type)
            return i;
    }
    // -1 tells the caller that the template has no band of that type.
    return -1;
}

// A template whose summary holds one memo with the text.
QByteArray summaryMemo(const QByteArray &text)
{
    // The text is pasted into the JSON unescaped, so it must not contain quotes or backslashes.
    return "{\"kelvoraReport\": 1, \"bands\": [{\"type\": \"summary\", \"height\": 10, \"objects\": ["
           "{\"type\": \"memo\", \"name\": \"M\", \"width\": 50, \"height\": 10, \"text\": \""
        + text + "\"}]}]}";
}

} // namespace

// Qt Test runs every private slot as a test, with init before and cleanup after each one.
class TestReportDesigner : public QObject
{
    Q_OBJECT

private:
    // Recreated for every test in init and destroyed in cleanup, so message queues and files never
    // carry over between tests.
    std::unique_ptr<TestEnvironment> m_env;
    QString m_folder; // holds blanks
    QString m_bill;

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        // The folder name mixes Chinese characters and blanks, which exercises path handling
        // throughout.
        m_folder = m_env->dataFolder() + QStringLiteral("report/模板 副本 a b");
        QVERIFY(QDir().mkpath(m_folder));
        // The file name also holds a blank. It is rewritten by init, so tests may overwrite it
        // freely.
        m_bill = m_folder + QStringLiteral("/bill 1.frf");
        // written by the engine, so the file is in the form saving produces
        Template::fromJson(billJson(), m_bill).save(m_bill);
    }

    // Resetting the environment ends the test's data folder and messages before the next init.
    void cleanup() { m_env.reset(); }

    void editsRoundTripThroughTheFile()
    {
        DesignDocument document;
        document.load(m_bill);
        // A freshly loaded document counts as unmodified.
        QVERIFY(!document.isModified());
        const int master = bandIndex(document, BandType::MasterData);
        const int title = bandIndex(document, BandType::ReportTitle);

        // The rect becomes 42.5, 0.5, 45 by 7. The resize on the next line then adds 0.5 by 1,
        // giving 45.5 by 8, which is what the expected JSON checks.
        document.setObjectRect(QStringLiteral("Amount"), QRectF(42.5, 0.5, 45, 7)); // a drag with the mouse
        // The lower-case name still finds "Amount", since the document looks names up without
        // regard to case.
        document.resizeObject(QStringLiteral("amount"), QSizeF(0.5, 1)); // Shift+arrows; names without case
        document.setObjectText(QStringLiteral("Room"), QStringLiteral("房号 [fw_code]"));
        // The trailing band index moves Box out of the report title into the master band at 5, 1.
        document.setObjectRect(QStringLiteral("Box"), QRectF(5, 1, 50, 6), master); // dropped in another band
        QVERIFY(document.isModified());

        const QString saved = m_folder + QStringLiteral("/bill 2.frf");
        // Saving to a new path clears the modified flag and makes that path the document's file
        // name.
        document.save(saved);
        QVERIFY(!document.isModified());
        QCOMPARE(document.fileName(), saved);

        // The expected file is built by applying the same edits to the original JSON, so every
        // untouched field must come back unchanged.
        QJsonObject expected = readJson(m_bill);
        expected = withObject(expected, QStringLiteral("Amount"), [](QJsonObject &o) {
            o.insert(QStringLiteral("x"), 42.5);
            o.insert(QStringLiteral("y"), 0.5);
            o.insert(QStringLiteral("width"), 45.5);
            o.insert(QStringLiteral("height"), 8);
        });
        expected = withObject(expected, QStringLiteral("Room"),
            [](QJsonObject &o) { o.insert(QStringLiteral("text"), QStringLiteral("房号 [fw_code]")); });
        // the rectangle leaves the title for the end of the master band's objects
        QJsonArray bands = expected.value(QStringLiteral("bands")).toArray();
        QJsonObject titleBand = bands.at(title).toObject();
        QJsonArray titleObjects = titleBand.value(QStringLiteral("objects")).toArray();
        // Index 2 is Box, the third object of the title band after Title and Logo.
        QJsonObject box = titleObjects.takeAt(2).toObject();
        // Only x and y change. The width and height passed at the move were the same as before.
        box.insert(QStringLiteral("x"), 5);
        box.insert(QStringLiteral("y"), 1);
        titleBand.insert(QStringLiteral("objects"), titleObjects);
        bands[title] = titleBand;
        QJsonObject masterBand = bands.at(master).toObject();
        QJsonArray masterObjects = masterBand.value(QStringLiteral("objects")).toArray();
        // A moved object goes to the end of its new band's object list.
        masterObjects.append(box);
        masterBand.insert(QStringLiteral("objects"), masterObjects);
        bands[master] = masterBand;
        expected.insert(QStringLiteral("bands"), bands);

        QCOMPARE(readJson(saved), expected);
        // and the engine reads it back to the same template
        QCOMPARE(jsonOf(Template::load(saved)), expected);
    }

    void saveWithoutEditsKeepsTheFile()
    {
        DesignDocument document;
        document.load(m_bill);
        const QString copy = m_folder + QStringLiteral("/copy.frf");
        document.save(copy);
        // An unchanged load and save gives the same JSON, so saving adds and drops no fields.
        QCOMPARE(readJson(copy), readJson(m_bill));
    }

    void undoAndRedoRestoreEachEdit()
    {
        // Pairs a label, used in the failure messages, with one edit to apply to a freshly loaded
        // bill.
        struct Case
        {
            const char *name;
            std::function<void(DesignDocument &)> edit;
        };
        const QList<Case> cases = {
            {"move", [](DesignDocument &d) { d.moveObject(QStringLiteral("Room"), QPointF(0.5, 0)); }},
            {"resize", [](DesignDocument &d) { d.resizeObject(QStringLiteral("Room"), QSizeF(0, -0.5)); }},
            {"text", [](DesignDocument &d) { d.setObjectText(QStringLiteral("Title"), QStringLiteral("新标题")); }},
            {"font and frame",
                [](DesignDocument &d) {
                    ReportObject o = *d.object(QStringLiteral("Room"));
                    o.font.bold = true;
                    o.font.size = 12;
                    o.align = platform::report::HAlign::Center;
                    o.frame.top = false;
                    o.format = QStringLiteral("0.00");
                    // One setObject call carries several property changes and must still form a
                    // single undo step.
                    d.setObject(o.name, o);
                }},
            {"rename",
                [](DesignDocument &d) {
                    ReportObject o = *d.object(QStringLiteral("Room"));
                    o.name = QStringLiteral("RoomNo");
                    // setObject is keyed by the old name, so passing a new name in the object
                    // renames it.
                    d.setObject(QStringLiteral("Room"), o);
                }},
            {"to another band",
                [](DesignDocument &d) {
                    // Moves the line into the summary band, a cross-band move.
                    d.setObjectRect(QStringLiteral("Under"), QRectF(0, 1, 80, 0), bandIndex(d, BandType::Summary));
                }},
            {"add memo",
                [](DesignDocument &d) {
                    d.addObject(bandIndex(d, BandType::Summary), ObjectType::Memo, QRectF(0, 0, 40, 6));
                }},
            {"remove object", [](DesignDocument &d) { d.removeObject(QStringLiteral("Logo")); }},
            {"add band",
                [](DesignDocument &d) {
                    Band band;
                    band.type = BandType::PageFooter;
                    band.height = 6;
                    d.addBand(band);
                }},
            {"remove band with objects", [](DesignDocument &d) { d.removeBand(bandIndex(d, BandType::ReportTitle)); }},
            {"band height",
                [](DesignDocument &d) {
                    const int index = bandIndex(d, BandType::MasterData);
                    Band band = d.report().bands.at(index);
                    band.height = 9;
                    band.dataset = QStringLiteral("cdsTzd");
                    d.setBand(index, band);
                }},
            {"page",
                [](DesignDocument &d) {
                    PageSetup page = d.report().page;
                    page.size = QStringLiteral("A4");
                    page.landscape = false;
                    // A new page size goes through setSettings together with the current font.
                    d.setSettings(page, d.report().font, false);
                }},
        };
        for (const Case &c : cases) {
            // Each case gets its own document, so undo counts and JSON comparisons never see an
            // earlier case's edits.
            DesignDocument document;
            document.load(m_bill);
            const QJsonObject before = jsonOf(document.report());
            c.edit(document);
            const QJsonObject after = jsonOf(document.report());
            QVERIFY2(after != before, c.name);
            // Every edit, however many properties it touches, is exactly one undo step.
            QCOMPARE(document.undoStack().count(), 1);
            document.undoStack().undo();
            QVERIFY2(jsonOf(document.report()) == before, c.name);
            // Undoing back to the loaded state must also clear the modified flag.
            QVERIFY2(!document.isModified(), c.name);
            document.undoStack().redo();
            // Redo must restore exactly the state after the edit, not merely a state that differs
            // from before.
            QVERIFY2(jsonOf(document.report()) == after, c.name);
        }
    }

    void nudgesOfOneObjectAreOneUndoStep()
    {
        DesignDocument document;
        document.load(m_bill);
        // Repeated nudges of the same object merge into one undo step.
        for (int i = 0; i < 3; ++i)
            document.moveObject(QStringLiteral("Room"), QPointF(0.1, 0));
        QCOMPARE(document.object(QStringLiteral("Room"))->rect.x(), 0.3); // no rounding noise
        // A nudge of a different object starts a new step, so the count is 2.
        document.moveObject(QStringLiteral("Amount"), QPointF(0, 0.5));
        QCOMPARE(document.undoStack().count(), 2);

        // a save ends the step: the next nudge is undone back to the saved state
        document.save(m_bill);
        document.moveObject(QStringLiteral("Amount"), QPointF(0, 0.5));
        // 3 steps: Room's nudges, Amount's first nudge, and the nudge after the save.
        QCOMPARE(document.undoStack().count(), 3);
        QVERIFY(document.isModified());
        document.undoStack().undo();
        // Undoing to the saved state counts as unmodified again.
        QVERIFY(!document.isModified());
        // Back to the 0.5 that was saved, not to the original 0.
        QCOMPARE(document.object(QStringLiteral("Amount"))->rect.y(), 0.5);

        document.undoStack().undo();
        document.undoStack().undo();
        // Two more undos remove Amount's first step and Room's merged step of three nudges,
        // returning both to 0.
        QCOMPARE(document.object(QStringLiteral("Room"))->rect.x(), 0.0);
        QCOMPARE(document.object(QStringLiteral("Amount"))->rect.y(), 0.0);
    }

    void undoBringsTheSelectionBack()
    {
        DesignDocument document;
        document.load(m_bill);
        document.selectObject(QStringLiteral("Logo"));
        document.removeObject(QStringLiteral("Logo"));
        // Removing the selected object leaves no object selected.
        QVERIFY(document.selection().object.isEmpty());
        document.undoStack().undo();
        // Undo restores the selection along with the object.
        QCOMPARE(document.selection().object, QStringLiteral("Logo"));
        const QString added = document.addObject(0, ObjectType::Rectangle, QRectF(1, 1, 10, 10));
        // New objects are named after their type with the first number, here Rectangle1.
        QCOMPARE(added, QStringLiteral("Rectangle1"));
        // Adding an object selects it in the band it was added to.
        QCOMPARE(document.selection(), (Selection {0, added}));
    }

    void refusedEditsChangeNothing()
    {
        DesignDocument document;
        document.load(m_bill);
        const QJsonObject before = jsonOf(document.report());

        ReportObject renamed = *document.object(QStringLiteral("Room"));
        // "AMOUNT" collides with the existing "Amount", so the rename is refused.
        renamed.name = QStringLiteral("AMOUNT"); // names are compared without regard to case
        QVERIFY_THROWS_EXCEPTION(AppError, document.setObject(QStringLiteral("Room"), renamed));
        renamed.name = QStringLiteral("  ");
        // A name of only blanks is refused too.
        QVERIFY_THROWS_EXCEPTION(AppError, document.setObject(QStringLiteral("Room"), renamed));

        Band master;
        master.type = BandType::MasterData;
        master.dataset = QStringLiteral("x");
        // The bill already has a master band, so a second one is reported as not addable and
        // addBand throws.
        QVERIFY(!document.canAddBand(BandType::MasterData));
        QVERIFY_THROWS_EXCEPTION(AppError, document.addBand(master));
        Band footer;
        footer.type = BandType::GroupFooter;
        // A group footer is refused while no group header precedes it.
        QVERIFY_THROWS_EXCEPTION(AppError, document.addBand(footer)); // no group header to close

        // Refused edits leave both the template and the undo stack untouched.
        QCOMPARE(jsonOf(document.report()), before);
        QCOMPARE(document.undoStack().count(), 0);
    }

    void anInvalidTemplateIsNotSaved()
    {
        DesignDocument document;
        document.load(m_bill);
        // The file bytes are read once so the exact content can be compared after the failed save.
        const QByteArray original = [&] {
            QFile f(m_bill);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        // The document accepts the broken text. Only saving checks the template.
        document.setObjectText(QStringLiteral("Room"), QStringLiteral("[fw_code")); // unclosed bracket
        // Saving checks the template before writing and throws, so the file on disk keeps its
        // earlier bytes.
        QVERIFY_THROWS_EXCEPTION(AppError, document.save(m_bill));
        QFile f(m_bill);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), original);
        // A failed save leaves the document modified.
        QVERIFY(document.isModified());
    }

    void bandsShowInPrintOrder()
    {
        DesignDocument document;
        document.load(m_bill);
        // The layout is computed from the template alone, with no view involved.
        const DesignLayout layout(document.report());
        QList<BandType> shown;
        // bandSlots runs in print order and refers back to bands by their index in the template.
        for (const DesignLayout::BandSlot &slot : layout.bandSlots())
            shown << document.report().bands.at(slot.band).type;
        QCOMPARE(shown, (QList<BandType> {BandType::ReportTitle, BandType::MasterData, BandType::Summary}));

        // the first band starts below the top margin and its caption; objects sit at their band's origin
        const int master = bandIndex(document, BandType::MasterData);
        // Top margin 8, then the title's caption, its height 20 and the master's caption.
        const double masterTop = 8 + DesignLayout::captionHeight + 20 + DesignLayout::captionHeight;
        // x is 12, the left margin.
        QCOMPARE(layout.slot(master)->area.topLeft(), QPointF(12, masterTop));
        // 45 mm into the band and 3 mm down lies inside Amount, which spans x 40 to 80 and y 0 to
        // 7.
        const auto [band, index] = layout.objectAt(QPointF(12 + 45, masterTop + 3), 0.5);
        QCOMPARE(band, master);
        QCOMPARE(document.report().bands.at(band).objects.at(index).name, QStringLiteral("Amount"));
        // masterTop + 6.9 is still inside the master band's 7 mm height.
        QCOMPARE(layout.bandAtHeight(masterTop + 6.9), master);
        // masterTop + 7.2 lies 0.2 below the band's bottom edge, within the 0.5 tolerance, so it
        // grabs that edge.
        QCOMPARE(layout.bandEdgeAt(QPointF(50, masterTop + 7.2), 0.5), master);
        // The rect spans x 10 to 30. 30.2 is within 0.5 of the right edge, the centre 20,15 is a
        // move, and 40 lies outside.
        QCOMPARE(gripAt(QRectF(10, 10, 20, 10), QPointF(30.2, 15), 0.5), Grip::Right);
        QCOMPARE(gripAt(QRectF(10, 10, 20, 10), QPointF(20, 15), 0.5), Grip::Move);
        QCOMPARE(gripAt(QRectF(10, 10, 20, 10), QPointF(40, 15), 0.5), Grip::None);
    }

    void gripsResizeFromTheirSide_data()
    {
        QTest::addColumn<int>("grip");
        QTest::addColumn<QPointF>("delta");
        QTest::addColumn<QRectF>("expected");
        // A move shifts the rect by the delta and keeps its size: 10+5, 10-2.
        QTest::newRow("move") << int(Grip::Move) << QPointF(5, -2) << QRectF(15, 8, 20, 10);
        // The right grip widens the rect by 5 (20 to 25) and ignores the vertical delta.
        QTest::newRow("right") << int(Grip::Right) << QPointF(5, 3) << QRectF(10, 10, 25, 10);
        // The left edge moves to 12 and the top to 13, so width is 20-2 = 18 and height 10-3 = 7,
        // with the bottom right corner fixed.
        QTest::newRow("top left") << int(Grip::TopLeft) << QPointF(2, 3) << QRectF(12, 13, 18, 7);
        // A height of 10-30 would be negative, so it stops at the minimum of 1 passed to dragged.
        QTest::newRow("bottom past top stops at minimum")
            << int(Grip::Bottom) << QPointF(0, -30) << QRectF(10, 10, 20, 1);
        // The left edge would pass the right edge at 30, so the width stops at 1 and x becomes
        // 30-1 = 29.
        QTest::newRow("left past right stops at minimum") << int(Grip::Left) << QPointF(40, 0) << QRectF(29, 10, 1, 10);
    }

    void gripsResizeFromTheirSide()
    {
        QFETCH(int, grip);
        QFETCH(QPointF, delta);
        QFETCH(QRectF, expected);
        // The last argument, 1, is the smallest size a drag may leave.
        QCOMPARE(dragged(QRectF(10, 10, 20, 10), static_cast<Grip>(grip), delta, 1), expected);
    }

    void mouseAndKeysEditThroughTheView()
    {
        DesignDocument document;
        document.load(m_bill);
        PageView view(document);
        view.show();
        // Waits until the view is on screen so that pixel positions map to it.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const DesignLayout layout(document.report());
        const int master = bandIndex(document, BandType::MasterData);
        const int summary = bandIndex(document, BandType::Summary);
        const QPointF roomOrigin = layout.slot(master)->area.topLeft();

        // press on the memo, drag it 5 mm right and into the summary band
        const QPoint press = view.toPixel(roomOrigin + QPointF(10, 3)).toPoint();
        const QPointF target = layout.slot(summary)->area.topLeft() + QPointF(15, 4);
        const QPoint release = view.toPixel(target).toPoint();
        QTest::mousePress(&view, Qt::LeftButton, {}, press);
        // A press alone selects the object under it.
        QCOMPARE(document.selection().object, QStringLiteral("Room"));
        // Built by hand so that the move carries the held left button as a drag.
        QMouseEvent move(QEvent::MouseMove, release, view.mapToGlobal(release), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&view, &move);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, release);
        const DesignDocument::Position at = document.find(QStringLiteral("Room"));
        QCOMPARE(at.band, summary);
        const QRectF rect = document.object(QStringLiteral("Room"))->rect;
        QCOMPARE(rect.size(), QSizeF(40, 7));
        // The memo was grabbed 10, 3 from its corner and released at 15, 4 in the summary band, so
        // its corner lands at about 5, 1. The 0.5 slack allows for pixel rounding.
        QVERIFY2(qAbs(rect.x() - 5) <= 0.5 && qAbs(rect.y() - 1) <= 0.5,
            qPrintable(QStringLiteral("%1,%2").arg(rect.x()).arg(rect.y())));
        // The whole drag, across bands, is a single undo step.
        QCOMPARE(document.undoStack().count(), 1);

        const QRectF dropped = rect;
        QTest::keyClick(&view, Qt::Key_Right);
        QTest::keyClick(&view, Qt::Key_Down, Qt::ControlModifier);
        // An arrow moves 0.5 mm and Ctrl with an arrow moves 0.1 mm. Both nudges merge into one
        // step.
        QCOMPARE(document.object(QStringLiteral("Room"))->rect.topLeft(), dropped.topLeft() + QPointF(0.5, 0.1));
        QTest::keyClick(&view, Qt::Key_Left, Qt::ShiftModifier);
        // Shift+Left narrows the width by 0.5, from 40 to 39.5.
        QCOMPARE(document.object(QStringLiteral("Room"))->rect.size(), QSizeF(39.5, 7));
        QCOMPARE(document.undoStack().count(), 3); // the drop, the nudges, the resize

        // a click on a band's caption selects the band
        QTest::mouseClick(&view, Qt::LeftButton, {}, view.toPixel(layout.slot(master)->caption.center()).toPoint());
        // A caption click selects the band, with an empty object name.
        QCOMPARE(document.selection(), (Selection {master, QString()}));
    }

    void sampleDataFillsThePreview()
    {
        const Template report = Template::load(m_bill);
        const SampleFields fields = SampleFields::of(report);
        // Dataset names are kept in lower case, so frDBDataSet1 becomes frdbdataset1.
        QCOMPARE(fields.master, QStringLiteral("frdbdataset1"));
        const SampleFields::Source &master = fields.datasets.value(QStringLiteral("frdbdataset1"));
        QCOMPARE(master.fields, (QStringList {QStringLiteral("ysje"), QStringLiteral("fw_code")}));
        // ysje is classed as numeric and fw_code is not, which decides the kind of sample value
        // each field gets.
        QVERIFY(master.numeric.contains(QStringLiteral("ysje")));
        QVERIFY(!master.numeric.contains(QStringLiteral("fw_code")));

        // Prepares the template over generated sample rows. dumpReport then gives printable text
        // to search.
        const platform::report::PreparedReport pages = prepareSample(report);
        const QString dump = platform::report::dumpReport(pages);
        QCOMPARE(pages.pages.size(), 1);
        // A text field's sample value is its own name, so "[frDBDataSet2.company]" prints as
        // "company".
        QVERIFY2(dump.contains(QStringLiteral("\"收费通知单 company\"")), qPrintable(dump));
        // fw_code is printed once per sample row.
        QCOMPARE(dump.count(QStringLiteral("\"fw_code\"")), sampleRows);
        QVERIFY2(dump.contains(QStringLiteral("\"1,234.50\"")) && dump.contains(QStringLiteral("\"3,703.50\"")),
            qPrintable(dump));
        // The summary sums the sample amounts and counts the 3 rows.
        QVERIFY2(dump.contains(QStringLiteral("\"合计 7,407.00 共 3 笔\"")), qPrintable(dump));
    }

    void sampleDataWithoutMasterBandUsesVariables()
    {
        QJsonObject memo {{QStringLiteral("type"), QStringLiteral("memo")},
            {QStringLiteral("name"), QStringLiteral("M")}, {QStringLiteral("width"), 80}, {QStringLiteral("height"), 6},
            {QStringLiteral("text"), QStringLiteral("[kh] [je * 2] [rq:yyyy年M月d日] [\"名 称\"]")}};
        QJsonObject title {{QStringLiteral("type"), QStringLiteral("reportTitle")}, {QStringLiteral("height"), 10},
            {QStringLiteral("objects"), QJsonArray {memo}}};
        const QJsonObject root {{QStringLiteral("kelvoraReport"), 1}, {QStringLiteral("bands"), QJsonArray {title}}};
        // Built without a file path, since only preparation is tested.
        const Template report = Template::fromJson(QJsonDocument(root).toJson());
        const QString dump = platform::report::dumpReport(prepareSample(report));
        // With no master band, names such as kh print as themselves. The number behind je doubles
        // to 2469, and the quoted literal prints without its quotes.
        QVERIFY2(dump.contains(QStringLiteral("\"kh 2469 2026年3月15日 名 称\"")), qPrintable(dump));
    }

    void commandLineTakesTheFirstArgumentWhole_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("hasArgument");
        QTest::addColumn<QString>("path");
        // arguments[0] is the program and is never taken as the template path.
        const QString program = QStringLiteral("/opt/kelvora/qorvith");
        QTest::newRow("none") << QStringList {program} << false << QString();
        QTest::newRow("path with blanks") << QStringList {program, QStringLiteral("/home/a b/报表 模板/bill 1.frf")}
                                          << true << QStringLiteral("/home/a b/报表 模板/bill 1.frf");
        QTest::newRow("only the first") << QStringList {program, QStringLiteral("a.frf"), QStringLiteral("b.frf")}
                                        << true << QStringLiteral("a.frf");
        // An empty first argument still counts as given, with an empty path.
        QTest::newRow("empty argument") << QStringList {program, QString()} << true << QString();
    }

    void commandLineTakesTheFirstArgumentWhole()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, hasArgument);
        QFETCH(QString, path);
        const StartOptions options = parseCommandLine(arguments);
        QCOMPARE(options.hasArgument, hasArgument);
        QCOMPARE(options.templatePath, path);
    }

    void startWithPathOpensTheDesignerAndEnds()
    {
        int runs = 0;
        QString opened;
        int bands = 0;
        // With an argument, the constructor runs the designer callback at once and then asks to
        // end, instead of showing the chooser window.
        TFrmMain form({true, m_bill}, [&](DesignDocument &document, QWidget *) {
            ++runs;
            opened = document.fileName();
            bands = int(document.report().bands.size());
        });
        QCOMPARE(runs, 1);
        QCOMPARE(opened, m_bill);
        // The bill has three bands.
        QCOMPARE(bands, 3);
        QVERIFY(form.StartedWithArgument());
        QVERIFY(form.EndRequested());
        // The path is also shown in the file edit.
        QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("edtFrfFile"))->text(), m_bill);
    }

    void startWithAnInvalidTemplateShowsTheErrorAndTheWindow_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: a FIFO
        QTest::addColumn<QString>("expected"); // empty: no message, the designer opens on an empty template
        QTest::newRow("binary FastReport file") << QByteArray("[frf 2 binary]") << QStringLiteral("不是报表模板文件");
        // 30,000 nested parentheses inside one field, which must be refused with a nesting error
        // instead of overflowing the stack.
        QTest::newRow("30,000 nested brackets")
            << summaryMemo('[' + QByteArray(30000, '(') + 'a' + QByteArray(30000, ')') + ']')
            << QStringLiteral("嵌套超过");
        // A single expression of 100,000 terms, refused for its size.
        QByteArray terms = "[a";
        for (int i = 1; i < 100000; ++i)
            terms += "+a";
        QTest::newRow("100,000 terms") << summaryMemo(terms + ']') << QStringLiteral("超过");
        // no regular file: nothing is read (nor waited for), like a path that names no file
        QTest::newRow("FIFO") << QByteArray() << QString();
    }
    void startWithAnInvalidTemplateShowsTheErrorAndTheWindow()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const QString broken = m_folder + QStringLiteral("/broken file.frf");
        if (content.isEmpty()) {
            // A named pipe. Opening it for reading would block until a writer appears. 0600 gives
            // owner read and write, and mkfifo returns 0 on success.
            QCOMPARE(::mkfifo(QFile::encodeName(broken).constData(), 0600), 0);
        } else {
            QFile f(broken);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
            f.close();
        }
        int runs = 0;
        int bands = -1;
        // The constructor tries to load the path before anything else.
        TFrmMain form({true, broken}, [&](DesignDocument &document, QWidget *) {
            ++runs;
            bands = int(document.report().bands.size());
        });
        const QStringList errors = m_env->messages().texts(QStringLiteral("error"));
        // A FIFO is handled like a missing file: the designer opens on an empty template and no
        // error is shown.
        if (expected.isEmpty()) {
            QCOMPARE(runs, 1);
            QCOMPARE(bands, 0);
            QVERIFY(errors.isEmpty());
            return;
        }
        // A broken template never reaches the designer. The window stays instead of ending, and
        // exactly one error names the file and the problem.
        QCOMPARE(runs, 0);
        QVERIFY(!form.EndRequested());
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(broken) && errors.first().contains(expected), qPrintable(errors.first()));
    }

    void windowWithoutArgument()
    {
        QList<QPair<QString, int>> runs; // file and band count the designer got
        // Without an argument nothing runs at construction. The designer runs only when Design is
        // requested.
        TFrmMain form({}, [&](DesignDocument &document, QWidget *) {
            runs.append({document.fileName(), int(document.report().bands.size())});
            // edits left unsaved stay in the loaded template
            Band footer;
            footer.type = BandType::PageFooter;
            // The check keeps the callback from adding a footer where one is refused.
            if (document.canAddBand(footer.type))
                document.addBand(footer);
        });
        QVERIFY(!form.EndRequested());
        QCOMPARE(runs.size(), 0);
        QCOMPARE(form.windowTitle(), QStringLiteral("报表模板设计"));
        QVERIFY(form.findChild<QLabel *>()->text() == QStringLiteral("请选择报表文件："));
        auto *button = form.findChild<QPushButton *>(QStringLiteral("RzBitBtn1"));
        QCOMPARE(button->text(), QStringLiteral("设计"));
        // The default button makes Enter in the edit start the designer.
        QVERIFY(button->isDefault());
        auto *edit = form.findChild<QLineEdit *>(QStringLiteral("edtFrfFile"));
        QVERIFY(form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

        // the chooser cancelled keeps the text; a chosen file's full path goes in
        edit->setText(QStringLiteral("typed.frf"));
        // No file is queued, so the chooser counts as cancelled and the typed text stays.
        form.findChild<QAction *>(QStringLiteral("edtFrfFileButton"))->trigger();
        QCOMPARE(edit->text(), QStringLiteral("typed.frf"));
        // The queued path answers the next file chooser.
        m_env->messages().queueFile(m_bill);
        form.findChild<QAction *>(QStringLiteral("edtFrfFileButton"))->trigger();
        QCOMPARE(edit->text(), m_bill);
        // The chooser is logged as an "open" entry.
        QCOMPARE(m_env->messages().entries().first().kind, QStringLiteral("open"));

        // an empty edit: the empty template
        edit->clear();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(runs.size(), 1);
        // An empty edit gives an empty template with no file name and no bands.
        QCOMPARE(runs.last(), qMakePair(QString(), 0));

        // a template, then a path that names no file: the template stays as it was, with its file
        edit->setText(m_bill);
        QTest::keyClick(edit, Qt::Key_Return); // Enter is the design button
        QCOMPARE(runs.size(), 2);
        // The bill's three bands. The callback then adds a page footer, left unsaved.
        QCOMPARE(runs.last(), qMakePair(m_bill, 3));
        edit->setText(m_folder + QStringLiteral("/missing.frf"));
        // A path that names no file keeps the loaded template and its file, so the callback sees
        // the bill with the unsaved footer: 4 bands.
        form.Design();
        QCOMPARE(runs.size(), 3);
        QCOMPARE(runs.last(), qMakePair(m_bill, 4));
        QVERIFY(form.isVisible());
        // A missing file is not reported as an error, and the window stays open.
        QVERIFY(m_env->messages().texts(QStringLiteral("error")).isEmpty());
    }

    void objectToolsWithoutBandsAskForABandFirst()
    {
        DesignDocument document;
        // The document starts with no bands.
        DesignerDialog dialog(document);
        auto *text = dialog.findChild<QAction *>(QStringLiteral("actionInsertMemo"));
        text->trigger();
        // Without a band the insert tool will not stay checked or wait for a click. A message box
        // asks for a band first.
        QVERIFY(!text->isChecked());
        QVERIFY(!dialog.pageView()->pendingInsert());
        QCOMPARE(m_env->messages().texts(QStringLiteral("box")),
            QStringList {QStringLiteral("报表中还没有栏，请先用“添加栏”添加一个栏，再放置文本。")});

        // with a band the tool waits for the click
        Band title;
        title.type = BandType::ReportTitle;
        title.height = 10;
        document.addBand(title);
        text->trigger();
        QVERIFY(text->isChecked());
        // With a band the memo tool stays checked and waits for a click on the page.
        QCOMPARE(dialog.pageView()->pendingInsert(), std::optional<ObjectType>(ObjectType::Memo));
        // No new message box appears.
        QCOMPARE(m_env->messages().entries().size(), 1);
    }

    void pagePanelShowsThePageAsPrinted()
    {
        QJsonObject json = QJsonDocument::fromJson(billJson()).object();
        // The page is replaced by one with only size and orientation, without the bill's margins.
        json.insert(QStringLiteral("page"),
            QJsonObject {{QStringLiteral("size"), QStringLiteral("A5")},
                {QStringLiteral("orientation"), QStringLiteral("landscape")}});
        const QString path = m_folder + QStringLiteral("/a5.frf");
        Template::fromJson(QJsonDocument(json).toJson(), path).save(path);
        DesignDocument document;
        document.load(path);
        DesignerDialog dialog(document);
        auto *width = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("paperWidth"));
        auto *height = dialog.findChild<QDoubleSpinBox *>(QStringLiteral("paperHeight"));
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("paperSize"))->currentText(), QStringLiteral("A5"));
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("orientation"))->currentIndex(), 1);
        // A5 in landscape shows 210 wide by 148 high.
        QCOMPARE(width->value(), 210.0);
        QCOMPARE(height->value(), 148.0);

        // a custom size is the page as typed; its shape sets the orientation
        Template t = document.report();
        t.page.size = QStringLiteral("custom");
        t.page.width = 148;
        t.page.height = 210;
        // landscape is still set from the A5 page, so the 148 by 210 custom sheet shows turned,
        // 210 wide.
        document.setSettings(t.page, t.font, t.twoPass, QString());
        QCOMPARE(width->value(), 210.0);
        width->setValue(100);
        // Typing a width of 100 gives a page of 100 by 148, which is taller than wide, so
        // portrait.
        QCOMPARE(document.report().page.sizeMm(), QSizeF(100, 148));
        QVERIFY(!document.report().page.landscape);
        QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("orientation"))->currentIndex(), 0);
        height->setValue(80);
        // A height of 80 makes the page wider than tall, so it turns landscape.
        QCOMPARE(document.report().page.sizeMm(), QSizeF(100, 80));
        QVERIFY(document.report().page.landscape);
    }

    void designerAsksForAFileAndSaves()
    {
        DesignDocument document;
        DesignerDialog dialog(document);
        // [*] is Qt's placeholder where the modified mark appears in the title.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("报表设计 - 未命名[*]"));
        Band title;
        title.type = BandType::ReportTitle;
        title.height = 10;
        document.addBand(title);
        document.addObject(0, ObjectType::Memo, QRectF(0, 0, 30, 6));
        QVERIFY(dialog.isWindowModified());

        // No file is queued, so the chooser is cancelled and nothing is written.
        QVERIFY(!dialog.save()); // chooser cancelled: nothing written
        const QString target = m_folder + QStringLiteral("/新 模板");
        m_env->messages().queueFile(target);
        QVERIFY(dialog.save());
        // The missing .frf extension is added to the chosen name.
        QCOMPARE(document.fileName(), target + QStringLiteral(".frf"));
        QVERIFY(QFile::exists(target + QStringLiteral(".frf")));
        // The first memo is named Memo1.
        QCOMPARE(Template::load(target + QStringLiteral(".frf")).bands.first().objects.first().name,
            QStringLiteral("Memo1"));
        QVERIFY(!dialog.isWindowModified());
        // After saving, the title shows the full path and the modified mark clears.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("报表设计 - %1.frf[*]").arg(target));

        // another template saved as the same name, typed without its extension: asked first, 否 keeps the file
        QFile file(target + QStringLiteral(".frf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray saved = file.readAll();
        file.close();
        DesignDocument other;
        DesignerDialog second(other);
        other.addBand(title);
        // The same name again, without extension. The queued false answers the replace question
        // with no.
        m_env->messages().queueFile(target);
        m_env->messages().queueAnswer(false);
        QVERIFY(!second.saveAs());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Declining the replacement leaves the existing file byte for byte.
        QCOMPARE(file.readAll(), saved);
        QCOMPARE(m_env->messages().texts(QStringLiteral("ask")),
            QStringList {QStringLiteral("文件 %1.frf 已经存在，要替换它吗？\n替换后原文件的内容将丢失。").arg(target)});
        // The second document stays untitled because nothing was saved.
        QVERIFY(other.fileName().isEmpty());
    }

    void closingWithChangesAsks()
    {
        DesignDocument document;
        document.load(m_bill);
        const QJsonObject saved = readJson(m_bill);
        DesignerDialog dialog(document);
        // Shown so that reject's hiding can be checked.
        dialog.show();
        // Moves Room 1 mm to the right, from 0 to 1.
        document.moveObject(QStringLiteral("Room"), QPointF(1, 0));

        m_env->messages().queueChoice(platform::Messages::Answer::Cancel); // back to editing
        // Cancel keeps the dialog open with the edit unsaved.
        dialog.reject();
        QVERIFY(dialog.isVisible());
        QVERIFY(document.isModified());
        QCOMPARE(readJson(m_bill), saved);
        // Cleared so the next "ask" check sees only the question for the second close.
        m_env->messages().clear();

        m_env->messages().queueChoice(platform::Messages::Answer::No); // close without saving
        // No closes without writing the file.
        dialog.reject();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(
            m_env->messages().texts(QStringLiteral("ask")), QStringList {QStringLiteral("报表模板已修改，是否保存？")});
        QCOMPARE(readJson(m_bill), saved);

        dialog.show();
        // Yes saves before closing, so the file holds Room at x 1.0.
        m_env->messages().queueChoice(platform::Messages::Answer::Yes); // save, then close
        dialog.reject();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(Template::load(m_bill).findObject(QStringLiteral("Room"))->rect.x(), 1.0);
    }

    void deletingABandWithObjectsAsks()
    {
        DesignDocument document;
        document.load(m_bill);
        DesignerDialog dialog(document);
        const int title = bandIndex(document, BandType::ReportTitle);
        document.selectBand(title);
        // The first deletion is declined, so all three bands remain.
        m_env->messages().queueAnswer(false);
        dialog.deleteSelection();
        QCOMPARE(document.report().bands.size(), 3);
        // The question counts the title's objects: Title, Logo and Box.
        QCOMPARE(m_env->messages().texts(QStringLiteral("ask")).first(),
            QStringLiteral("删除报表标题栏及其中的 3 个对象？"));
        m_env->messages().queueAnswer(true);
        // Once confirmed, the title band is removed with its objects.
        dialog.deleteSelection();
        QCOMPARE(document.report().bands.size(), 2);
        QCOMPARE(bandIndex(document, BandType::ReportTitle), -1);
    }

    void previewShowsTheSamplePages()
    {
        DesignDocument document;
        document.load(m_bill);
        DesignerDialog dialog(document);
        dialog.show();
        dialog.findChild<QAction *>(QStringLiteral("actionPreview"))->trigger();
        // The preview opens as a child of the designer dialog.
        auto *preview = dialog.findChild<PreviewDialog *>();
        QVERIFY(preview);
        QCOMPARE(preview->pageCount(), 1);
        // Deleted so that the later search for preview children counts only new ones.
        delete preview;

        // An unclosed bracket makes preparation fail. A message box names the object and no
        // preview opens.
        document.setObjectText(QStringLiteral("Room"), QStringLiteral("[fw_code")); // unclosed bracket
        dialog.findChild<QAction *>(QStringLiteral("actionPreview"))->trigger();
        const QStringList boxes = m_env->messages().texts(QStringLiteral("box"));
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(QStringLiteral("Room")), qPrintable(boxes.first()));
        QCOMPARE(dialog.findChildren<PreviewDialog *>().size(), 0);
    }

    void programOpensAPathWithBlanks()
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program run without a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QORVITH_CLOSE_DESIGNER"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        // The bill's path, with its blanks, goes in as one argument.
        process.start(QStringLiteral(QORVITH_BINARY), {m_bill});
        // Up to 60 seconds for the program to start, load and end.
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        const QString out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        // The program's standard output reports the title with the path and the band count, 3 for
        // the bill.
        QCOMPARE(out, QStringLiteral("报表设计 - %1 bands=3").arg(m_bill));
    }
};

// Creates the application and runs the private slots above as tests.
QTEST_MAIN(TestReportDesigner)
#include "test_report_designer.moc"
