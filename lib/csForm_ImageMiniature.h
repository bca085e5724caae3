#pragma once

#include <QIcon>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QThread>

class QListWidget;
class QStyledItemDelegate;

// One image file of the list.
struct TPicItem
{
    QString ItemName; // the file path, shown as the caption
    int ThumbIndex = 0; // index in Thumbnails
    int IconIndex = 0; // index in SmallIcons
    int Position = 0; // position in FileList
};

// Worker thread that makes 90 x 90 thumbnails of the image files in FileList and shows them in ListView as an icon
// view. The worker never touches a widget: it hands every finished thumbnail to the main thread, which keeps
// Thumbnails and updates the list. With no list view the work ends at once.
class TclassForm_ImageMiniature final : public QThread
{
    Q_OBJECT

public:
    static constexpr int ThumbSize = 90;

    // Starts the work at once unless CreateSuspended; set ListView and FileList first, then call start().
    explicit TclassForm_ImageMiniature(bool CreateSuspended = false, QObject *parent = nullptr);
    ~TclassForm_ImageMiniature() override;

    // Size of a W x H box's thumbnail of a source image: the longer side fills the box, halves rounded to even.
    static QSize ThumbnailSize(int W, int H, QSize source);
    // The source scaled to ThumbnailSize with a high-quality filter.
    static QImage MakeThumbnail(int W, int H, const QImage &source);
    // The thumbnail of an image, centred on a 90 x 90 image.
    static QImage FramedThumbnail(const QImage &source);

    int SortColumn = 0;
    QList<QImage> Thumbnails; // main thread only
    QPointer<QListWidget> ListView;
    QStringList FileList;
    QList<TPicItem> Items; // main thread only; the work hands them over
    QList<QIcon> SmallIcons; // main thread only

public Q_SLOTS:
    // Sorts the list's items by caption.
    void ColumnClicked(int column);

Q_SIGNALS:
    void ItemsReady(const QList<TPicItem> &items);
    void ThumbnailReady(int index, const QImage &thumbnail);

protected:
    void run() override;

private:
    void FillThumbnails();
    void ShowItems(const QList<TPicItem> &items);
    void AddThumbnail(int index, const QImage &thumbnail);

    QPointer<QStyledItemDelegate> m_delegate;
};
