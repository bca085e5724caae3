#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace platform {
class Dataset;
class DataGrid;
class BoundComboBox;
class BoundLineEdit;
namespace appserver {
class AppServerClient;
}
} // namespace platform

// The tenant window (function 13): the current tenants of the data module's tenant query, adding, editing and
// deregistering them, the birth date, sex and native place filled from the identity number, the blacklist question
// to the vendor's server on every save, the photo, the identity-card dialog and the import.
class TfrmClient : public QDialog
{
    Q_OBJECT

public:
    // The windows of other areas that this window opens (modally): set by the area that builds them. Unset, the
    // button says the function is not available.
    using Opener = std::function<void()>;
    static void SetCardDialogOpener(
        Opener open); // the identity-card dialog; it hands its tenant over in SelectedClientId
    static void SetPhotoOpener(Opener open); // the photo window; it hands the saved file over in CapturedPhotoPath
    static void SetImportOpener(Opener open); // the import from a workbook

    explicit TfrmClient(QWidget *parent = nullptr);
    ~TfrmClient() override;

    platform::Dataset *cdsClient() const { return m_clients; }
    platform::DataGrid *grid() const { return m_grid; }
    QMenu *popupMenu() const { return m_popup; }

    // The handlers of the window's controls.
    void FormShow();
    void BitBtn2Click(); // all current tenants
    void BitBtn22Click(); // filtered by name
    void menuAddClick();
    void menuEditClick();
    void menuDelClick();
    void btnSaveClick();
    void btnCancelClick();
    void Excel1Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void RzDBEdit3Exit();
    void SpeedButton1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadTenantTypes();
    void showPhoto();
    void loadPhoto(const QString &path);
    void popupFollows();
    void followPendingState();
    bool rowPending() const;

    platform::Dataset *m_clients; // the data module's cdsClient
    platform::Dataset *m_rooms; // what the room column shows
    platform::DataGrid *m_grid;
    platform::BoundLineEdit *m_name;
    platform::BoundLineEdit *m_idNumber;
    platform::BoundLineEdit *m_code;
    platform::BoundComboBox *m_tenantType;
    QLabel *m_photo;
    QToolButton *m_photoButton;
    QLineEdit *m_nameFilter;
    QPushButton *m_btnAll;
    QPushButton *m_btnSearch;
    QPushButton *m_btnAdd;
    QMenu *m_popup;
    platform::appserver::AppServerClient *m_server;
};
