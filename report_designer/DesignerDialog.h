#pragma once

#include "report_designer/DesignDocument.h"

#include <QDialog>

class QAction;
class QActionGroup;
class QComboBox;
class QMenu;

namespace qorvith {

class PageView;
class PropertyPanel;

// The designer: a tool bar (save, undo and redo, objects to place, bands, delete, preview, zoom), the sheet and
// the property panel. Closing it with unsaved changes asks whether to save them (cancel: back to editing).
class DesignerDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DesignerDialog(DesignDocument &document, QWidget *parent = nullptr);

    // "报表设计 - <file>" ("未命名" without a file).
    static QString titleFor(const DesignDocument &document);

    // Writes the template to its file, asking for one when it has none. False when nothing was written (the
    // reason told).
    bool save();
    bool saveAs();
    // Deletes the selected object, or the selected band with its objects (after asking when it has any).
    void deleteSelection();
    // Adds a band of the kind, asking for the dataset of a master band and the condition of a group header.
    void addBand(BandType type);
    // Places a new object of the kind in the band (a picture asks for its image file).
    void placeObject(int band, ObjectType type, const QPointF &position);
    // The template over sample data in a preview window (not blocking); the reason told when it cannot be
    // prepared.
    void preview();

    PageView *pageView() const { return m_view; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool confirmClose();
    void updateActions();
    void updateTitle();
    void guarded(const std::function<void()> &action);

    DesignDocument &m_document;
    PageView *m_view = nullptr;
    PropertyPanel *m_panel = nullptr;
    QActionGroup *m_insertGroup = nullptr;
    QMenu *m_bandMenu = nullptr;
    QAction *m_delete = nullptr;
    QComboBox *m_zoom = nullptr;
};

} // namespace qorvith
