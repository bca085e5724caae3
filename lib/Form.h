#pragma once

#include "lib/csForm_ImageMiniature.h"

#include <QString>

#include <array>
#include <memory>

namespace platform {
class DataGrid;
}

class TclassForm_FileSearch
{
public:
    std::array<bool, 3> Options {true, false, false};
};

class TclassForm_ListView
{ };

class TclassForm_MemoPageChange
{ };

// Holds the presets of a colour dialog and a picture-open dialog; the dialogs are made only when shown.
class TclassForm_ImageMagnifier
{
public:
    unsigned ColorDialogColor = 255;
    QString PictureFilter = QStringLiteral(
        "All (*.bmp;*.ico;*.emf;*.wmf,*.jpg)|*.bmp;*.ico;*.emf;*.wmf;*.jpg|Bitmaps (*.bmp)|*.bmp|Icons (*.ico)|*.ico|"
        "Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf|JPEGs (*.jpg)|*.jpg");
    std::array<int, 3> Settings {3, 200, 0};
};

class TclassForm
{
public:
    TclassForm();
    TclassForm_FileSearch &FileSearch() { return *m_fileSearch; }
    TclassForm_ListView &ListView() { return *m_listView; }
    TclassForm_MemoPageChange &MemoPageChange() { return *m_memoPageChange; }
    TclassForm_ImageMagnifier &ImageMagnifier() { return *m_imageMagnifier; }
    TclassForm_ImageMiniature &ImageMiniature() { return *m_imageMiniature; }

    // Writes every row of the grid, as shown and with its captions, to book1.xlsx in the machine folder
    // (replacing the previous export) and opens it with the desktop's spreadsheet program. A failed write
    // raises platform::FileError and opens nothing. False when nothing could open it, after a message that names
    // the written file.
    bool ExportGridToExcel(platform::DataGrid &grid);

private:
    std::unique_ptr<TclassForm_FileSearch> m_fileSearch;
    std::unique_ptr<TclassForm_ListView> m_listView;
    std::unique_ptr<TclassForm_MemoPageChange> m_memoPageChange;
    std::unique_ptr<TclassForm_ImageMagnifier> m_imageMagnifier;
    std::unique_ptr<TclassForm_ImageMiniature> m_imageMiniature;
};
