-- invdesk database: tables and indexes of a new database.
-- Portable between SQLite 3.40 and PostgreSQL 15. The loader replaces {{AUTOID}}
-- with the engine's auto-increment integer primary key definition.
-- fp_ty and fp_itemsnew are created by the schema upgrade, and the upgrade adds
-- fp_qjjycx.fphmq/fphmz, dm_kpxm.gg, fp_ty.badjh and dj_nsrxx.jqbh itself.
-- The views fp_xsfp and fp_items live in views.sql (they need fp_ty/fp_itemsnew).

-- Settings dictionary: key, sub-key, value, remark.
CREATE TABLE sys_bmzd (
  xm VARCHAR(20) NOT NULL,
  bm VARCHAR(20) NOT NULL,
  nr VARCHAR(255),
  bz VARCHAR(50),
  PRIMARY KEY (xm, bm)
);

-- Print template registry.
CREATE TABLE sys_template (
  template VARCHAR(50) NOT NULL PRIMARY KEY,
  templatename VARCHAR(100),
  bz BOOLEAN
);

-- Operators. u_password holds a password hash once the upgrade has run.
CREATE TABLE t_user (
  u_id VARCHAR(2) NOT NULL PRIMARY KEY,
  u_name VARCHAR(10),
  u_password VARCHAR(128),
  qx VARCHAR(20),
  u_yd VARCHAR(2),
  u_note VARCHAR(30)
);

-- Taxpayer registration (one row, rewritten from the device).
CREATE TABLE dj_nsrxx (
  skkbh VARCHAR(16),
  skkkl VARCHAR(16),
  yyqyrq DATE,
  yyyxrq DATE,
  nsrmc VARCHAR(200),
  nsrbm VARCHAR(16),
  nsrsbh VARCHAR(20) NOT NULL PRIMARY KEY,
  zgfjdm VARCHAR(20),
  sbfs VARCHAR(10),
  kpjzrq DATE,
  fpxe BIGINT,
  fpyxe BIGINT,
  tpyxe BIGINT,
  zgswjgmc VARCHAR(100),
  khyh VARCHAR(100),
  yhzh VARCHAR(50),
  lxdz VARCHAR(200),
  dhhm VARCHAR(50),
  gsdjh VARCHAR(50),
  skr VARCHAR(50)
);

-- Households (sub-accounts) of a taxpayer.
CREATE TABLE sys_fh (
  fhbh INTEGER NOT NULL,
  fhmc VARCHAR(100),
  nsrdjh VARCHAR(20) NOT NULL,
  PRIMARY KEY (nsrdjh, fhbh)
);

-- Tax items of the taxpayer; inserted positionally in this column order.
CREATE TABLE fp_qyyphd (
  szsmsyh INTEGER NOT NULL PRIMARY KEY,
  szxmdm VARCHAR(8),
  sl INTEGER,
  jyxmzwmc VARCHAR(40),
  jyxmywmc VARCHAR(40)
);

-- Invoice register, one row per issued, refund or void invoice.
-- Inserted positionally in this column order: keep it.
-- A refund is a new invoice with its own number from the device
-- (the refunded number is in yfphm), so the invoice key is unique.
CREATE TABLE fp_zb (
  nsrdjh VARCHAR(20) NOT NULL,
  fpdm VARCHAR(20) NOT NULL,
  fphm INTEGER NOT NULL,
  kprq DATE,
  skm VARCHAR(30),
  fkhm VARCHAR(200),
  kpje NUMERIC(19,4),
  fkfsbh VARCHAR(50),
  kpr VARCHAR(20),
  skr VARCHAR(50),
  fpbz VARCHAR(1),
  yfphm INTEGER,
  jqbh VARCHAR(20),
  nsrmc VARCHAR(200),
  fhbh INTEGER,
  jqsj TIMESTAMP,
  fpmc VARCHAR(100),
  PRIMARY KEY (nsrdjh, fpdm, fphm)
);

-- Main list and detail query by date.
CREATE INDEX fp_zb_rq ON fp_zb (nsrdjh, kprq);

-- Number-range queries and the previous-invoice lookup.
CREATE INDEX fp_zb_hm ON fp_zb (nsrdjh, fphm);

-- Refund lookup by number and code, number-range report without taxpayer.
CREATE INDEX fp_zb_fphm ON fp_zb (fphm, fpdm);

-- Distribution log; inserted positionally in this column order.
CREATE TABLE fp_fpfs (
  nsrdjh VARCHAR(20),
  fpdm VARCHAR(20),
  qshm INTEGER,
  zzhm INTEGER,
  lgrq DATE,
  hmd VARCHAR(40),
  czy VARCHAR(20)
);

CREATE INDEX fp_fpfs_nsr ON fp_fpfs (nsrdjh);

-- One-row trade summary written by the report windows.
CREATE TABLE fp_qjjycx (
  "编号" {{AUTOID}},
  nsrdjh VARCHAR(50),
  kprqq DATE,
  kprqz DATE,
  fpdm VARCHAR(50),
  kcfp INTEGER,
  kjfs INTEGER,
  tpfs INTEGER,
  zffs INTEGER,
  kjje NUMERIC(19,4),
  tpje NUMERIC(19,4),
  sjyyje NUMERIC(19,4)
);

-- Customers; id is assigned by the program (max + 1).
CREATE TABLE dm_khxx (
  id INTEGER NOT NULL PRIMARY KEY,
  nsrdjh VARCHAR(20),
  khmc VARCHAR(200),
  pyjm VARCHAR(80),
  khsbh VARCHAR(50),
  lxdz VARCHAR(50),
  lxdh VARCHAR(50),
  gysbz BOOLEAN,
  xssbz BOOLEAN,
  bz VARCHAR(50)
);

CREATE INDEX dm_khxx_mc ON dm_khxx (nsrdjh, khmc);

-- Invoice items.
CREATE TABLE dm_kpxm (
  id {{AUTOID}},
  nsrdjh VARCHAR(20),
  xmmc VARCHAR(80),
  sm INTEGER,
  dw VARCHAR(50),
  dj NUMERIC(19,4)
);

CREATE INDEX dm_kpxm_mc ON dm_kpxm (nsrdjh, xmmc);

-- Goods categories.
CREATE TABLE qy_blwh (
  blh INTEGER NOT NULL PRIMARY KEY,
  blmc VARCHAR(50),
  price NUMERIC(19,4),
  sm INTEGER,
  bz VARCHAR(50)
);

-- Goods with stock quantity.
CREATE TABLE qy_blmx (
  pluid INTEGER NOT NULL PRIMARY KEY,
  plumc VARCHAR(50),
  pyjm VARCHAR(50),
  price NUMERIC(19,4),
  price1 NUMERIC(19,4),
  jprice NUMERIC(19,4),
  kc NUMERIC(19,4),
  tm VARCHAR(50),
  blh INTEGER,
  bz VARCHAR(50)
);

CREATE INDEX qy_blmx_mc ON qy_blmx (plumc);

CREATE INDEX qy_blmx_bl ON qy_blmx (blh);

-- Purchase orders.
CREATE TABLE qy_jhd (
  jhdxh {{AUTOID}},
  gysbh INTEGER,
  pluid INTEGER,
  jhprice NUMERIC(19,4),
  jhsl NUMERIC(19,4),
  jsr VARCHAR(50),
  jhrq DATE,
  bz VARCHAR(50)
);

CREATE INDEX qy_jhd_rq ON qy_jhd (jhrq);

CREATE INDEX qy_jhd_plu ON qy_jhd (pluid);
