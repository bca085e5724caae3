#pragma once

#include "platform/report/Template.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QUndoStack>

namespace qorvith {

using platform::report::Band;
using platform::report::BandType;
using platform::report::FontSpec;
using platform::report::ObjectType;
using platform::report::PageSetup;
using platform::report::ReportObject;
using platform::report::Template;

// What is selected: an object (and its band), a band alone, or nothing (the template's own settings).
struct Selection
{
    int band = -1;
    QString object;

    bool operator==(const Selection &) const = default;
};

// The template being designed, its file, the selection and the undo stack. Every change goes through an undo
// command; the widgets only read the document and call its editing functions.
class DesignDocument : public QObject
{
    Q_OBJECT

public:
    explicit DesignDocument(QObject *parent = nullptr);

    const Template &report() const { return m_report; }
    // The file that saving writes; empty for a template that has none yet.
    const QString &fileName() const { return m_fileName; }
    QUndoStack &undoStack() { return m_undo; }
    bool isModified() const { return !m_undo.isClean(); }

    // Starts over on the template, with an empty undo history.
    void reset(const Template &report, const QString &fileName);
    // Raises AppError naming the file when it is missing or not a template.
    void load(const QString &path);
    // Checks the template and writes it; the file becomes the document's. Raises AppError (not a valid
    // template, nothing written) or FileError.
    void save(const QString &path);

    struct Position
    {
        int band = -1;
        int index = -1;
        bool valid() const { return band >= 0; }
    };
    // Names without regard to case.
    Position find(const QString &name) const;
    const ReportObject *object(const QString &name) const;
    // prefix followed by the first number that gives a name not used yet ("Memo1", "Memo2", ...).
    QString uniqueName(const QString &prefix) const;
    bool canAddBand(BandType type) const;

    const Selection &selection() const { return m_selection; }
    void select(const Selection &selection);
    void selectObject(const QString &name);
    void selectBand(int band);
    void clearSelection() { select(Selection()); }

    // Edits. Each is one undo step; edits with the same non-empty merge key that follow each other become one
    // step (keys name the object: typing into a memo, moving it with the keys).

    // Replaces the object; toBand >= 0 moves it into that band. A new name must be free (AppError otherwise).
    void setObject(
        const QString &name, const ReportObject &value, const QString &mergeKey = QString(), int toBand = -1);
    void setObjectRect(const QString &name, const QRectF &rect, int toBand = -1);
    void setObjectText(const QString &name, const QString &text);
    // Keyboard nudges.
    void moveObject(const QString &name, const QPointF &delta);
    void resizeObject(const QString &name, const QSizeF &delta);

    // A new object of the kind with default settings; returns its name and selects it.
    QString addObject(int band, ObjectType type, const QRectF &rect);
    // Adds the object as given; an empty or taken name is replaced by a free one. Returns the name.
    QString addObject(int band, ReportObject object);
    void removeObject(const QString &name);

    // Raises AppError when the template may not have another band of the kind. Returns the band's index.
    int addBand(const Band &band);
    // The band with its objects.
    void removeBand(int band);
    // Replaces the band's settings; its objects stay.
    void setBand(int band, const Band &value, const QString &mergeKey = QString());
    void setSettings(const PageSetup &page, const FontSpec &font, bool twoPass, const QString &mergeKey = QString());

    // Applied by the undo commands.
    void apply(const Template &report, const Selection &selection);

Q_SIGNALS:
    void changed();
    void selectionChanged();
    void fileNameChanged();

private:
    void push(const Template &after, const Selection &selection, const QString &text, const QString &mergeKey);
    Selection valid(const Selection &selection) const;

    Template m_report;
    QString m_fileName;
    Selection m_selection;
    QUndoStack m_undo;
};

// Names shown for a band kind ("主数据" ...) and the prefix of new objects' names ("Memo" ...).
QString bandTitle(BandType type);
QString objectPrefix(ObjectType type);
// Millimetres kept to two decimals, so repeated nudges leave no rounding noise in the file.
double roundMm(double value);

} // namespace qorvith
