/*
 * Makes thumbnails on a worker thread and shows them in a list widget's icon view. The worker
 * builds one TPicItem per file and sends that list, then one framed thumbnail per file, through
 * queued signals. The slots run on the thread that owns this object and fill Items, SmallIcons and
 * Thumbnails there. The delegate reads Items and Thumbnails through its owner while painting, so
 * an item whose thumbnail has not arrived shows an empty box.
 */
#include "lib/csForm_ImageMiniature.h"

#include "platform/messages/FileIcons.h"

#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

constexpr int RecordRole = Qt::UserRole;

// num / den rounded to the nearest whole number, halves to the even one (both positive).
int roundHalfEven(qint64 num, qint64 den)
{
    // Example: 13500 / 200 gives q 67 with twiceRest 200 equal to den and q odd, so 68; 13300 /
    // 200 gives q 66, even, so it stays 66.
    qint64 q = num / den;
    const qint64 twiceRest = 2 * (num % den);
    if (twiceRest > den || (twiceRest == den && (q & 1)))
        ++q;
    return int(q);
}

// Draws an item of the icon view: its thumbnail centred at the top, the caption below, and a frame when selected.
class ThumbnailDelegate : public QStyledItemDelegate
{
public:
    ThumbnailDelegate(TclassForm_ImageMiniature *owner, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_owner(owner)
    { }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!inIconView(option)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        constexpr int size = TclassForm_ImageMiniature::ThumbSize;
        const QImage thumb = thumbnailOf(index);
        const QRect r = option.rect;
        const int w = thumb.isNull() ? size : thumb.width();
        const int h = thumb.isNull() ? size : thumb.height();
        // Centred across the item, as left + (width - w) / 2 in one division. Vertically it is
        // centred only in the top size-pixel box, so the caption keeps one place under any
        // thumbnail.
        const int x = (r.left() + r.left() + r.width() - w) / 2;
        const int y = (2 * r.top() + size - h) / 2;

        const QFontMetrics fm(option.font);
        const QRect caption(x, y + h + 3, std::max(0, r.right() - x), fm.height());
        // Eliding on the left keeps the end of the path, the file name, when the caption is too
        // wide.
        const QString text = fm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideLeft, caption.width());
        const bool selected = option.state & QStyle::State_Selected;

        painter->save();
        painter->setFont(option.font);
        if (selected)
            painter->fillRect(caption, QColor(0, 0, 255));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(caption, Qt::AlignLeft | Qt::AlignTop, text);
        painter->fillRect(QRect(x, y, w, h), option.palette.button());
        if (!thumb.isNull())
            painter->drawImage(x, y, thumb);
        if (selected) {
            painter->setPen(QColor(0, 128, 255));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRect(x, y, w - 1, h - 1));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!inIconView(option))
            return QStyledItemDelegate::sizeHint(option, index);
        constexpr int size = TclassForm_ImageMiniature::ThumbSize;
        return QSize(size + 10, size + 3 + QFontMetrics(option.font).height() + 4);
    }

private:
    static bool inIconView(const QStyleOptionViewItem &option)
    {
        const auto *view = qobject_cast<const QListView *>(option.widget);
        return view && view->viewMode() == QListView::IconMode;
    }

    QImage thumbnailOf(const QModelIndex &index) const
    {
        if (!m_owner)
            return {};
        // RecordRole holds the item's index in Items, set in ShowItems, so sorting the list keeps
        // the link to its thumbnail.
        const int record = index.data(RecordRole).toInt();
        if (record < 0 || record >= m_owner->Items.size())
            return {};
        const int thumb = m_owner->Items[record].ThumbIndex;
        // A thumbnail that has not arrived yet gives a null image, which paint draws as an empty
        // box.
        return thumb < m_owner->Thumbnails.size() ? m_owner->Thumbnails[thumb] : QImage();
    }

    QPointer<TclassForm_ImageMiniature> m_owner;
};

} // namespace

TclassForm_ImageMiniature::TclassForm_ImageMiniature(bool CreateSuspended, QObject *parent)
    : QThread(parent)
{
    // Queued, so ShowItems and AddThumbnail run in the thread this object belongs to, not in run;
    // queued signals arrive in the order sent, so the items are in place before their thumbnails.
    connect(this, &TclassForm_ImageMiniature::ItemsReady, this, &TclassForm_ImageMiniature::ShowItems,
        Qt::QueuedConnection);
    connect(this, &TclassForm_ImageMiniature::ThumbnailReady, this, &TclassForm_ImageMiniature::AddThumbnail,
        Qt::QueuedConnection);
    if (!CreateSuspended)
        start();
}

TclassForm_ImageMiniature::~TclassForm_ImageMiniature()
{
    // FillThumbnails checks for interruption before each file, so wait returns once the thumbnail
    // in progress is done.
    requestInterruption();
    wait();
}

QSize TclassForm_ImageMiniature::ThumbnailSize(int W, int H, QSize source)
{
    // The longer side takes the box's size: for 200 x 150 in 90 x 90, H becomes 67.5, rounded to
    // 68. A square source takes the second branch and stays 90 x 90.
    if (source.width() > source.height())
        H = roundHalfEven(qint64(W) * source.height(), source.width());
    else
        W = roundHalfEven(qint64(H) * source.width(), source.height());
    // A very thin picture still gives a visible line.
    return QSize(std::max(W, 1), std::max(H, 1));
}

QImage TclassForm_ImageMiniature::MakeThumbnail(int W, int H, const QImage &source)
{
    const QSize size = ThumbnailSize(W, H, source.size());
    return source.convertToFormat(QImage::Format_RGB32).scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage TclassForm_ImageMiniature::FramedThumbnail(const QImage &source)
{
    const QImage thumb = MakeThumbnail(ThumbSize, ThumbSize, source);
    QImage framed(ThumbSize, ThumbSize, QImage::Format_RGB32);
    framed.fill(Qt::white);
    QPainter painter(&framed);
    painter.drawImage((ThumbSize - thumb.width()) / 2, (ThumbSize - thumb.height()) / 2, thumb);
    return framed;
}

void TclassForm_ImageMiniature::run()
{
    try {
        FillThumbnails();
    } catch (...) {
        // Any failure ends the work quietly; the thumbnails made so far stay.
    }
}

// Runs on the worker thread: no widget is touched here.
void TclassForm_ImageMiniature::FillThumbnails()
{
    if (ListView.isNull())
        return;
    const QStringList files = FileList;
    QList<TPicItem> items;
    items.reserve(files.size());
    for (int i = 0; i < files.size(); ++i)
        items.append(TPicItem {files[i], i, i, i});
    emit ItemsReady(items);

    for (int i = 0; i < files.size(); ++i) {
        if (isInterruptionRequested())
            return;
        QImage source;
        if (!source.load(files[i]) || source.isNull())
            return;
        emit ThumbnailReady(i, FramedThumbnail(source));
    }
}

void TclassForm_ImageMiniature::ShowItems(const QList<TPicItem> &items)
{
    // Thumbnails is cleared here, so AddThumbnail's index check starts again from 0 for these
    // items.
    Items = items;
    Thumbnails.clear();
    SmallIcons.clear();
    if (!ListView)
        return;
    ListView->setViewMode(QListView::IconMode);
    ListView->setIconSize(QSize(ThumbSize, ThumbSize));
    ListView->setMovement(QListView::Static);
    ListView->setResizeMode(QListView::Adjust);
    // One delegate per list widget: parented to the list, it goes with it, and a new one is made
    // when ListView has changed.
    if (!m_delegate || m_delegate->parent() != ListView) {
        m_delegate = new ThumbnailDelegate(this, ListView);
        ListView->setItemDelegate(m_delegate);
    }

    const platform::FileIcons iconProvider; // by name: a listed file is not opened for its icon
    ListView->setUpdatesEnabled(false);
    ListView->clear();
    for (int i = 0; i < Items.size(); ++i) {
        const TPicItem &record = Items[i];
        // Icons are appended in item order, so IconIndex i names this icon; value gives an empty
        // icon for an index out of range.
        SmallIcons.append(iconProvider.icon(QFileInfo(record.ItemName)));
        auto *item = new QListWidgetItem(SmallIcons.value(record.IconIndex), record.ItemName);
        item->setData(RecordRole, i);
        ListView->addItem(item);
    }
    ListView->setUpdatesEnabled(true);
}

void TclassForm_ImageMiniature::AddThumbnail(int index, const QImage &thumbnail)
{
    // Only the next expected index is kept, so Thumbnails stays dense and in file order; a
    // thumbnail out of turn is dropped.
    if (index != Thumbnails.size())
        return;
    Thumbnails.append(thumbnail);
    if (ListView)
        ListView->viewport()->update();
}

void TclassForm_ImageMiniature::ColumnClicked(int column)
{
    SortColumn = column;
    if (ListView)
        ListView->sortItems(Qt::AscendingOrder);
}
