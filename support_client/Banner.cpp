/*
 * Maps the news state to the banner's wording and colour; News::None leaves the switch and gets
 * the welcome text in black, as would any value outside the enum.
 */
#include "support_client/Banner.h"

namespace nuvreth {

QString BannerText(News news)
{
    switch (news) {
    case News::Questions:
        return QStringLiteral("▲有新的问题与解答！");
    case News::Announcements:
        return QStringLiteral("★有新的系统公告，请查看！");
    case News::None:
        break;
    }
    return QStringLiteral("欢迎使用Tarnwell");
}

Qt::GlobalColor BannerColor(News news)
{
    switch (news) {
    case News::Questions:
        return Qt::red;
    case News::Announcements:
        return Qt::blue;
    case News::None:
        break;
    }
    return Qt::black;
}

} // namespace nuvreth
