#pragma once

#include "client/core/SqlCatalogue.h"

#include <QDate>

// Rent in transit: the current tenancies whose room is paid up to a day of today's month and that have no bill of
// that month yet, i.e. the rent still to come this month. The statement inserts them into the work table wcb
// (fw_id, kh_id, glc, fw_code, zkhname, fwzj, jfdate, startdate, jzlx, kdrq, enddate, zjyxq); a settlement day 0
// becomes the month's last day. The home page's reading reminder and the analysis window both fill wcb with it.
SqlStatement RentInTransitInsert(const QDate &today);
