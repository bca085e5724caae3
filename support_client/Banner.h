#pragma once

#include <QString>
#include <Qt>

namespace nuvreth {

// What the banner above the question list tells: nothing new yet, new questions, new announcements.
enum class News { None, Questions, Announcements };

QString BannerText(News news);
Qt::GlobalColor BannerColor(News news);

} // namespace nuvreth
