#pragma once

#include "client/billing/BatchReading.h"

#include <QList>

// The rooms a batch reading posts to: each let, with a tenant, a payment type and its February reading, and paid up
// to the day its March rent period begins. Written on the default connection in one transaction.
namespace bench {

void FillReadingData(int rooms);
// One March reading per room, a little above February's.
QList<StagedReading> MarchReadings(int rooms);

} // namespace bench
