#pragma once

#include "client/billing/BillLookups.h"

#include <QSqlQuery>

// The columns the bill look-ups select and how a result row becomes a value, shared by the look-ups of one row and
// those of a batch. Each reader takes the index of its first column.

extern const char *const kBillRoomColumns; // baseinfo, kind 4
extern const char *const kBillTenancyColumns; // client_into
extern const char *const kTenantContactColumns; // baseinfo, kind 2
extern const char *const kPreviousBillColumns; // cb

BillRoom BillRoomOf(const QSqlQuery &q, int at = 0);
BillTenancy BillTenancyOf(const QSqlQuery &q, int at = 0);
TenantContact TenantContactOf(const QSqlQuery &q, int at = 0);
PreviousBill PreviousBillOf(const QSqlQuery &q, int at = 0);
