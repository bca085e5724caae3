#pragma once

// Building A (安居苑) with room A#201 (id 500; rent 1219.35, house deposit 1000) vacant, and the tenants 陈静 (510) and
// 王芳 (511): the premises of the tests that follow one room's money through the windows.
inline const char *const kRoomA201Premises[] = {
    "insert into baseinfo (id, flag, code, expand4, expand18, tp1) values (90, 16, '安居苑', 'A', '房屋出租', '住宅')",
    "insert into baseinfo (id, flag, code, expand7, dxze, expand30, expand18, expand5, expand4, yj1, expand10, yskye, "
    "bm_id) values (500, 4, 'A#201', 'A', 'A201', '一区', '房屋出租', '1219.35', '1000', 1000, 0, 0, '500')",
    "insert into baseinfo (id, flag, code, name, expand2, expand4, istrue) values (510, 2, '510', '陈静', "
    "'440101199202021234', '13600004444', 1)",
    "insert into baseinfo (id, flag, code, name, expand2, expand4, istrue) values (511, 2, '511', '王芳', "
    "'440101199303031234', '13700005555', 1)",
};
