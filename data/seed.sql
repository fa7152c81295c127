-- invdesk database: rows of a new database. The upgrade adds the rest
-- (url, size, timeout, real, delay, serial, xt/07, fpdm and bdy rows) and
-- replaces the plain initial password by its hash.

-- Serial link of the fiscal device.
INSERT INTO sys_bmzd (xm, bm, nr, bz) VALUES ('com', '01', 'COM1', '0');

INSERT INTO sys_bmzd (xm, bm, nr, bz) VALUES ('baudrate', '01', '9600', '0');

-- Invoicing options: ask before saving new customers and items, refresh the main list.
INSERT INTO sys_bmzd (xm, bm, nr, bz) VALUES ('kp', '01', '0', '0');

INSERT INTO sys_bmzd (xm, bm, nr, bz) VALUES ('kp', '02', '0', '0');

INSERT INTO sys_bmzd (xm, bm, nr, bz) VALUES ('kp', '03', '1', '0');

-- Kept and saved by the settings window only.
INSERT INTO sys_bmzd (xm, bm, nr, bz) VALUES ('xt', '02', '0', '0');

INSERT INTO sys_bmzd (xm, bm, nr, bz) VALUES ('lh', '01', '0', '0');

INSERT INTO sys_bmzd (xm, bm, nr, bz) VALUES ('kc', '01', '0', '0');

-- Current household number and declaration time limit (days).
INSERT INTO sys_bmzd (xm, bm, nr, bz) VALUES ('fhbh', '01', '0', '0');

INSERT INTO sys_bmzd (xm, bm, nr, bz) VALUES ('bssx', '01', '10', '0');

-- Template opened after login.
INSERT INTO sys_bmzd (xm, bm, nr, bz) VALUES ('default', '01', '00000.xml', '0');

-- Delivered invoice kinds.
INSERT INTO sys_template (template, templatename, bz) VALUES ('00000.xml', '北京市国家税务局通用机打发票', TRUE);

INSERT INTO sys_template (template, templatename, bz) VALUES ('00001.xml', '北京市国家税务局通用机打发票(收购凭证)', TRUE);

INSERT INTO sys_template (template, templatename, bz) VALUES ('00002.xml', '北京市国家税务局通用机打发票(供暖)', TRUE);

-- Built-in technical maintenance operator; initial password 000000.
INSERT INTO t_user (u_id, u_name, u_password, qx, u_yd, u_note) VALUES ('00', '系统管理员', '000000', '技术维护人员', NULL, NULL);
