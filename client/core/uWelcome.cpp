#include "client/core/uWelcome.h"

#include "client/core/AppState.h"
#include "client/core/DataModule.h"
#include "platform/messages/Messages.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Fills a pixmap of the given size and draws the text centred in bold white at half its height in
// pixels, so the 96×96 picture gets a 48-pixel letter. With an empty text only the fill shows, as
// in the thin 320×8 bar.
QPixmap picture(const QSize &size, const QColor &colour, const QString &text)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(size.height() / 2);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    return pixmap;
}

} // namespace

std::optional<QUrl> SupplierLinkUrl(const QString &text)
{
    // Trimmed first so that surrounding blanks cannot make the address invalid; blank text gives
    // nothing.
    QString address = text.trimmed();
    if (address.isEmpty())
        return std::nullopt;
    // a host name without a scheme, as login.ini usually gives it
    static const QRegularExpression bareHost(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)+"
                       "(?::[0-9]{1,5})?(?:[/?#].*)?$"));
    if (!address.contains(QLatin1String("://")) && bareHost.match(address).hasMatch())
        address = QStringLiteral("http://") + address;
    // StrictMode makes QUrl report malformed input as invalid rather than correcting it.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

bool OpenSupplierLink(const QString &text)
{
    const std::optional<QUrl> url = SupplierLinkUrl(text);
    if (!url) {
        // The refused text itself is not written to the log.
        qWarning().noquote() << "supplier link refused: not an http or https address";
        return false;
    }
    return platform::messages().openUrl(*url);
}

// CustomizeWindowHint switches off the default title-bar buttons, so the dialog shows only a
// title, a system menu and a close button.
TfrmWelcome::TfrmWelcome(QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowCloseButtonHint)
    , m_image1(new QLabel(this))
    , m_web(new QLabel(this))
{
    setObjectName(QStringLiteral("frmWelcome"));
    setWindowTitle(QStringLiteral("关于..."));
    const AppState &app = appState();

    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setPixmap(picture(QSize(96, 96), QColor(0x1f, 0x5f, 0x9f), QStringLiteral("K")));
    m_image1->installEventFilter(this);
    auto *image2 = new QLabel(this);
    image2->setObjectName(QStringLiteral("Image2"));
    image2->setPixmap(picture(QSize(320, 8), QColor(0x8f, 0xaf, 0xcf), QString()));
    auto *title = new QLabel(QStringLiteral("Kelvora(Dunmere)"), this);
    title->setObjectName(QStringLiteral("Label7"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 4);
    title->setFont(titleFont);

    struct Pair
    {
        const char *Name;
        const char *Caption;
        QString Value;
    };
    const Pair pairs[] = {{"lab_1", "企业名称：", app.SupplierCompany}, {"lab_2", "联系电话：", app.SupplierTel},
        {"lab_3", "电子邮箱：", app.SupplierEmail}, {"lab_4", "公司网站：", app.SupplierWeb},
        {"lab_5", "手机号码：", app.SupplierMobile}};
    auto *grid = new QGridLayout;
    int row = 0;
    for (const Pair &p : pairs) {
        // The web row reuses m_web, made in the initialiser list, so that the filter and the hand
        // cursor set below apply to the web address; every other row gets a new label.
        QLabel *value = QLatin1String(p.Name) == QLatin1String("lab_4") ? m_web : new QLabel(this);
        value->setObjectName(QString::fromLatin1(p.Name));
        value->setText(p.Value);
        // Plain text, so a contact text holding markup shows literally instead of being rendered.
        value->setTextFormat(Qt::PlainText);
        grid->addWidget(new QLabel(QString::fromUtf8(p.Caption), this), row, 0);
        grid->addWidget(value, row++, 1);
    }
    m_web->setCursor(Qt::PointingHandCursor);
    m_web->installEventFilter(this);

    auto *top = new QHBoxLayout;
    top->addWidget(m_image1);
    auto *texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addLayout(grid);
    top->addLayout(texts);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(image2);
    // fixed single border
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TfrmWelcome::eventFilter(QObject *watched, QEvent *event)
{
    // Only left-button presses are handled; every other event or button goes to the base class.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_web) {
            OpenSupplierLink(m_web->text());
            // The press is consumed even when the link was refused.
            return true;
        }
        if (watched == m_image1) {
            // a click on the picture closes the window, once the main window is up
            const QMainWindow *main = HasDM() ? DM().MainWindow() : nullptr;
            if (main && main->isVisible())
                close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
