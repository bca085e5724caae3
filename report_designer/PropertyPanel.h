#pragma once

#include "report_designer/DesignDocument.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace qorvith {

// The settings of what is selected: an object (name, position, size; a memo's text, format, font, alignment,
// frame and fill; a line's or rectangle's pen; a picture), a band, or with nothing selected the page and the
// default font. Every change is an undoable edit of the document.
class PropertyPanel : public QWidget
{
    Q_OBJECT

public:
    explicit PropertyPanel(DesignDocument &document, QWidget *parent = nullptr);

private:
    void refresh();
    void refreshObject(const ReportObject &object);
    void refreshBand(const Band &band);
    void refreshSettings();

    // Applies a change to the selected object / band / settings as one edit (merged with the previous edit of
    // the same key). A refused change is told and the panel shows the document again.
    void editObject(const std::function<void(ReportObject &)> &change, const QString &key);
    void editBand(const std::function<void(Band &)> &change, const QString &key);
    void editSettings(const std::function<void(Template &)> &change, const QString &key);
    void guarded(const std::function<void()> &edit);

    QWidget *makeObjectPage();
    QWidget *makeBandPage();
    QWidget *makeSettingsPage();
    QDoubleSpinBox *mmBox(double minimum, double maximum);
    // A button showing a colour; optional colours get a "无" entry through the clear button.
    QPushButton *colorButton(const QString &name);
    void showColor(QPushButton *button, const QColor &color);
    QColor chooseColor(const QColor &initial);
    void loadPicture();

    DesignDocument &m_document;
    bool m_refreshing = false;
    QStackedWidget *m_pages = nullptr;

    // object
    QLabel *m_objectKind = nullptr;
    QLineEdit *m_name = nullptr;
    QDoubleSpinBox *m_x = nullptr;
    QDoubleSpinBox *m_y = nullptr;
    QDoubleSpinBox *m_width = nullptr;
    QDoubleSpinBox *m_height = nullptr;
    QGroupBox *m_memoBox = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QLineEdit *m_format = nullptr;
    QComboBox *m_fontFamily = nullptr;
    QDoubleSpinBox *m_fontSize = nullptr;
    QCheckBox *m_bold = nullptr;
    QCheckBox *m_italic = nullptr;
    QCheckBox *m_underline = nullptr;
    QPushButton *m_fontColor = nullptr;
    QComboBox *m_align = nullptr;
    QComboBox *m_valign = nullptr;
    QCheckBox *m_wordWrap = nullptr;
    QCheckBox *m_stretch = nullptr;
    QCheckBox *m_frameLeft = nullptr;
    QCheckBox *m_frameTop = nullptr;
    QCheckBox *m_frameRight = nullptr;
    QCheckBox *m_frameBottom = nullptr;
    QDoubleSpinBox *m_frameWidth = nullptr;
    QPushButton *m_frameColor = nullptr;
    QGroupBox *m_fillBox = nullptr;
    QPushButton *m_fill = nullptr;
    QGroupBox *m_penBox = nullptr;
    QDoubleSpinBox *m_lineWidth = nullptr;
    QPushButton *m_lineColor = nullptr;
    QComboBox *m_lineStyle = nullptr;
    QGroupBox *m_pictureBox = nullptr;
    QLineEdit *m_pictureFile = nullptr;
    QCheckBox *m_keepAspect = nullptr;

    // band
    QLabel *m_bandKind = nullptr;
    QLineEdit *m_bandName = nullptr;
    QDoubleSpinBox *m_bandHeight = nullptr;
    QLineEdit *m_dataset = nullptr;
    QLineEdit *m_condition = nullptr;
    QCheckBox *m_pageBreakAfter = nullptr;
    QCheckBox *m_printOnFirstPage = nullptr;

    // page and defaults
    QComboBox *m_paper = nullptr;
    QDoubleSpinBox *m_paperWidth = nullptr;
    QDoubleSpinBox *m_paperHeight = nullptr;
    QComboBox *m_orientation = nullptr;
    QDoubleSpinBox *m_marginLeft = nullptr;
    QDoubleSpinBox *m_marginTop = nullptr;
    QDoubleSpinBox *m_marginRight = nullptr;
    QDoubleSpinBox *m_marginBottom = nullptr;
    QComboBox *m_defaultFamily = nullptr;
    QDoubleSpinBox *m_defaultSize = nullptr;
    QCheckBox *m_twoPass = nullptr;
};

} // namespace qorvith
