#pragma once

#include "client/tenancy/BaseinfoPages.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QMap>

#include <functional>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

namespace platform {
class Dataset;
class DataGrid;
} // namespace platform

// The record editor both TfrmBaseinfo and TfrmBaseinfo1 are: one modal window with one page (tabs hidden) per
// function number, each page a list, an input box and the common buttons, driven by the page descriptors. The
// function number in force when the window is made picks the page; it is restored from LastFunctionNo when the
// window goes.
class TfrmRecordEditor : public QDialog
{
    Q_OBJECT

public:
    ~TfrmRecordEditor() override;

    int functionNo() const { return m_functionNo; }
    // The page shown; null when the window was opened under a number it does not serve (nothing works then).
    const baseinfo::PageDescriptor *page() const { return m_page; }
    // The page's query.
    platform::Dataset *query() const;
    // The input control of a column on the page shown ("memo5" for the leader's comment); null when none.
    QWidget *control(const QString &column) const;

    // Handlers, by the names of the window's design.
    void FormShow();
    void btnRefreshClick();
    void menuAddClick();
    void menuEditClick();
    void menuDelClick();
    void btnSaveClick();
    void btnCancelClick();
    void Excel1Click();
    void RoomButtonClick(); // "选": the room picker
    void PrintButtonClick();
    // The room the picker handed over goes into the pending row.
    void ApplyChosenRoom();

protected:
    TfrmRecordEditor(baseinfo::Editor editor, const QString &objectName, QWidget *parent);

    void showEvent(QShowEvent *event) override;

private:
    struct PageUi
    {
        const baseinfo::PageDescriptor *descriptor = nullptr;
        QWidget *tab = nullptr;
        platform::DataGrid *grid = nullptr;
        QGroupBox *box = nullptr;
        platform::Dataset *query = nullptr;
        QHash<QString, QWidget *> controls; // by column
        QLineEdit *password = nullptr;
    };

    void buildUi(baseinfo::Editor editor);
    PageUi buildPage(const baseinfo::PageDescriptor &d);
    QWidget *buildBox(PageUi &ui, QGroupBox *box, const baseinfo::PageDescriptor &d);
    platform::Dataset *queryNamed(const QString &name, const core::EntityKind &kind);

    bool pending() const;
    bool isEditing() const;
    void focusFirst() const;
    void enterEditMode();
    void applyDefaults();
    bool checkBeforeSave();
    void computeColumns();
    bool refusedByApproval();
    void followButtons();
    void run(const std::function<void()> &handler);

    const int m_functionNo;
    const baseinfo::PageDescriptor *m_page = nullptr;
    PageUi m_ui; // the page shown
    QMap<int, PageUi> m_pages; // every page, by page number
    QHash<QString, platform::Dataset *> m_ownQueries;
    platform::Dataset *m_cdsTzd = nullptr;
    bool m_shown = false;

    QTabWidget *m_pageControl = nullptr;
    QPushButton *m_btnAdd = nullptr;
    QPushButton *m_btnEdit = nullptr;
    QPushButton *m_btnDel = nullptr;
    QPushButton *m_btnExcel = nullptr;
    QPushButton *m_btnSave = nullptr;
    QPushButton *m_btnCancel = nullptr;
    QPushButton *m_btnRefresh = nullptr;
    QMenu *m_pmenu = nullptr;
};
