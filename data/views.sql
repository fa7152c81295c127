-- invdesk database: views read by the sales list. They sit on fp_ty and
-- fp_itemsnew, which the schema upgrade creates, so they are created after
-- the upgrade, one statement per view, each only when that view is missing.

-- Sales invoice headers: the general invoice kinds.
CREATE VIEW fp_xsfp AS
SELECT t.nsrdjh AS nsrdjh,
       t.fpdm AS fpdm,
       t.fphm AS fphm,
       t.kprq AS kprq,
       t.nsrdjh AS nsrsbh,
       t.jqbh AS jqbh,
       t.skm AS skm,
       t.fkhm AS fkhm,
       t.kpr AS kpr,
       t.skdw AS skdw,
       t.jdhm AS jdhm,
       t.hylb AS hylb
FROM fp_ty t;

-- Invoice lines of those invoices.
CREATE VIEW fp_items AS
SELECT i.id AS id,
       i.nsrdjh AS nsrdjh,
       i.fpdm AS fpdm,
       i.fphm AS fphm,
       i.sm AS sm,
       i.dj AS dj,
       i.je AS je,
       i.xmmc AS xmmc,
       i.sl AS sl,
       i.gg AS gg,
       i.dw AS dw
FROM fp_itemsnew i;
