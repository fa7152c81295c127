#!/usr/bin/env python3
"""Checks the delivered data files: schema, seed rows, views, layouts, pictures
and default configuration.

The SQL runs through the sqlite3 command-line shell on a fresh database and,
when INVDESK_TEST_PG names a PostgreSQL server, also through psql inside a
scratch schema that is dropped afterwards.

usage: check_data_files.py DATA_DIR [--sqlite3 PATH] [--psql PATH]
"""
import argparse
import configparser
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
from decimal import Decimal

ARGS = None
FIELD_SEP = '\x1f'
ROW_SEP = '\x1e'

# Tables the program expects in a new database (created by schema.sql).
INVENTORY = ['sys_bmzd', 'sys_template', 't_user', 'dj_nsrxx', 'sys_fh', 'fp_qyyphd',
             'fp_zb', 'fp_fpfs', 'fp_qjjycx', 'dm_khxx', 'dm_kpxm', 'qy_blwh',
             'qy_blmx', 'qy_jhd']

# What the schema upgrade runs on a new database, in portable form:
# the two general invoice tables with their indexes, then the added columns.
UPGRADE = [
    'CREATE TABLE fp_ty (nsrdjh VARCHAR(20), fphm INTEGER, fpdm VARCHAR(50), kprq TIMESTAMP, '
    'jqbh VARCHAR(20), skm VARCHAR(20), fkhm VARCHAR(200), kpr VARCHAR(10), skdw VARCHAR(200), '
    'jdhm VARCHAR(8), hylb VARCHAR(50), fkfsbh VARCHAR(50), skfsbh VARCHAR(50), kpje NUMERIC(19,4))',
    'CREATE INDEX fp_ty_x ON fp_ty (nsrdjh, fphm, fpdm)',
    'CREATE TABLE fp_itemsnew (id INTEGER, nsrdjh VARCHAR(20), fpdm VARCHAR(20), fphm INTEGER, '
    'sl VARCHAR(10), sm INTEGER, dj NUMERIC(19,4), je NUMERIC(19,4), xmmc VARCHAR(50), '
    'gg VARCHAR(50), dw VARCHAR(50))',
    'CREATE UNIQUE INDEX primarykey ON fp_itemsnew (id, nsrdjh, fpdm, fphm)',
    'alter table fp_qjjycx add fphmq varchar(50)',
    'alter table fp_qjjycx add fphmz varchar(50)',
    'alter table dm_kpxm add gg varchar(50)',
    'alter table fp_ty add badjh varchar(20)',
    'alter table dj_nsrxx add jqbh varchar(20)',
]

# Columns the upgrade adds: they must be missing from a new database.
UPGRADE_ADDS = {'fp_qjjycx': ['fphmq', 'fphmz'], 'dm_kpxm': ['gg'], 'dj_nsrxx': ['jqbh']}

NSR = '110105000000001'
CODE = '00000000111001234567'

INSERT_FP_ZB = ('insert into fp_zb values(:nsrdjh,:fpdm,:fphm,:kprq,:skm,:fkhm,:kpje,:fkfsbh,:kpr,'
                ':skr,:fpbz,:yfphm,:jqbh,:nsrmc,:fhbh,:jqsj,:fpmc)')
MAIN_LIST_DATE = ('select * from fp_zb where nsrdjh=:nsrdjh and kprq>=:qsrq and kprq<=:zzrq '
                  'and fpbz like :fpbz order by jqsj DESC')
MAIN_LIST_NUMBER = ('select * from fp_zb where nsrdjh=:nsrdjh and fphm between :qshm and :zzhm  '
                    'and fpbz like :fpbz order by jqsj DESC')
DETAIL_DATE = ('select * from fp_zb where nsrdjh=:nsrdjh and kprq between :qsrq and :zzrq  '
               'and fpbz like :fpbz and fkhm like :fkdwmc order by fpdm,fphm')
DETAIL_NUMBER = ('select * from fp_zb where nsrdjh=:nsrdjh and fphm between :qshm and :zzhm  '
                 'and fkhm like :fkdwmc and fpbz like :fpbz and nsrmc like :nsrmc order by fpdm,fphm')
QJJYCX_INSERT = ('insert into fp_qjjycx(nsrdjh,kprqq,kprqz,fpdm,kcfp,kjfs,tpfs,zffs,kjje,tpje,sjyyje,'
                 'fphmq,fphmz) values(:aqybm,:akprqq,:akprqz,:afpbm,:akcfp,:akjfs,:atpfs,:azffs,'
                 ':akjje,:atpje,:asjyyje,:fphmq,:fphmz)')
QJJYCX_READ = ('select * from fp_QjjyCx where nsrdjh = :aQybm and kprqq = :aKprqQ '
               'and kprqz = :akprqz')
SALES_BY_DATE = ('select * from fp_xsfp a,fp_items b where a.nsrdjh=:nsrdjh and a.nsrdjh=b.nsrdjh '
                 'and a.fpdm=b.fpdm and a.fphm=b.fphm and a.fkhm like :fkhm and b.xmmc like :xmmc '
                 'and a.kprq>=:qsrq and a.kprq<=:zzrq and je>0 order by a.fphm')
SALES_ALL = ('select * from fp_xsfp a,fp_items b where a.nsrdjh=:nsrdjh and a.nsrdjh=b.nsrdjh '
             'and a.fpdm=b.fpdm and a.fphm=b.fphm and a.fkhm like :fkhm and b.xmmc like :xmmc '
             'and je>0 order by a.fphm')


def split_statements(text):
    """Statements of a delivered SQL file: ';'-terminated blocks, comment lines dropped."""
    body = '\n'.join(line for line in text.splitlines() if not line.lstrip().startswith('--'))
    parts = body.split(';')
    stmts = [p.strip() for p in parts[:-1]]
    return stmts, parts[-1].strip()


def literal(value):
    if value is None:
        return 'NULL'
    if value is True:
        return 'TRUE'
    if value is False:
        return 'FALSE'
    if isinstance(value, (int, Decimal)):
        return str(value)
    return "'" + str(value).replace("'", "''") + "'"


def bind(sql, params):
    """Replaces :name parameters by SQL literals (names are matched case-insensitively)."""
    lower = {k.lower(): v for k, v in params.items()}

    def sub(m):
        key = m.group(1).lower()
        if key not in lower:
            raise KeyError('no value for :' + m.group(1))
        return literal(lower[key])
    return re.sub(r':([A-Za-z_][A-Za-z0-9_]*)', sub, sql)


class Engine:
    """Runs SQL text through a command-line client and returns rows of strings."""

    def rows(self, sql, params=None):
        out = self.run(bind(sql, params or {}) + ';').rstrip('\n')
        if out.endswith(ROW_SEP):  # sqlite3 ends every row with it, psql puts it between rows
            out = out[:-1]
        return [r.split(FIELD_SEP) for r in out.split(ROW_SEP)] if out else []

    def execute(self, sql, params=None):
        self.run(bind(sql, params or {}) + ';')


class SqliteEngine(Engine):
    name = 'sqlite'
    autoid = 'INTEGER PRIMARY KEY AUTOINCREMENT'

    def __init__(self, path):
        self.path = path

    def run(self, script):
        p = subprocess.run([ARGS.sqlite3, '-batch', '-bail', '-noheader', '-separator', FIELD_SEP,
                            '-newline', ROW_SEP, self.path], input=script, capture_output=True,
                           text=True, encoding='utf-8')
        if p.returncode != 0 or p.stderr.strip():
            raise RuntimeError('sqlite3: ' + p.stderr.strip())
        return p.stdout

    def columns(self, table):
        return [r[1] for r in self.rows("select * from pragma_table_info('%s')" % table)]

    def relations(self, kind):
        return [r[0] for r in self.rows("select name from sqlite_master where type='%s' "
                                        "and name not like 'sqlite_%%'" % kind)]


class PgEngine(Engine):
    name = 'postgresql'
    autoid = 'SERIAL PRIMARY KEY'

    def __init__(self, conninfo, schema):
        self.conninfo = conninfo
        self.schema = schema

    def run(self, script, search_path=True):
        head = 'SET client_min_messages TO warning;\n'
        if search_path:
            head += 'SET search_path TO %s;\n' % self.schema
        p = subprocess.run([ARGS.psql, '-X', '-q', '-A', '-t', '-v', 'ON_ERROR_STOP=1',
                            '-F', FIELD_SEP, '-R', ROW_SEP, '-d', self.conninfo],
                           input=head + script, capture_output=True, text=True, encoding='utf-8',
                           env=dict(os.environ, PGCLIENTENCODING='UTF8'))
        if p.returncode != 0:
            raise RuntimeError('psql: ' + p.stderr.strip())
        return p.stdout

    def columns(self, table):
        return [r[0] for r in self.rows(
            "select column_name from information_schema.columns where table_schema='%s' "
            "and table_name='%s' order by ordinal_position" % (self.schema, table))]

    def relations(self, kind):
        t = 'BASE TABLE' if kind == 'table' else 'VIEW'
        return [r[0] for r in self.rows(
            "select table_name from information_schema.tables where table_schema='%s' "
            "and table_type='%s'" % (self.schema, t))]


def read(name):
    with open(os.path.join(ARGS.data, name), encoding='utf-8') as fh:
        return fh.read()


class SqlFileFormat(unittest.TestCase):
    """The loader splits at ';' and knows one placeholder only."""

    def test_statement_blocks(self):
        for name in ('schema.sql', 'seed.sql', 'views.sql'):
            text = read(name)
            for n, line in enumerate(text.splitlines(), 1):
                if '--' in line and not line.lstrip().startswith('--'):
                    self.fail('%s:%d: comment after code' % (name, n))
            stmts, rest = split_statements(text)
            self.assertEqual(rest, '', name + ': text after the last ;')
            self.assertTrue(stmts, name)
            for s in stmts:
                self.assertNotEqual(s, '', name + ': empty statement')
                placeholders = set(re.findall(r'\{\{[^}]*\}\}', s))
                self.assertLessEqual(placeholders, {'{{AUTOID}}'}, name)
                if name != 'schema.sql':
                    self.assertFalse(placeholders, name)

    def test_schema_leaves_upgrade_work(self):
        stmts, _ = split_statements(read('schema.sql'))
        created = [re.match(r'CREATE TABLE (\w+)', s).group(1) for s in stmts
                   if s.startswith('CREATE TABLE')]
        self.assertEqual(sorted(created), sorted(INVENTORY))
        views, _ = split_statements(read('views.sql'))
        self.assertEqual([re.match(r'CREATE VIEW (\w+) AS', v).group(1) for v in views],
                         ['fp_xsfp', 'fp_items'])


class DatabaseRoads:
    """Shared checks, run on every engine. Subclasses provide self.db."""

    @classmethod
    def build(cls, db):
        schema, _ = split_statements(read('schema.sql'))
        db.run(';\n'.join(s.replace('{{AUTOID}}', db.autoid) for s in schema) + ';')
        seed, _ = split_statements(read('seed.sql'))
        db.run(';\n'.join(seed) + ';')
        cls.fresh_tables = set(db.relations('table'))
        cls.fresh_columns = {t: db.columns(t) for t in UPGRADE_ADDS}
        db.run(';\n'.join(UPGRADE) + ';')
        views, _ = split_statements(read('views.sql'))
        db.run(';\n'.join(views) + ';')

    def test_new_database_needs_the_upgrade(self):
        self.assertEqual(self.fresh_tables, set(INVENTORY))
        for table, cols in UPGRADE_ADDS.items():
            for c in cols:
                self.assertNotIn(c, self.fresh_columns[table], table)
        self.assertEqual(sorted(self.db.relations('view')), ['fp_items', 'fp_xsfp'])

    def test_seed_rows(self):
        db = self.db
        def nr(xm, bm=None):
            sql = 'select nr from sys_bmzd where xm=:xm' + (' and bm=:bm' if bm else '')
            return [r[0] for r in db.rows(sql, {'xm': xm, 'bm': bm})]
        self.assertEqual(nr('com'), ['COM1'])
        self.assertEqual(nr('baudrate'), ['9600'])
        for bm in ('01', '02', '03'):
            self.assertIn(nr('kp', bm)[0], ('0', '1'))
        for xm, bm in (('xt', '02'), ('lh', '01'), ('kc', None), ('fhbh', None), ('bssx', None)):
            self.assertEqual(len(nr(xm, bm)), 1, xm)
        self.assertEqual(nr('default', '01'), ['00000.xml'])
        self.assertTrue(1 <= int(nr('bssx')[0]) <= 10)
        for xm in ('url', 'size', 'timeout', 'real', 'delay', 'serial', 'fpdm', 'bdy'):
            self.assertEqual(nr(xm), [], xm + ' is the upgrade\'s row')
        self.assertEqual(nr('xt', '07'), [])
        # the upgrade's own inserts still fit the table
        db.execute('insert into sys_bmzd values(:xm,:bm,:nr,:bz)',
                   {'xm': 'xt', 'bm': '07', 'nr': '0', 'bz': '0'})
        db.execute('insert into sys_bmzd(xm,bm,nr,bz) values(:xm,:bm,:nr,:bz)',
                   {'xm': 'url', 'bm': '01', 'nr': 'http://127.0.0.1:8090/skskkj', 'bz': '0'})
        templates = db.rows('select template, templatename from sys_template where bz=TRUE '
                            'order by template')
        self.assertEqual([t[0] for t in templates], ['00000.xml', '00001.xml', '00002.xml'])
        self.assertEqual(templates[0][1], '北京市国家税务局通用机打发票')
        login = db.rows('select u_name, qx from t_user where u_id=:id and u_password=:pwd',
                        {'id': '00', 'pwd': '000000'})
        self.assertEqual(len(login), 1)
        self.assertEqual(login[0][1], '技术维护人员')

    def test_invoice_register(self):
        db = self.db
        # normal 101 and 102, refund 103 of 101, void 104: each a number of its own
        rows = [(101, '2024-05-01', 'A公司', '30.00', '1', None, '2024-05-01 09:00:00'),
                (102, '2024-05-31', 'B公司', '12.50', '1', None, '2024-05-31 17:30:00'),
                (103, '2024-06-01', '00000101', '30.00', '2', 101, '2024-06-01 08:00:00'),
                (104, '2024-06-02', '', '0', '3', 0, '2024-06-02 10:00:00')]
        for fphm, kprq, fkhm, kpje, fpbz, yfphm, jqsj in rows:
            db.execute(INSERT_FP_ZB, {
                'nsrdjh': NSR, 'fpdm': CODE, 'fphm': fphm, 'kprq': kprq, 'skm': '0' * 20,
                'fkhm': fkhm, 'kpje': Decimal(kpje), 'fkfsbh': '', 'kpr': '系统管理员',
                'skr': '张三', 'fpbz': fpbz, 'yfphm': yfphm, 'jqbh': '000000000001',
                'nsrmc': '测试企业', 'fhbh': 0, 'jqsj': jqsj, 'fpmc': '北京市国家税务局通用机打发票'})
        with self.assertRaises(RuntimeError, msg='a second row with the same invoice key'):
            db.execute(INSERT_FP_ZB, {
                'nsrdjh': NSR, 'fpdm': CODE, 'fphm': 101, 'kprq': '2024-06-03', 'skm': '',
                'fkhm': '', 'kpje': 0, 'fkfsbh': '', 'kpr': '', 'skr': '', 'fpbz': '3',
                'yfphm': 0, 'jqbh': '', 'nsrmc': '', 'fhbh': 0, 'jqsj': '2024-06-03 10:00:00',
                'fpmc': ''})

        may = {'nsrdjh': NSR, 'qsrq': '2024-05-01', 'zzrq': '2024-05-31', 'fpbz': '%'}
        self.assertEqual([r[2] for r in db.rows(MAIN_LIST_DATE, may)], ['102', '101'])
        self.assertEqual([r[2] for r in db.rows(MAIN_LIST_NUMBER, {
            'nsrdjh': NSR, 'qshm': 101, 'zzhm': 104, 'fpbz': '2%'})], ['103'])
        got = db.rows(DETAIL_DATE, {'nsrdjh': NSR, 'qsrq': '2024-05-01', 'zzrq': '2024-06-30',
                                    'fpbz': '%', 'fkdwmc': '%'})
        self.assertEqual([r[2] for r in got], ['101', '102', '103', '104'])
        self.assertEqual(Decimal(got[1][6]), Decimal('12.5'))
        got = db.rows(DETAIL_NUMBER, {'nsrdjh': NSR, 'qshm': 1, 'zzhm': 0, 'fkdwmc': '%',
                                      'fpbz': '%', 'nsrmc': '%'})
        self.assertEqual(got, [])
        self.assertEqual(db.rows('select * from fp_zb where fphm=:fphm and fpbz=:fpbz and fpdm=:fpdm',
                                 {'fphm': 101, 'fpbz': '1', 'fpdm': CODE})[0][2], '101')
        self.assertEqual(db.rows('select max(fphm) as maxfphm from fp_zb where nsrdjh=:nsrdjh '
                                 'and fpdm=:fpdm and fpbz=:bz',
                                 {'nsrdjh': NSR, 'fpdm': CODE, 'bz': '1'}), [['102']])

    def test_summary_table(self):
        db = self.db
        params = {'aqybm': NSR, 'akprqq': '2024-05-01', 'akprqz': '2024-05-31',
                  'afpbm': '000000000000000', 'akcfp': None, 'akjfs': 2, 'atpfs': 1, 'azffs': 0,
                  'akjje': Decimal('42.50'), 'atpje': Decimal('30.00'),
                  'asjyyje': Decimal('12.50'), 'fphmq': None, 'fphmz': None}
        for _ in range(2):
            db.execute('delete from fp_qjjycx')
            db.execute(QJJYCX_INSERT, params)
        got = db.rows(QJJYCX_READ, {'aQybm': NSR, 'aKprqQ': '2024-05-01', 'akprqz': '2024-05-31'})
        self.assertEqual(len(got), 1)
        self.assertEqual(int(got[0][0]), 2, 'auto-numbered "编号"')
        self.assertEqual(Decimal(got[0][11]), Decimal('12.5'))

    def test_sales_list(self):
        db = self.db
        header = ('insert into fp_ty(nsrdjh,fphm,fpdm,kprq,jqbh,skm,fkhm,kpr,skdw,jdhm,hylb,fkfsbh,'
                  'skfsbh,kpje) values(:n,:h,:d,:k,:j,:s,:f,:p,:w,:m,:y,:b,:c,:e)')
        line = ('insert into fp_itemsnew(id,nsrdjh,fpdm,fphm,sl,sm,dj,je,xmmc,gg,dw) '
                'values(:id,:n,:d,:h,:sl,:sm,:dj,:je,:x,:g,:w)')
        fpdm = '00000000111009999999'
        # 201 normal, 202 refund of 201 (lines stored positive), 203 without fp_zb row
        invoices = [(201, '2024-07-01', '甲公司', '1', [('暖气费', '2', '15', '30'), ('水费', '1', '20', '20')]),
                    (202, '2024-07-02', '00000201', '2', [('暖气费', '2', '15', '30'), ('水费', '1', '20', '20')]),
                    (203, '2024-07-31', '乙公司', None, [('暖气费', '1', '15', '15')])]
        for fphm, kprq, fkhm, fpbz, lines in invoices:
            db.execute(header, {'n': NSR, 'h': fphm, 'd': fpdm, 'k': kprq, 'j': '000000000001',
                                's': '1' * 20, 'f': fkhm, 'p': '系统管理员', 'w': '测试企业',
                                'm': '%08d' % fphm, 'y': '供暖费', 'b': '', 'c': NSR,
                                'e': Decimal('50')})
            for i in range(1, 5):  # every row of the form is stored, empty ones too
                x, sl, dj, je = lines[i - 1] if i <= len(lines) else (None, None, None, None)
                db.execute(line, {'id': i, 'n': NSR, 'd': fpdm, 'h': fphm, 'sl': sl, 'sm': 1,
                                  'dj': dj, 'je': je, 'x': x, 'g': None, 'w': None})
            if fpbz:
                db.execute(INSERT_FP_ZB, {
                    'nsrdjh': NSR, 'fpdm': fpdm, 'fphm': fphm, 'kprq': kprq, 'skm': '1' * 20,
                    'fkhm': fkhm, 'kpje': Decimal('50'), 'fkfsbh': '', 'kpr': '系统管理员',
                    'skr': '', 'fpbz': fpbz, 'yfphm': 201 if fpbz == '2' else None,
                    'jqbh': '000000000001', 'nsrmc': '测试企业', 'fhbh': 0,
                    'jqsj': kprq + ' 12:00:00', 'fpmc': '北京市国家税务局通用机打发票(供暖)'})
        names = [c.lower() for c in self.result_columns(SALES_ALL)]
        for c in ('fphm', 'kprq', 'kpr', 'fkhm', 'xmmc', 'sl', 'dj', 'je', 'sm'):
            self.assertIn(c, names)
        params = {'nsrdjh': NSR, 'fkhm': '%', 'xmmc': '%'}
        got = db.rows('select a.fphm, b.id, b.xmmc, b.je from fp_xsfp a,fp_items b where '
                      + SALES_ALL.split(' where ', 1)[1], params)
        self.assertEqual([(r[0], r[1]) for r in got if r[0] in ('201', '202', '203')],
                         [('201', '1'), ('201', '2'), ('202', '1'), ('202', '2'), ('203', '1')])

        def booked(rows):
            total = Decimal(0)
            for fphm, _, _, je in rows:
                zb = db.rows('select fpbz from fp_zb where nsrdjh=:nsrdjh and fpdm=:fpdm and fphm=:fphm',
                             {'nsrdjh': NSR, 'fpdm': fpdm, 'fphm': int(fphm)})
                if zb:
                    total += -Decimal(je) if zb[0][0] == '2' else Decimal(je)
            return total
        self.assertEqual(booked([r for r in got if r[0] in ('201', '202', '203')]), 0)
        got = db.rows('select a.fphm, b.id, b.xmmc, b.je from fp_xsfp a,fp_items b where '
                      + SALES_BY_DATE.split(' where ', 1)[1],
                      dict(params, xmmc='暖%', fkhm='%公司%', qsrq='2024-07-01', zzrq='2024-07-31'))
        self.assertEqual([(r[0], r[2]) for r in got], [('201', '暖气费'), ('203', '暖气费')])

    def test_master_data_statements(self):
        db = self.db
        db.execute('insert into fp_qyyphd values(:szsmsyh,:szxmdm,:sl,:jyxmzwmc,:jyxmywmc)',
                   {'szsmsyh': 1, 'szxmdm': '0101A001', 'sl': 300, 'jyxmzwmc': '商业',
                    'jyxmywmc': 'SHANGYE'})
        db.execute('insert into fp_fpfs values(:nsrdjh,:fpdm,:qshm,:zzhm,:lgrq,:hmd,:czy)',
                   {'nsrdjh': NSR, 'fpdm': CODE, 'qshm': 1001, 'zzhm': 1100, 'lgrq': '2024-05-01',
                    'hmd': '00001001-00001100', 'czy': '系统管理员'})
        db.execute('insert into sys_fh(fhbh,fhmc,nsrdjh) values(:fhbh,:fhmc,:nsrdjh)',
                   {'fhbh': 5, 'fhmc': '', 'nsrdjh': NSR})
        db.execute('insert into dm_khxx(id,nsrdjh,khmc,pyjm,gysbz,xssbz) '
                   'values(:id,:nsrdjh,:khmc,:pyjm,:gysbz,:xssbz)',
                   {'id': 1, 'nsrdjh': NSR, 'khmc': '供货商甲', 'pyjm': 'GHSJ', 'gysbz': True,
                    'xssbz': False})
        self.assertEqual(db.rows('select id from dm_khxx where gysbz=true'), [['1']])
        db.execute('insert into dm_kpxm(nsrdjh,xmmc,sm,dw,dj,gg) values(:n,:x,:s,:w,:d,:g)',
                   {'n': NSR, 'x': '咨询费', 's': 1, 'w': '次', 'd': Decimal('100'), 'g': ''})
        db.execute('insert into dm_kpxm(nsrdjh,xmmc,sm,dw,dj,gg) values(:n,:x,:s,:w,:d,:g)',
                   {'n': NSR, 'x': '设计费', 's': 1, 'w': '次', 'd': Decimal('80'), 'g': ''})
        self.assertEqual([r[0] for r in db.rows('select id from dm_kpxm order by id')], ['1', '2'])
        db.execute('insert into qy_blwh values(:blh,:blmc,:price,:sm,:bz)',
                   {'blh': 1, 'blmc': '食品', 'price': Decimal('0'), 'sm': 1, 'bz': ''})
        db.execute('insert into qy_blmx(pluid,plumc,pyjm,price,price1,jprice,kc,tm,blh,bz) '
                   'values(1,:m,:p,10,9,8,0,:t,1,:b)', {'m': '面包', 'p': 'MB', 't': '', 'b': ''})
        db.execute('insert into qy_jhd(gysbh,pluid,jhprice,jhsl,jsr,jhrq,bz) '
                   'values(1,1,:p,:s,:j,:r,:b)',
                   {'p': Decimal('8'), 's': Decimal('5'), 'j': '李四', 'r': '2024-05-31', 'b': ''})
        db.execute('update qy_blmx set kc=kc+:kc where pluid=:id', {'kc': Decimal('5'), 'id': 1})
        db.execute('update qy_blmx set kc=kc-:kc where plumc=:plumc',
                   {'kc': Decimal('2.5'), 'plumc': '面包'})
        self.assertEqual(Decimal(db.rows('select kc from qy_blmx where pluid=1')[0][0]),
                         Decimal('2.5'))
        got = db.rows('select jhdxh from qy_jhd where jhrq>=:qsrq and jhrq<=:zzrq and pluid=:pluid',
                      {'qsrq': '2024-05-31', 'zzrq': '2024-05-31', 'pluid': 1})
        self.assertEqual(got, [['1']])
        db.execute('delete from dj_nsrxx')
        db.execute('insert into dj_nsrxx(skkbh,skkkl,yyqyrq,yyyxrq,nsrmc,nsrbm,nsrsbh,zgfjdm,sbfs,'
                   'kpjzrq,fpxe,fpyxe,tpyxe,jqbh) values(:a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:k,:l,:m,:n)',
                   {'a': '1' * 16, 'b': '2' * 16, 'c': '2024-01-01', 'd': '2030-12-31', 'e': '测试企业',
                    'f': 'A' * 16, 'g': NSR, 'h': '11010500', 'i': '0', 'j': '2024-12-31',
                    'k': 4294967295, 'l': 4294967295, 'm': 100000, 'n': '000000000001'})
        self.assertEqual(db.rows('select fpxe from dj_nsrxx where nsrsbh=:nsrdjh', {'nsrdjh': NSR}),
                         [['4294967295']])


class SqliteDatabase(DatabaseRoads, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.db = SqliteEngine(os.path.join(cls.tmp.name, 'zurad.db'))
        cls.build(cls.db)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def result_columns(self, sql):
        p = subprocess.run([ARGS.sqlite3, '-batch', '-header', '-separator', FIELD_SEP, self.db.path,
                            bind(sql, {'nsrdjh': NSR, 'fkhm': '%', 'xmmc': '%'}) + ' limit 1;'],
                           capture_output=True, text=True, encoding='utf-8', check=True)
        return p.stdout.splitlines()[0].split(FIELD_SEP)


@unittest.skipUnless(os.environ.get('INVDESK_TEST_PG'), 'INVDESK_TEST_PG names no server')
class PostgresDatabase(DatabaseRoads, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        schema = 'datafiles_check_%d' % os.getpid()
        cls.db = PgEngine(os.environ['INVDESK_TEST_PG'], schema)
        cls.db.run('CREATE SCHEMA %s;' % schema, search_path=False)
        try:
            cls.build(cls.db)
        except Exception:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.db.run('DROP SCHEMA IF EXISTS %s CASCADE;' % cls.db.schema, search_path=False)

    def result_columns(self, sql):
        out = self.db.run("\\pset tuples_only off\n" + bind(sql, {'nsrdjh': NSR, 'fkhm': '%',
                                                                 'xmmc': '%'}) + ' limit 1;')
        return out.split(ROW_SEP)[0].split(FIELD_SEP)


def jpeg_size(path):
    with open(path, 'rb') as fh:
        data = fh.read()
    if data[:2] != b'\xff\xd8':
        raise ValueError(path + ': not a JPEG file')
    i = 2
    while i < len(data):
        marker, length = data[i + 1], struct.unpack('>H', data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack('>HH', data[i + 5:i + 9])
            return w, h
        i += 2 + length
    raise ValueError(path + ': no frame header')


class Layouts(unittest.TestCase):
    """The entry and print layouts of the delivered kinds, and their pictures."""
    KINDS = ('00000', '00001', '00002')
    KINDS_INPUT = ('Edit', 'ComboBox', 'Memo', 'Datetime')
    # columns a layout may bind to: the general invoice tables after the upgrade
    COLUMNS = {
        'fp_ty': {'nsrdjh', 'fphm', 'fpdm', 'kprq', 'jqbh', 'skm', 'fkhm', 'kpr', 'skdw', 'jdhm',
                  'hylb', 'fkfsbh', 'skfsbh', 'kpje', 'badjh'},
        'fp_itemsnew': {'id', 'nsrdjh', 'fpdm', 'fphm', 'sl', 'sm', 'dj', 'je', 'xmmc', 'gg', 'dw'},
    }

    def load(self, *parts):
        path = os.path.join(ARGS.data, 'Template', *parts)
        with open(path, 'rb') as fh:
            head = fh.read(60)
        self.assertTrue(head.startswith(b'<?xml version="1.0" encoding="UTF-8"?>'), path)
        return ET.parse(path).getroot()

    @staticmethod
    def items(root):
        """The items as the program reads them: from the first Edit element on."""
        kids = list(root)
        first = next(i for i, e in enumerate(kids) if e.tag == 'Edit')
        return kids[first:]

    def test_entry_layouts(self):
        for code in self.KINDS:
            with self.subTest(kind=code):
                root = self.load('kpfile', code + '.xml')
                self.assertEqual(root.get('Name'), code)
                float(root.get('Scaling'))
                self.assertIn(root.get('JXC'), ('0', '1'))
                self.assertEqual(list(root)[0].tag, 'Edit', 'items before the first Edit are ignored')
                rows = int(root.get('Items1'))
                w, h = jpeg_size(os.path.join(ARGS.data, 'images', code + '.jpg'))
                names, edits, xmmc = [], [], 0
                for e in self.items(root):
                    box = [int(e.get(a)) for a in ('x0', 'y0', 'x1', 'y1')]
                    self.assertTrue(0 <= box[0] < box[2] <= w and 0 <= box[1] < box[3] <= h, e.attrib)
                    names.append(e.get('Name'))
                    if e.tag == 'Static' or e.get('Name') == '￥':
                        continue
                    self.assertIn(e.tag, self.KINDS_INPUT)
                    for a in ('FontSize', 'LimitText', 'DotMax'):
                        int(e.get(a))
                    self.assertIn(e.get('Mask'), ('TEXT', 'NUMBER', 'MONEY', 'DATE'))
                    self.assertIn(e.get('ReadOnly'), ('TRUE', 'FALSE'))
                    table, field = e.get('Table'), e.get('Field')
                    if table:
                        self.assertIn(field, self.COLUMNS[table], e.get('Name'))
                    if e.tag == 'Edit':
                        edits.append(e.get('Name'))
                    if table == 'fp_itemsnew' and field == 'xmmc':
                        xmmc += 1
                    if field in ('xmmc', 'gg', 'dw', 'sl', 'dj', 'je'):
                        self.assertEqual(table, 'fp_itemsnew', e.get('Name'))
                        self.assertTrue(1 <= int(re.sub(r'\D', '', e.get('Name'))) <= rows)
                self.assertEqual(len(names), len(set(names)), 'duplicate item names')
                self.assertEqual(xmmc, rows, 'one item drop-down per row')
                for r in range(1, rows + 1):
                    q = edits.index('数量%d' % r)
                    # line computations find partners by the edit's creation number
                    self.assertEqual(edits[q + 1:q + 3], ['单价%d' % r, '金额%d' % r])
                    qty = next(e for e in root if e.get('Name') == '数量%d' % r)
                    self.assertEqual(qty.get('DotMax'), '7')
                self.assertGreater(edits.index('小写'), edits.index('金额%d' % rows))
                for needed in ('小写', '合计人民币', '发票代码', '发票号码', '原发票号码', '原发票号', '￥'):
                    self.assertIn(needed, names)
                fields = {e.get('Field') for e in root}
                self.assertLessEqual({'fkhm', 'skr', 'hylb', 'kprq', 'skm', 'jqbh', 'jdhm', 'kpr'},
                                     fields)

    def test_print_layouts(self):
        for code in self.KINDS:
            with self.subTest(kind=code):
                root = self.load(code + '.xml')
                with open(os.path.join(ARGS.data, 'Template', code + '.xml'), 'rb') as a, \
                        open(os.path.join(ARGS.data, 'Template', 'default', code + '.xml'), 'rb') as b:
                    self.assertEqual(a.read(), b.read(), 'default differs from the delivered layout')
                self.assertEqual(root.get('Name'), code)
                float(root.get('Scaling'))
                left, top, px, py = (int(root.get(a)) for a in ('LEFT', 'TOP', 'PaperX', 'PaperY'))
                w, h = jpeg_size(os.path.join(ARGS.data, 'images', code + '.jpg'))
                # the picture is the paper at 96 dpi (template units are screen pixels)
                self.assertAlmostEqual(px / 254 * 96, w, delta=2)
                self.assertAlmostEqual(py / 254 * 96, h, delta=2)
                entry = {e.get('Name'): e for e in self.items(self.load('kpfile', code + '.xml'))}
                for e in self.items(root):
                    name = e.get('Name')
                    self.assertIn(name, entry, 'prints no control')
                    self.assertEqual(e.tag, entry[name].tag if name != '￥' else 'Static')
                    for a in ('x0', 'y0', 'x1', 'y1', 'FontSize', 'FontWeight', 'DotMax'):
                        int(e.get(a))
                    self.assertTrue(e.get('FontFace'))
                    self.assertIn(e.get('Italic'), ('TRUE', 'FALSE'))
                    # boxes that centre or wrap must hold at least one character
                    self.assertGreaterEqual(int(e.get('x1')) - int(e.get('x0')), 16, name)

    def test_pictures_and_folders(self):
        for code in self.KINDS:
            path = os.path.join(ARGS.data, 'images', code + '.jpg')
            self.assertLess(os.path.getsize(path), 150 * 1024, path)
        self.assertTrue(os.path.isfile(os.path.join(ARGS.data, 'Template', 'copyfile', '.keep')))

    def test_local_configuration(self):
        conf = configparser.ConfigParser()
        with open(os.path.join(ARGS.data, 'invdesk.conf'), encoding='utf-8') as fh:
            conf.read_file(fh)
        self.assertEqual(conf['database']['driver'], 'QSQLITE')
        self.assertEqual(conf['database']['path'], 'Data/zurad.db')
        int(conf['database']['port'])
        self.assertEqual(conf['ports']['default'], 'emulator')
        self.assertIn('pdf', conf['print'])
        self.assertIn('root', conf['backup'])
        props = dict(l.split('=', 1) for l in read('log4cplus.properties').splitlines()
                     if l.strip() and not l.startswith('#'))
        self.assertTrue(props['log4cplus.rootLogger'].startswith('INFO'))
        self.assertEqual(props['log4cplus.appender.FILE.File'], 'logs/invdesk.log')


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument('data')
    p.add_argument('--sqlite3', default='sqlite3')
    p.add_argument('--psql', default='psql')
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
