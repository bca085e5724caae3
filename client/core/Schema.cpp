/*
 * Holds the table definitions in SQLite's dialect and runs them on either engine. There are three
 * scripts: the shared tables and indexes, the per-connection temporary work tables, and the seed
 * for a new database. execScript rewrites a script for a server through serverScript's type rules,
 * then runs it statement by statement, raising on the first failure. CreateSchema runs the shared
 * and seed scripts inside one transaction, and EnsureServerSchema calls it at most once across
 * workstations by taking a lock and checking for maxvalue again. CreateDatabaseFile makes a new
 * SQLite file and removes it on any failure; CreateWorkTables must run on each connection, since
 * temporary tables exist only in the connection that made them.
 */
#include "client/core/Schema.h"

#include "platform/base/Error.h"
#include "platform/base/ErrorLog.h"
#include "platform/data/Connection.h"
#include "platform/data/Dialect.h"
#include "platform/data/Transaction.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace core {

namespace {

// Column conventions: dates are ISO text declared DATE; months are INTEGER yyyymm; yes/no columns are
// INTEGER NOT NULL DEFAULT 0 (istrue defaults to 1); money and numbers are REAL; texts compare without regard to
// case, except the operator password in baseinfo.expand1. Ids are issued through maxvalue and always given on insert.
const char *const kFileScript = R"SQL(
CREATE TABLE baseinfo (
    id INTEGER PRIMARY KEY,
    flag INTEGER,
    code TEXT COLLATE NOCASE,
    name TEXT COLLATE NOCASE,
    expand1 TEXT,
    expand2 TEXT COLLATE NOCASE,
    expand3 TEXT COLLATE NOCASE,
    expand4 TEXT COLLATE NOCASE,
    expand5 TEXT COLLATE NOCASE,
    expand6 TEXT COLLATE NOCASE,
    expand7 TEXT COLLATE NOCASE,
    expand8 INTEGER,
    expand9 DATE,
    expand10 INTEGER NOT NULL DEFAULT 0,
    expand11 INTEGER NOT NULL DEFAULT 0,
    expand12 REAL,
    expand13 REAL,
    expand14 REAL,
    expand15 DATE,
    expand16 DATE,
    expand17 INTEGER NOT NULL DEFAULT 0,
    expand18 TEXT COLLATE NOCASE,
    expand19 TEXT COLLATE NOCASE,
    expand20 TEXT COLLATE NOCASE,
    expand21 INTEGER NOT NULL DEFAULT 0,
    expand22 INTEGER NOT NULL DEFAULT 0,
    expand23 TEXT COLLATE NOCASE,
    expand25 INTEGER NOT NULL DEFAULT 0,
    expand30 TEXT COLLATE NOCASE,
    dxze TEXT COLLATE NOCASE,
    zdb TEXT COLLATE NOCASE,
    zjyxq DATE,
    yskye REAL,
    ckzj REAL,
    bm_id INTEGER,
    main_tree INTEGER,
    tp TEXT COLLATE NOCASE,
    tp1 TEXT COLLATE NOCASE,
    fwlx TEXT COLLATE NOCASE,
    field1 REAL,
    field2 REAL,
    field3 REAL,
    field4 REAL,
    field5 REAL,
    field6 REAL,
    z1 REAL,
    z2 REAL,
    z3 REAL,
    z4 REAL,
    yj1 REAL,
    yj2 REAL,
    yj3 REAL,
    yj4 REAL,
    is_field1 INTEGER NOT NULL DEFAULT 0,
    is_field2 INTEGER NOT NULL DEFAULT 0,
    is_field3 INTEGER NOT NULL DEFAULT 0,
    is_field4 INTEGER NOT NULL DEFAULT 0,
    is_field5 INTEGER NOT NULL DEFAULT 0,
    is_field6 INTEGER NOT NULL DEFAULT 0,
    isby1 INTEGER NOT NULL DEFAULT 0,
    isby2 INTEGER NOT NULL DEFAULT 0,
    isby3 INTEGER NOT NULL DEFAULT 0,
    isby4 INTEGER NOT NULL DEFAULT 0,
    isby5 INTEGER NOT NULL DEFAULT 0,
    isby6 INTEGER NOT NULL DEFAULT 0,
    isby7 INTEGER NOT NULL DEFAULT 0,
    isby8 INTEGER NOT NULL DEFAULT 0,
    isby9 INTEGER NOT NULL DEFAULT 0,
    isby21 INTEGER NOT NULL DEFAULT 0,
    isby22 INTEGER NOT NULL DEFAULT 0,
    isby23 INTEGER NOT NULL DEFAULT 0,
    isby24 INTEGER NOT NULL DEFAULT 0,
    isby25 INTEGER NOT NULL DEFAULT 0,
    isby26 INTEGER NOT NULL DEFAULT 0,
    istrue INTEGER NOT NULL DEFAULT 1,
    clientflag TEXT COLLATE NOCASE
);

CREATE TABLE baseinfo1 (
    id INTEGER PRIMARY KEY,
    flag INTEGER,
    code TEXT COLLATE NOCASE,
    name TEXT COLLATE NOCASE,
    expand1 TEXT COLLATE NOCASE,
    expand2 TEXT COLLATE NOCASE,
    expand3 TEXT COLLATE NOCASE,
    expand4 TEXT COLLATE NOCASE,
    expand5 TEXT COLLATE NOCASE,
    expand9 DATE,
    expand10 DATE,
    expand11 INTEGER NOT NULL DEFAULT 0,
    memo1 TEXT COLLATE NOCASE,
    memo2 TEXT COLLATE NOCASE,
    memo3 TEXT COLLATE NOCASE,
    memo4 TEXT COLLATE NOCASE,
    memo5 TEXT COLLATE NOCASE,
    clientflag TEXT COLLATE NOCASE
);

CREATE TABLE client_into (
    id INTEGER PRIMARY KEY,
    fw_id INTEGER,
    fw_code TEXT COLLATE NOCASE,
    fwcode TEXT COLLATE NOCASE,
    glc TEXT COLLATE NOCASE,
    kh_id INTEGER,
    zkhname TEXT COLLATE NOCASE,
    lxdh TEXT COLLATE NOCASE,
    sfzh TEXT COLLATE NOCASE,
    kh_id1 INTEGER,
    kh_id2 INTEGER,
    kh_id3 INTEGER,
    kh_id4 INTEGER,
    kh_id5 INTEGER,
    jznum INTEGER,
    startdate DATE,
    enddate DATE,
    jfdate INTEGER,
    jzlx TEXT COLLATE NOCASE,
    jzlx_old TEXT COLLATE NOCASE,
    jzlx_id INTEGER,
    fwzj REAL,
    rzfzts INTEGER,
    yjfy REAL,
    sbyj REAL,
    yj1 REAL,
    yj2 REAL,
    yj3 REAL,
    yj4 REAL,
    rzds REAL,
    rzqt REAL,
    field1 REAL,
    field2 REAL,
    field3 REAL,
    field4 REAL,
    field5 REAL,
    field6 REAL,
    rzzf REAL,
    ysje REAL,
    hj REAL,
    yskye REAL,
    dxze TEXT COLLATE NOCASE,
    kdrq DATE,
    kdr TEXT COLLATE NOCASE,
    oprname TEXT COLLATE NOCASE,
    zjyxq DATE,
    zjyxq_zx DATE,
    zjdzrq DATE,
    rs REAL,
    ls REAL,
    df REAL,
    mq REAL,
    cs_cb_date DATE,
    jsrq DATE,
    zpq INTEGER,
    czje REAL,
    yjfz INTEGER,
    isdsf INTEGER NOT NULL DEFAULT 0,
    isswf INTEGER NOT NULL DEFAULT 0,
    isls INTEGER NOT NULL DEFAULT 0,
    isrs INTEGER NOT NULL DEFAULT 0,
    isdf INTEGER NOT NULL DEFAULT 0,
    ismq INTEGER NOT NULL DEFAULT 0,
    memo TEXT COLLATE NOCASE,
    istrue INTEGER NOT NULL DEFAULT 1,
    tfdate DATE,
    clientflag TEXT COLLATE NOCASE
);

CREATE TABLE cb (
    id INTEGER PRIMARY KEY,
    fw_id INTEGER,
    fw_code TEXT COLLATE NOCASE,
    fwcode TEXT COLLATE NOCASE,
    glc TEXT COLLATE NOCASE,
    zsb TEXT COLLATE NOCASE,
    zdb TEXT COLLATE NOCASE,
    kh_id INTEGER,
    lxr TEXT COLLATE NOCASE,
    lxdh TEXT COLLATE NOCASE,
    sfzh TEXT COLLATE NOCASE,
    mans INTEGER,
    thismonth INTEGER,
    upthismonth INTEGER,
    cb_year TEXT COLLATE NOCASE,
    cb_month TEXT COLLATE NOCASE,
    cbdatetime DATE,
    up_cbdatetime DATE,
    cb_update DATE,
    cb_thisdate DATE,
    zfdate DATE,
    jzlx TEXT COLLATE NOCASE,
    jfdate INTEGER,
    jfdate1 TEXT COLLATE NOCASE,
    zjyxq DATE,
    istrue INTEGER NOT NULL DEFAULT 1,
    isover INTEGER NOT NULL DEFAULT 0,
    iscb INTEGER NOT NULL DEFAULT 0,
    isqdtf INTEGER NOT NULL DEFAULT 0,
    isrs INTEGER NOT NULL DEFAULT 0,
    isls INTEGER NOT NULL DEFAULT 0,
    isdb INTEGER NOT NULL DEFAULT 0,
    ismq INTEGER NOT NULL DEFAULT 0,
    uprs REAL,
    upls REAL,
    upydl REAL,
    upmqyl REAL,
    rs REAL,
    ls REAL,
    df REAL,
    mq REAL,
    rsyl REAL,
    lsyl REAL,
    ydl REAL,
    mqyl REAL,
    rsprice REAL,
    sfprice REAL,
    dfprice REAL,
    mqprice REAL,
    rsfy REAL,
    lsfy REAL,
    ydfy REAL,
    mqfy REAL,
    up_rs1 REAL,
    up_ls1 REAL,
    up_db1 REAL,
    up_mq1 REAL,
    fwzj REAL,
    dsf REAL,
    swf REAL,
    dsf1 REAL,
    swf1 REAL,
    field1 REAL,
    field2 REAL,
    field3 REAL,
    field4 REAL,
    field5 REAL,
    field6 REAL,
    zj REAL,
    znj REAL,
    qfday INTEGER,
    ysje REAL,
    ssje REAL,
    yskye REAL,
    up_yskye REAL,
    dxze TEXT COLLATE NOCASE,
    cldate DATE,
    oprman_cb TEXT COLLATE NOCASE,
    oprman_sf TEXT COLLATE NOCASE,
    otherfy REAL,
    otherfy_dq INTEGER,
    tfts INTEGER,
    tfzts INTEGER,
    istq INTEGER NOT NULL DEFAULT 0,
    clientflag TEXT COLLATE NOCASE
);

CREATE TABLE tf (
    id INTEGER PRIMARY KEY,
    fw_id INTEGER,
    fw_code TEXT COLLATE NOCASE,
    glc TEXT COLLATE NOCASE,
    lxr TEXT COLLATE NOCASE,
    lxdh TEXT COLLATE NOCASE,
    jzlx TEXT COLLATE NOCASE,
    fwzj REAL,
    tfdate DATE,
    cldate DATE,
    yj REAL,
    yj1 REAL,
    yj2 REAL,
    yj3 REAL,
    yj4 REAL,
    yskye REAL,
    thfz REAL,
    wyj REAL,
    dsf REAL,
    swf REAL,
    field1 REAL,
    field2 REAL,
    field3 REAL,
    field4 REAL,
    field5 REAL,
    field6 REAL,
    rsyl1 REAL,
    lsyl1 REAL,
    ydl1 REAL,
    mqyl1 REAL,
    uprs REAL,
    upls REAL,
    upydl REAL,
    upmqyl REAL,
    rskd REAL,
    lskd REAL,
    dbkd REAL,
    mqkd REAL,
    rsfy REAL,
    lsfy REAL,
    ydfy REAL,
    mqfy REAL,
    tfje REAL,
    dxze TEXT COLLATE NOCASE,
    kdr TEXT COLLATE NOCASE,
    tfts INTEGER,
    tfzts INTEGER,
    istq INTEGER NOT NULL DEFAULT 0,
    clientflag TEXT COLLATE NOCASE
);

CREATE TABLE cs (
    comp TEXT COLLATE NOCASE,
    lxdh TEXT COLLATE NOCASE,
    mrjz INTEGER,
    znl REAL,
    fday INTEGER,
    khbh REAL,
    start_n INTEGER,
    ismoney INTEGER NOT NULL DEFAULT 0,
    iscb INTEGER NOT NULL DEFAULT 0,
    rs REAL,
    ls REAL,
    df REAL,
    mq REAL,
    rs2 REAL,
    ls2 REAL,
    df2 REAL,
    mq2 REAL,
    md1 REAL,
    md2 INTEGER,
    md3 INTEGER NOT NULL DEFAULT 0,
    dd1 REAL,
    dd2 INTEGER,
    dd3 INTEGER NOT NULL DEFAULT 0,
    rs1 INTEGER NOT NULL DEFAULT 0,
    ls1 INTEGER NOT NULL DEFAULT 0,
    db1 INTEGER NOT NULL DEFAULT 0,
    mq1 INTEGER NOT NULL DEFAULT 0,
    rs11 INTEGER NOT NULL DEFAULT 0,
    ls11 INTEGER NOT NULL DEFAULT 0,
    db11 INTEGER NOT NULL DEFAULT 0,
    mq11 INTEGER NOT NULL DEFAULT 0,
    rs3 REAL,
    ls3 REAL,
    df3 REAL,
    mq3 REAL,
    kf INTEGER NOT NULL DEFAULT 0,
    rz INTEGER NOT NULL DEFAULT 0,
    sf INTEGER NOT NULL DEFAULT 0,
    tf INTEGER NOT NULL DEFAULT 0,
    mx INTEGER NOT NULL DEFAULT 0,
    xjl INTEGER NOT NULL DEFAULT 0,
    iszc INTEGER NOT NULL DEFAULT 0,
    currdate DATE,
    start_y TEXT COLLATE NOCASE,
    ClientFlag TEXT COLLATE NOCASE
);

CREATE TABLE maxvalue (
    tablename TEXT COLLATE NOCASE,
    id INTEGER
);

CREATE TABLE log (
    oprdate DATETIME,
    oprman TEXT COLLATE NOCASE,
    oprtype TEXT COLLATE NOCASE,
    memo TEXT COLLATE NOCASE
);

CREATE TABLE emp (
    emptype_id INTEGER,
    dept_id INTEGER
);

CREATE TABLE gz (
    gz REAL,
    isover INTEGER NOT NULL DEFAULT 0,
    thismonth INTEGER,
    oprdate DATE
);

CREATE TABLE dx (
    thismonth INTEGER,
    glc TEXT COLLATE NOCASE,
    fw_code TEXT COLLATE NOCASE,
    lxr TEXT COLLATE NOCASE,
    lxdh TEXT COLLATE NOCASE,
    ysje REAL,
    fbr TEXT COLLATE NOCASE,
    fbrq DATE
);

CREATE TABLE mon (
    thismonth INTEGER,
    into_rs INTEGER,
    into_je REAL,
    xlf REAL,
    pcf REAL,
    czfy REAL,
    whfy REAL,
    ysje REAL,
    ssje REAL,
    lsyl REAL,
    lsje REAL,
    rsyl REAL,
    rsje REAL,
    ydl REAL,
    ydje REAL,
    mqyl REAL,
    mqje REAL,
    zj REAL,
    dsf REAL,
    swf REAL,
    qtfy REAL,
    dqgf REAL
);

CREATE TABLE yb (
    thismonth INTEGER,
    field1 REAL,
    field2 REAL,
    field3 REAL,
    field4 REAL,
    field5 REAL,
    field6 REAL,
    yj REAL,
    zj REAL,
    dsf REAL,
    qtf REAL,
    ssje REAL,
    ysje REAL,
    czf REAL,
    wx REAL,
    gz REAL,
    pcf REAL,
    lsf REAL,
    rsf REAL,
    df REAL,
    mqf REAL,
    cqgf REAL,
    znj REAL,
    wsfy REAL,
    wh REAL,
    zjtx REAL
);

CREATE TABLE dz (
    thismonth INTEGER,
    memo TEXT COLLATE NOCASE
);

CREATE TABLE tf1 (
    tf_id INTEGER,
    memo TEXT COLLATE NOCASE
);

CREATE TABLE Tessup_wt (
    title TEXT COLLATE NOCASE,
    memo TEXT COLLATE NOCASE
);

CREATE INDEX ix_baseinfo_flag_code ON baseinfo (flag, code);
CREATE INDEX ix_baseinfo_flag_expand4 ON baseinfo (flag, expand4);
CREATE INDEX ix_baseinfo_flag_expand7 ON baseinfo (flag, expand7);
CREATE INDEX ix_baseinfo_flag_expand8 ON baseinfo (flag, expand8);
CREATE INDEX ix_baseinfo_flag_bm_id ON baseinfo (flag, bm_id);
CREATE INDEX ix_baseinfo_flag_expand9 ON baseinfo (flag, expand9);
CREATE INDEX ix_baseinfo1_flag_code ON baseinfo1 (flag, code);
CREATE INDEX ix_client_into_fw_id ON client_into (fw_id, istrue);
CREATE INDEX ix_client_into_kh_id ON client_into (kh_id);
CREATE INDEX ix_client_into_istrue ON client_into (istrue, kdrq);
CREATE INDEX ix_client_into_kdrq ON client_into (kdrq);
CREATE INDEX ix_client_into_fw_code ON client_into (fw_code, kdrq);
CREATE INDEX ix_cb_fw_id ON cb (fw_id, thismonth);
CREATE INDEX ix_cb_thismonth ON cb (thismonth);
CREATE INDEX ix_cb_isover ON cb (isover, fw_id);
CREATE INDEX ix_cb_kh_id ON cb (kh_id);
CREATE INDEX ix_cb_cldate ON cb (cldate);
CREATE INDEX ix_cb_fw_code ON cb (fw_code, thismonth);
CREATE INDEX ix_tf_fw_id ON tf (fw_id);
CREATE INDEX ix_tf_tfdate ON tf (tfdate);
CREATE INDEX ix_tf_cldate ON tf (cldate);
CREATE INDEX ix_tf_fw_code ON tf (fw_code, cldate);
CREATE INDEX ix_maxvalue ON maxvalue (tablename, id);
CREATE INDEX ix_gz_thismonth ON gz (thismonth);
CREATE INDEX ix_gz_oprdate ON gz (oprdate);
CREATE INDEX ix_dx_thismonth ON dx (thismonth);
)SQL";

// Per-connection scratch and work tables: each workstation fills and reads its own rows.
const char *const kWorkScript = R"SQL(
CREATE TEMP TABLE IF NOT EXISTS dzday (
    thismonth TEXT,
    glc TEXT COLLATE NOCASE,
    czy TEXT COLLATE NOCASE,
    sfr TEXT COLLATE NOCASE,
    field1 REAL DEFAULT 0,
    field2 REAL DEFAULT 0,
    field3 REAL DEFAULT 0,
    field4 REAL DEFAULT 0,
    field5 REAL DEFAULT 0,
    field6 REAL DEFAULT 0,
    yj REAL DEFAULT 0,
    zj REAL DEFAULT 0,
    dsf REAL DEFAULT 0,
    qtf REAL DEFAULT 0,
    ssje REAL DEFAULT 0,
    ysje REAL DEFAULT 0,
    czf REAL DEFAULT 0,
    gz REAL DEFAULT 0,
    wx REAL DEFAULT 0,
    wh REAL DEFAULT 0,
    zjtx REAL DEFAULT 0,
    pcf REAL DEFAULT 0,
    cqgf REAL DEFAULT 0,
    lsf REAL DEFAULT 0,
    rsf REAL DEFAULT 0,
    df REAL DEFAULT 0,
    mqf REAL DEFAULT 0,
    znj REAL DEFAULT 0,
    wyj REAL DEFAULT 0,
    tyj REAL DEFAULT 0
);

CREATE TEMP TABLE IF NOT EXISTS stat_yb1 (
    fw_code TEXT COLLATE NOCASE,
    lxdh TEXT COLLATE NOCASE,
    khname TEXT COLLATE NOCASE,
    thismonth TEXT,
    ys_zj REAL DEFAULT 0,
    ys_sd REAL DEFAULT 0,
    ys_qt REAL DEFAULT 0,
    ys_hj REAL DEFAULT 0,
    ss_zj REAL DEFAULT 0,
    ss_sd REAL DEFAULT 0,
    ss_qt REAL DEFAULT 0,
    ss_znj REAL DEFAULT 0,
    ss_hj REAL DEFAULT 0,
    qf_zj REAL DEFAULT 0,
    qf_sd REAL DEFAULT 0,
    qf_qt REAL DEFAULT 0,
    qf_hj REAL DEFAULT 0
);

CREATE TEMP TABLE IF NOT EXISTS cb1 (
    lxr TEXT COLLATE NOCASE,
    fw_code TEXT COLLATE NOCASE,
    thismonth INTEGER,
    ysje REAL,
    fwzj REAL,
    rsfy REAL,
    lsfy REAL,
    ydfy REAL,
    mqfy REAL,
    dsf REAL,
    swf REAL,
    field1 REAL,
    field2 REAL,
    field3 REAL,
    field4 REAL,
    field5 REAL,
    field6 REAL,
    znj REAL,
    ssje REAL,
    xzje REAL,
    tfje REAL,
    rs1 REAL,
    rs2 REAL,
    rsyl REAL,
    ls1 REAL,
    ls2 REAL,
    lsyl REAL,
    db1 REAL,
    db2 REAL,
    dbyl REAL,
    mq1 REAL,
    mq2 REAL,
    mqyl REAL,
    xzrq DATE,
    tfrq DATE,
    px INTEGER -- the order of the lines: paid bills, unpaid bills, check-ins, check-outs, each by id
);

CREATE TEMP TABLE IF NOT EXISTS sfyk (
    glc TEXT COLLATE NOCASE,
    zsb TEXT COLLATE NOCASE,
    thismonth INTEGER,
    sfsr REAL
);

CREATE TEMP TABLE IF NOT EXISTS stat_qt (
    title TEXT COLLATE NOCASE,
    qtsr REAL,
    zjys REAL,
    qtzc REAL,
    zj REAL,
    df REAL,
    hj REAL,
    px INTEGER
);

CREATE TEMP TABLE IF NOT EXISTS tmp_xzt (
    fw_id INTEGER,
    glc TEXT COLLATE NOCASE,
    fw_code TEXT COLLATE NOCASE,
    day1 INTEGER, day2 INTEGER, day3 INTEGER, day4 INTEGER, day5 INTEGER, day6 INTEGER, day7 INTEGER,
    day8 INTEGER, day9 INTEGER, day10 INTEGER, day11 INTEGER, day12 INTEGER, day13 INTEGER, day14 INTEGER,
    day15 INTEGER, day16 INTEGER, day17 INTEGER, day18 INTEGER, day19 INTEGER, day20 INTEGER, day21 INTEGER,
    day22 INTEGER, day23 INTEGER, day24 INTEGER, day25 INTEGER, day26 INTEGER, day27 INTEGER, day28 INTEGER,
    day29 INTEGER, day30 INTEGER, day31 INTEGER,
    hjts INTEGER
);

CREATE TEMP TABLE IF NOT EXISTS wcb (
    fw_id INTEGER,
    kh_id INTEGER,
    glc TEXT COLLATE NOCASE,
    fw_code TEXT COLLATE NOCASE,
    zkhname TEXT COLLATE NOCASE,
    jzlx TEXT COLLATE NOCASE,
    fwzj REAL,
    jfdate INTEGER,
    startdate DATE,
    enddate DATE,
    kdrq DATE,
    zjyxq DATE,
    rs REAL,
    ls REAL,
    df REAL,
    mq REAL,
    rsyl REAL,
    lsyl REAL,
    ydl REAL,
    mqyl REAL,
    ts INTEGER
);

CREATE TEMP TABLE IF NOT EXISTS wcb1 (
    glc TEXT COLLATE NOCASE,
    fw_code TEXT COLLATE NOCASE,
    zkhname TEXT COLLATE NOCASE,
    jzlx TEXT COLLATE NOCASE,
    fwzj REAL,
    jfdate INTEGER,
    startdate DATE,
    kdrq DATE,
    enddate DATE,
    zjyxq DATE
);

CREATE TEMP TABLE IF NOT EXISTS plcb (
    rid INTEGER PRIMARY KEY AUTOINCREMENT,
    ts INTEGER,
    fw_id INTEGER,
    fw_code TEXT COLLATE NOCASE,
    zkhname TEXT COLLATE NOCASE,
    glc TEXT COLLATE NOCASE,
    jzlx TEXT COLLATE NOCASE,
    rsyl REAL,
    lsyl REAL,
    ydl REAL,
    mqyl REAL,
    rs REAL,
    ls REAL,
    df REAL,
    mq REAL
);

CREATE TEMP TABLE IF NOT EXISTS ycfx (
    ycfx TEXT COLLATE NOCASE,
    lxr TEXT COLLATE NOCASE,
    glc TEXT COLLATE NOCASE,
    fw_code TEXT COLLATE NOCASE,
    fwcode TEXT COLLATE NOCASE,
    fwlx TEXT COLLATE NOCASE,
    jzlx TEXT COLLATE NOCASE,
    sbjc TEXT COLLATE NOCASE,
    qtsm TEXT COLLATE NOCASE,
    mj TEXT COLLATE NOCASE,
    uprs REAL,
    rs REAL,
    rsyl REAL,
    upls REAL,
    ls REAL,
    lsyl REAL,
    upydl REAL,
    df REAL,
    ydl REAL,
    upmqyl REAL,
    mq REAL,
    mqyl REAL,
    rsyl_up REAL,
    lsyl_up REAL,
    ydl_up REAL,
    mqyl_up REAL,
    rscy REAL,
    lscy REAL,
    dbcy REAL,
    mqcy REAL,
    isrs INTEGER NOT NULL DEFAULT 0,
    isls INTEGER NOT NULL DEFAULT 0,
    isdb INTEGER NOT NULL DEFAULT 0,
    ismq INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX IF NOT EXISTS temp.ix_wcb_fw_id ON wcb (fw_id);
CREATE INDEX IF NOT EXISTS temp.ix_cb1_px ON cb1 (px);
CREATE INDEX IF NOT EXISTS temp.ix_dzday_thismonth ON dzday (thismonth);
)SQL";

// What a new database starts with: twelve master-data rows (ids 1 to 12, which the data reset keeps), the id table
// continuing after them, and the one settings row.
const char *const kSeedScript = R"SQL(
INSERT INTO baseinfo (id, flag, code, name, clientflag) VALUES
    (1, 9, 'system', '系统管理员', '6666666666'),
    (2, 13, '单间', '单间', '6666666666'),
    (3, 13, '一房一厅', '一房一厅', '6666666666'),
    (4, 13, '两房一厅', '两房一厅', '6666666666'),
    (5, 16, 'A栋', 'A栋', '6666666666'),
    (6, 22, '维修费', '维修费', '6666666666'),
    (7, 22, '办公费', '办公费', '6666666666'),
    (8, 114, '停车费', '停车费', '6666666666'),
    (9, 114, '其他收入', '其他收入', '6666666666'),
    (10, 115, '个人', '个人', '6666666666'),
    (11, 115, '企业', '企业', '6666666666'),
    (12, 21, '水电维修', '水电维修', '6666666666');

UPDATE baseinfo SET expand1 = '',
    expand10 = 1, expand11 = 1, expand17 = 1, expand21 = 1, expand22 = 1, expand25 = 1, is_field1 = 1,
    is_field2 = 1, is_field3 = 1, is_field4 = 1, is_field5 = 1, is_field6 = 1, isby1 = 1, isby2 = 1,
    isby3 = 1, isby4 = 1, isby5 = 1, isby6 = 1, isby7 = 1, isby8 = 1, isby9 = 1, isby21 = 1, isby22 = 1,
    isby23 = 1, isby24 = 1, isby25 = 1, isby26 = 1
WHERE id = 1;

UPDATE baseinfo SET expand4 = 'A', expand18 = '房屋出租', tp1 = '住宅' WHERE id = 5;

INSERT INTO maxvalue (tablename, id) VALUES ('baseinfo', 12);

INSERT INTO cs (comp, lxdh, mrjz, znl, fday, khbh, start_n, rs, ls, df, mq, rs2, ls2, df2, mq2,
                md1, md2, dd1, dd2, rs3, ls3, df3, mq3, start_y, ClientFlag)
VALUES ('', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, '', '6666666666');
)SQL";

// The one definition above is written with SQLite's types. A server takes the same tables with its own: texts that
// compare without regard to case (citext), ids and whole numbers as bigint, money and amounts as numeric(19,4) as
// the original's currency type, the late-fee rates as double precision, dates as the same ISO texts (in text domains
// named for dates, so a query still knows them as dates).
QString serverScript(const QString &script)
{
    // Each rule is a case-sensitive regular expression applied to the whole script in turn, so
    // order matters. "TEXT COLLATE NOCASE" becomes citext before the bare TEXT rule could leave
    // "text COLLATE NOCASE", and AUTOINCREMENT and primary-key integers are rewritten before the
    // bare INTEGER rule. The replacements are in lower case, so later upper-case patterns never
    // match them again.
    QString out = script;
    // Examples: "expand12 REAL" becomes "expand12 numeric(19,4)", "znl REAL" becomes "znl double
    // precision" through the captured column name, "expand9 DATE" becomes "expand9 date_text", and
    // "rid INTEGER PRIMARY KEY AUTOINCREMENT" becomes an identity column. The server always places
    // an index in its table's schema and takes no schema prefix, so the temp. prefix is dropped.
    const std::pair<const char *, const char *> rules[] = {
        {R"(\bTEXT COLLATE NOCASE\b)", "citext"},
        {R"(\bINTEGER PRIMARY KEY AUTOINCREMENT\b)", "bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"},
        {R"(\bINTEGER PRIMARY KEY\b)", "bigint PRIMARY KEY"},
        {R"(\bINTEGER\b)", "bigint"},
        {R"(\b(znl|khbh) REAL\b)", "\\1 double precision"},
        {R"(\bREAL\b)", "numeric(19,4)"},
        {R"(\bDATETIME\b)", "datetime_text"},
        {R"(\bDATE\b)", "date_text"},
        {R"(\bTEXT\b)", "text"},
        {R"(CREATE INDEX IF NOT EXISTS temp\.)", "CREATE INDEX IF NOT EXISTS "},
    };
    // The word boundaries keep each rule to whole words: DATE does not match inside DATETIME, and
    // "date_text" is not touched by the TEXT rule because the underscore joins it into one word.
    for (const auto &[pattern, replacement] : rules)
        out.replace(QRegularExpression(QString::fromLatin1(pattern)), QString::fromLatin1(replacement));
    return out;
}

void execScript(const QSqlDatabase &db, const char *script)
{
    // Decoded as UTF-8, which the Chinese names in the seed need.
    QString text = QString::fromUtf8(script);
    // Only the server's copy is rewritten; SQLite runs the script as written.
    if (platform::data::engineOf(db) == platform::data::Engine::Postgres)
        text = serverScript(text);
    // Statements are cut at every semicolon, so no statement in these scripts may hold one inside
    // a string or a comment; the cb1 column comment holds only commas.
    const QStringList statements = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &statement : statements) {
        const QString sql = statement.trimmed();
        // SkipEmptyParts drops only zero-length pieces; the whitespace after the last semicolon
        // trims to empty and is skipped here.
        if (sql.isEmpty())
            continue;
        QSqlQuery q(db);
        // Statements run without bound values, since the scripts carry their values inline.
        if (q.exec(sql))
            continue;
        // a workstation's role on a server that has no tables yet: only the database's owner makes them
        if (platform::data::isPermissionDenied(db, q.lastError())) {
            // The raw statement and the server's error go to the daily log, while the user gets
            // the explanation below.
            platform::keepInDailyLog(sql + QStringLiteral("\r\n") + q.lastError().text());
            throw platform::SqlError(
                QStringLiteral("建立数据表需要数据库的所有者:当前登录服务器的用户没有建立数据表的权限,数据表没有建立。"
                               "请在 login.ini 中以数据库的所有者(user=kelvora)运行 kelvora --create-schema。"));
        }
        // Any other failure raises with the failing statement, and the statements after it are not
        // run.
        throw platform::data::statementError(db, q.lastError(), sql);
    }
}

// Key of the transaction-scoped lock under which a server database gets its tables (a group of its own beside the
// record helpers' ids and codes).
constexpr int kSchemaLockGroup = 3;
// Group 3 keeps this lock apart from RecordHelpers' code locks (group 1, keyed by flag) and id
// locks (group 2, keyed by a name hash).
constexpr int kSchemaLockKey = 1;

} // namespace

// The commit is reached only when every script has succeeded; any failure throws past it.
void CreateSchema(const QSqlDatabase &db)
{
    platform::Transaction transaction(db);
    if (platform::data::engineOf(db) == platform::data::Engine::Postgres) {
        // citext and the date domains must exist before the rewritten scripts name them as column
        // types.
        execScript(db, "CREATE EXTENSION IF NOT EXISTS citext");
        // date columns hold ISO texts; their type names keep them known as dates
        execScript(db, "CREATE DOMAIN date_text AS text; CREATE DOMAIN datetime_text AS text");
    }
    execScript(db, kFileScript);
    // The seed records 12 for baseinfo in maxvalue, so NextId's first new baseinfo id is 13. Row 1
    // is the flag 9 operator, with every right column set to 1.
    execScript(db, kSeedScript);
    transaction.commit();
}

// Returns at once when maxvalue exists; the marker table alone decides, and the other required
// tables are not checked.
void EnsureServerSchema(const QSqlDatabase &db)
{
    const QString marker = QStringLiteral("maxvalue");
    if (platform::data::tableExists(db, marker))
        return;
    // Workstations connecting for the first time at once: one creates the tables, the others wait for it and then
    // find them.
    platform::Transaction transaction(db);
    // An empty lock statement, as on SQLite, means no lock is taken.
    const QString lockSql = platform::data::lockKeySql(platform::data::engineOf(db));
    if (!lockSql.isEmpty()) {
        QSqlQuery lock(db);
        lock.prepare(lockSql);
        lock.addBindValue(kSchemaLockGroup);
        lock.addBindValue(kSchemaLockKey);
        // A failed lock raises before any table is made.
        if (!lock.exec())
            throw platform::data::statementError(db, lock.lastError(), lockSql);
    }
    // Checked again under the lock, so a workstation that waited finds the tables made by the
    // lock's holder and creates nothing.
    if (!platform::data::tableExists(db, marker))
        CreateSchema(db);
    // Committing ends the transaction and with it the transaction-scoped lock, which lets the
    // waiting workstations go on.
    transaction.commit();
}

// Every statement of the work script uses IF NOT EXISTS, so a repeated call on the same connection
// creates nothing and leaves the rows already there.
void CreateWorkTables(const QSqlDatabase &db)
{
    execScript(db, kWorkScript);
}

QStringList RequiredTables()
{
    // The sixteen tables of the shared script, in its order; the temporary work tables are not
    // among them.
    QStringList tables;
    for (const char *name : {"baseinfo", "baseinfo1", "client_into", "cb", "tf", "cs", "maxvalue", "log", "emp", "gz",
             "dx", "mon", "yb", "dz", "tf1", "Tessup_wt"})
        tables << QString::fromLatin1(name);
    return tables;
}

void CreateDatabaseFile(const QString &path)
{
    // An existing file is never overwritten or reused.
    if (QFileInfo::exists(path))
        throw platform::AppError(QStringLiteral("数据库文件已存在: ") + path);
    // A separate named connection, opened and closed only here.
    const QString connection = QStringLiteral("kelvora_schema_create");
    try {
        QSqlDatabase db = platform::data::createDatabase(path, connection);
        // Owner only, before any data is written; SQLite gives its journal the same mode.
        if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw platform::FileError(QStringLiteral("无法设置数据库文件权限: ") + path);
        CreateSchema(db);
        // The handle is released before closeDatabase, so nothing in this function still refers to
        // the connection when it is closed.
        db = QSqlDatabase();
        platform::data::closeDatabase(connection);
    } catch (...) {
        // db has already gone out of scope with the try block. The connection is closed, then the
        // file and SQLite's journal, WAL and shared-memory side files are removed, and the
        // exception is rethrown unchanged.
        platform::data::closeDatabase(connection);
        QFile::remove(path);
        for (const char *suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        throw;
    }
}

} // namespace core
