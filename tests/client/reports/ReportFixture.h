#pragma once

#include "TestServer.h"

#include "platform/base/Values.h"
#include "platform/data/Connection.h"
#include "platform/data/Dataset.h"

#include <QStringList>

// Three rooms in two offices; three tenants; two check-ins in March 2026 and two earlier tenancies of room A#101;
// four bills of February and March (one unpaid, two with empty fee parts); one check-out; advance rent, other
// expenses, depreciation, other income, a deposit refund and wages. The clock stands at 2026-03-15.
inline const char *const kReportFixture[] = {
    "insert into baseinfo (id, flag, code, dxze, expand30, yskye) values (21, 4, 'A#101', 'N101', '一区', 100), "
    "(22, 4, 'A#102', NULL, '一区', 50.5), (23, 4, 'B#201', 'N201', '二区', NULL)",
    "insert into baseinfo (id, flag, name, expand4) values (31, 2, '李明', '13800001111'), "
    "(32, 2, '王芳', '13900002222'), (33, 2, '赵强', '13700003333')",
    "insert into client_into (id, fw_id, fw_code, fwcode, glc, kh_id, zkhname, kdrq, oprname, sbyj, yjfy, rzds, "
    "rzqt, field1, ysje, hj, czje, yskye, jzlx, istrue) values "
    "(40, 21, 'A#101', 'N101', '一区', 31, '李明', '2026-03-02', '张会计', 3000, 1500, 30, 10, 20, 4560, 4400, 0, "
    "160, '月交租', 1), "
    "(41, 22, 'A#102', NULL, '一区', 32, '王芳', '2026-03-15 09:30:00', '李出纳', 2000, 1200, NULL, NULL, NULL, "
    "3200, 3200, NULL, 0, '季交租', 1), "
    "(42, 21, 'A#101', 'N101', '一区', 33, '赵强', '2025-06-01', '张会计', 1000, 800, 0, 0, 0, 1800, 1800, 0, 0, "
    "'半年交租', 0), "
    "(43, 21, 'A#101', 'N101', '一区', 33, '赵强', '2024-01-05', '张会计', 1000, 800, 0, 0, 0, 1800, 1800, 0, 0, "
    "'年交租', 0)",
    "insert into cb (id, fw_id, fw_code, fwcode, glc, kh_id, lxr, lxdh, thismonth, jzlx, fwzj, rsfy, lsfy, ydfy, "
    "mqfy, dsf, swf, field2, ysje, ssje, znj, isover, cldate, oprman_sf, oprman_cb, rsyl, lsyl, ydl, mqyl) values "
    "(50, 21, 'A#101', 'N101', '一区', 31, '李明', '13800001111', 202603, '月交租', 1500, 60, 45, 180, 9.5, 30, 10, "
    "NULL, 1834.5, 1834.5, 0, 1, '2026-03-10', '张会计', '王抄表', 4, 10, 150, 2), "
    "(51, 22, 'A#102', NULL, '一区', 32, '王芳', '13900002222', 202603, '季交租', 1200, NULL, 40, 100, 0, 20, NULL, "
    "15, 1375, NULL, NULL, 0, NULL, NULL, '王抄表', 0, 8, 80, 0), "
    "(52, 21, 'A#101', 'N101', '一区', 31, '李明', '13800001111', 202602, '月交租', 1500, 50, 40, 70, 0, 30, 10, "
    "NULL, 1700, 1700, 12.5, 1, '2026-03-10', '张会计', '王抄表', 3, 9, 60, 0), "
    "(53, 23, 'B#201', 'N201', '二区', 33, '赵强', '13700003333', 202602, '年交租', 800, 10, 10, 20, 0, 0, 0, "
    "NULL, 840, 840, 0, 1, '2026-03-01', '李出纳', '王抄表', 1, 2, 20, 0)",
    "insert into tf (id, fw_id, fw_code, glc, lxr, lxdh, jzlx, fwzj, tfdate, cldate, yj, thfz, rsfy, lsfy, ydfy, "
    "mqfy, dsf, swf, tfje) values (60, 23, 'B#201', '二区', '赵强', '13700003333', '年交租', 800, '2026-03-12', "
    "'2026-03-13', 1000, 200, 5, 6, 7, 0, 10, 0, 772)",
    "insert into baseinfo (id, flag, code, name, expand1, expand12, expand9, expand30) values "
    "(70, 6, 'A#101', '二季度租金预收', '800.50', NULL, '2026-03-05', '一区'), "
    "(71, 23, '维修费', '更换水表', NULL, 260, '2026-03-05', NULL), "
    "(72, 23, '办公费', '打印纸', NULL, 40, '2026-03-05', NULL), "
    "(73, 28, '空调', '空调折旧', NULL, 100, '2026-03-05', NULL), "
    "(74, 28, '家具', '家具摊销', NULL, 50, '2026-03-05', NULL), "
    "(75, 8, '停车', '停车费', NULL, 120, '2026-03-12', NULL), "
    "(76, 110, 'A#102', '门卡押金', NULL, 200, '2026-03-14', '一区'), "
    "(77, 6, 'B#201', '下月租金预收', '900', NULL, '2026-04-01', '二区')",
    "insert into gz (gz, isover, thismonth, oprdate) values (3000, 1, 202603, '2026-03-14'), "
    "(999, 0, 202603, '2026-03-14')",
};

// Each row as "value|value|..." of the fields, values in their plain text form.
inline QStringList rowsOf(platform::Dataset &rows, const QStringList &fields)
{
    QStringList out;
    for (int r = 0; r < rows.RecordCount(); ++r) {
        QStringList values;
        for (const QString &field : fields)
            values << platform::plainText(rows.Value(r, rows.FieldIndex(field)));
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

inline QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The sum of a field over every row.
inline double totalOf(platform::Dataset &rows, const QString &field)
{
    double total = 0;
    for (int r = 0; r < rows.RecordCount(); ++r)
        total += rows.Value(r, rows.FieldIndex(field)).toDouble();
    return total;
}

// How the engine names a missing table in its error text.
inline QString missingTableText(const QString &table)
{
    return testserver::wanted() ? QStringLiteral("relation \"%1\" does not exist").arg(table)
                                : QStringLiteral("no such table: ") + table;
}

// A second workstation's connection to the test's database (the server's schema, or the SQLite file).
inline QSqlDatabase openSecondWorkstation(const QString &dbPath, const QString &name)
{
    if (!testserver::wanted())
        return platform::data::openDatabase(dbPath, name);
    platform::data::ServerSettings server;
    server.port = 0; // the run's server, as libpq finds it (PGPORT)
    return platform::data::openServerDatabase(server, name);
}
