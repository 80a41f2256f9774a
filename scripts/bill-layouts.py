#!/usr/bin/env python3
"""Writes the stock bills' and the rebate bill's delivered layouts (print/templates) from
their declarations below, in the canonical form the designer writes.

  bill-layouts.py TEMPLATES           writes the files
  bill-layouts.py --check TEMPLATES   exits 1 naming each file that differs from what it writes

A bill layout is the company title, the bill's header fields under the entry form's
captions three to a line on every page, its rows as a framed table under a column header
on every page, a totals line under the table (合计 and the sums of the summed columns),
the amount in capitals where the bill shows prices, the remark, the makers' and the
stores' signatures, the print time and the page number. Columns that the rows' query
withholds from an operator under a cost restriction (they come empty) are summed only
when a row carries a figure: his bill prints no total and no capitals of them."""
import sys

from layoutkit import THIRDS as HEAD_CELLS, WIDTH, page_footer, print_time, report, text, title_band, write_or_check
HEAD_H = 6
ROW_H = 6
TOTAL_H = 7


def field(ds, name):
    return '<frxDBDataset%d."%s">' % (ds, name)


def head(caption, name, span=1, fmt=None):
    return {"caption": caption, "field": name, "span": span, "format": fmt}


def col(caption, name, w, kind="text", total=False, withheld=False):
    """A column of the rows: kind text, center, number; total: summed on the totals line;
    withheld: a cost figure the rows' query may leave empty."""
    return {"caption": caption, "field": name, "w": w, "kind": kind, "total": total, "withheld": withheld}


def header_band(fields):
    objects, slot, line = [], 0, 0
    for i, f in enumerate(fields, 1):
        if slot + f["span"] > len(HEAD_CELLS):
            slot, line = 0, line + 1
        x = sum(HEAD_CELLS[:slot])
        w = sum(HEAD_CELLS[slot:slot + f["span"]])
        extra = {"wordWrap": False}
        if f["format"]:
            extra["format"] = f["format"]
        objects.append(text("Head%d" % i, x, line * HEAD_H, w, HEAD_H,
                            "%s：[%s]" % (f["caption"], field(1, f["field"])), **extra))
        slot += f["span"]
    return {"type": "pageHeader", "name": "PageHeader1", "height": (line + 1) * HEAD_H + 1, "objects": objects}


def table_bands(columns):
    columns = [col("序号", None, 10, "line")] + columns
    assert sum(c["w"] for c in columns) == WIDTH, [c["caption"] for c in columns]
    headers, cells, x = [], [], 0
    for i, c in enumerate(columns, 1):
        headers.append(text("Header%d" % i, x, 0, c["w"], TOTAL_H, c["caption"], align="center",
                            font={"bold": True}, frame="all", stretch="band"))
        extra = {"frame": "all", "stretch": "band"}
        if c["kind"] in ("line", "center"):
            extra["align"] = "center"
        elif c["kind"] == "number":
            extra.update(align="right", format="number:2")
        cells.append(text("Cell%d" % i, x, 0, c["w"], ROW_H,
                          "[Line]" if c["kind"] == "line" else "[%s]" % field(2, c["field"]), **extra))
        x += c["w"]
    return ({"type": "columnHeader", "name": "ColumnHeader1", "height": TOTAL_H, "objects": headers},
            {"type": "masterData", "name": "MasterData1", "dataSet": "frxDBDataset2", "height": ROW_H,
             "objects": cells}, columns)


def summed(c):
    """The sum of column c and the object's format; of a withheld column none when no row
    carries a figure (a format would write the empty text as 0.00)."""
    s = "SUM(%s)" % field(2, c["field"])
    if c["withheld"]:
        return "[IIF(COUNT(%s) > 0, FormatFloat('0.00', %s), '')]" % (field(2, c["field"]), s), {}
    return "[%s]" % s, {"format": "number:2"}


def totals(columns):
    """合计 under the first column, the sums under theirs, the columns between framed empty."""
    objects = [text("Total1", 0, 0, columns[0]["w"], TOTAL_H, "合计", align="center", frame="all")]
    x, gap = columns[0]["w"], 0
    for c in columns[1:] + [None]:
        if c is None or c["total"]:
            if gap:
                objects.append(text("Total%d" % (len(objects) + 1), x - gap, 0, gap, TOTAL_H, frame="all"))
                gap = 0
            if c is not None:
                sum_text, fmt = summed(c)
                objects.append(text("Total%d" % (len(objects) + 1), x, 0, c["w"], TOTAL_H, sum_text, align="right",
                                    frame="all", **fmt))
        else:
            gap += c["w"]
        if c is not None:
            x += c["w"]
    return objects


def capitals(caption, c):
    """The rows' sum of column c in capitals; empty when the rows carry no figure of it."""
    words = "AmtToCN(SUM(%s))" % field(2, c["field"])
    if c["withheld"]:
        return "%s：[IIF(COUNT(%s) > 0, %s, '')]" % (caption, field(2, c["field"]), words), {}
    return "%s：[%s]" % (caption, words), {"format": "number:2"}


def closing(y, lines, signers):
    """The framed lines (amounts, capitals), the remark, four signatures and the print time from y."""
    objects = []
    for name, txt, fmt in lines:
        objects.append(text(name, 0, y, WIDTH, TOTAL_H, txt, frame="all", **fmt))
        y += TOTAL_H
    objects.append(text("BillRemark", 0, y, WIDTH, TOTAL_H, "备注：[%s]" % field(1, "remark"), frame="all",
                        stretch="grow"))
    y += TOTAL_H + 2
    w = WIDTH / len(signers)
    for i, s in enumerate(signers):
        objects.append(text("Signer%d" % (i + 1), i * w, y, w, HEAD_H, s, wordWrap=False))
    y += HEAD_H + 1
    objects.append(print_time(y, HEAD_H))
    return objects, y + HEAD_H


def signers(*others):
    return ["制单人：[%s]" % field(1, "by_op"), "审核人：[%s]" % field(1, "by_emp")] + list(others)


def bill(name, header, columns, signatures, words=None):
    """A stock bill: words names the caption and the field of the column whose sum it
    writes in capitals (a bill without prices has none)."""
    column_header, data, columns = table_bands(columns)
    summary = totals(columns)
    lines = []
    if words:
        lines.append(("AmountInWords",) + capitals(words[0], next(c for c in columns if c["field"] == words[1])))
    tail, height = closing(TOTAL_H, lines, signatures)
    return report(name, [title_band(), header_band(header), column_header, data,
                         {"type": "summary", "name": "ReportSummary1", "height": height, "objects": summary + tail},
                         page_footer()])


def code_date():
    return [head("单据编号", "billcode"), head("制单日期", "billdate", fmt="date:yyyy-MM-dd")]


def people():
    return [head("业务部门", "by_department"), head("业务员", "by_salesman")]


STATE = head("单据状态", "by_billstate")
KIND = head("单据类型", "by_billtype")


# A goods code of its fourteen characters (capitals and digits) takes 30 mm on one line, an
# amount of eight whole digits with its decimals 22 mm, a loss of them 23 mm; a name wraps.
LOSS = 23


def goods(code=30, name=40, model=26, unit=10):
    return [col("编号", "by_goodsno", code), col("名称", "by_goodsname", name),
            col("规格型号", "by_goodsmodal", model), col("单位", "by_goodsunit", unit, "center")]


def qty(w=16):
    return col("数量", "qty", w, "number", total=True)


def priced(withheld, price=16, amount=22):
    """单价 and 金额 of a row; withheld when the rows' query keeps the cost back."""
    return [col("单价", "price", price, "number", withheld=withheld),
            col("金额", "goodsamount", amount, "number", total=True, withheld=withheld)]


def remark(w):
    return col("备注", "remark", w)


# A quoting row's code (a service order's, "WX…"/"AZ…") is generated: 32 mm holds it on one line.
QUOTED = col("引用单号", "by_referbillcode", 32)


def inout(name, taker):
    """其它入库/出库开单: each row's store; the cost, withheld under the cost restriction."""
    return bill(name,
                code_date() + [KIND, head("出入库类型", "by_inouttype")] + people() +
                [head("引用类型", "by_referbilltype"), head("引用单号", "by_referbillcode"), STATE],
                [col("仓库", "by_goodsstore", 14)] + goods(name=34, model=24) + [qty()] + priced(True) + [remark(14)],
                signers("仓管员：", taker), ("金额（大写）", "goodsamount"))


LAYOUTS = {
    "st_in.json": inout("其它入库单", "收货人："),
    "st_out.json": inout("其它出库单", "领用人："),
    # 调拨开单: no prices (the audit writes the out store's cost); a row quoting an
    # application names it.
    "st_allot.json": bill(
        "调拨单",
        code_date() + [KIND, head("调出仓库", "by_outstore"), head("调入仓库", "by_instore"), STATE] + people(),
        goods(name=40, model=28) + [qty(), QUOTED, remark(24)],
        signers("调出仓签字：", "调入仓签字：")),
    # 盘点开单: the count's book and counted quantities; the cost and the profit or loss
    # are withheld under the cost restriction.
    "st_bal.json": bill(
        "盘点单",
        code_date() + [KIND, head("盘点仓库", "by_store"), STATE] + people(),
        [col("仓位", "by_storearea", 10)] + goods(name=20)[:2] + [col("规格", "by_goodsmodal", 16),
                                                                 col("单位", "by_goodsunit", 10, "center")] +
        [col("帐面数量", "accqty", 16, "number", total=True), col("实盘数量", "qty", 16, "number", total=True),
         col("盈亏数量", "plqty", 16, "number", total=True), col("单价", "price", 13, "number", withheld=True),
         col("盈亏金额", "plamount", LOSS, "number", total=True, withheld=True), remark(10)],
        signers("盘点人：", "仓管员："), ("盈亏金额（大写）", "plamount")),
    # 调价开单: the cost before (withheld), the rate and the cost after, the profit or loss (withheld).
    "st_adjust.json": bill(
        "库存调整单",
        code_date() + [head("调价比率", "disc", fmt="number:4")] + people() + [STATE],
        goods(name=24, model=20) +
        [col("数量", "accqty", 15, "number", total=True), col("调前单价", "oldprice", 16, "number", withheld=True),
         col("调价比率", "disc", 16, "number"), col("调后单价", "newprice", 16, "number"),
         col("盈亏金额", "plamount", LOSS, "number", total=True, withheld=True), remark(10)],
        signers("经手人：", "仓管员："), ("盈亏金额（大写）", "plamount")),
    # 核销开单: the waste goods a manufacturer takes back at the bill's own prices.
    "st_waste.json": bill(
        "废品处理单",
        code_date() + [STATE, head("厂商名称", "by_provider", span=2), head("废品仓库", "by_store")] + people(),
        goods(name=40) + [qty()] + priced(False) + [remark(20)],
        signers("仓管员：", "厂商签字："), ("金额（大写）", "goodsamount")),
    # 报废翻新开单: out of the good-goods store into the waste store (报废) or back (翻新),
    # at the ledger's cost, withheld under the cost restriction.
    "st_scrap.json": bill(
        "报废单",
        code_date() + [KIND, head("良品仓库", "by_outstore"), head("废品仓库", "by_instore"), STATE] + people(),
        goods(name=40) + [qty()] + priced(True) + [remark(20)],
        signers("良品仓签字：", "废品仓签字："), ("金额（大写）", "goodsamount")),
    "st_recondition.json": bill(
        "翻新单",
        code_date() + [KIND, head("良品仓库", "by_outstore"), head("废品仓库", "by_instore"), STATE] + people(),
        goods(name=40) + [qty()] + priced(True) + [remark(20)],
        signers("良品仓签字：", "废品仓签字："), ("金额（大写）", "goodsamount")),
    # 缺件申请开单: the goods short, no prices.
    "st_shortstock.json": bill(
        "缺货单",
        code_date() + [KIND] + people() + [STATE],
        goods(name=48, model=32) + [qty(18), remark(42)],
        signers("申请人：", "采购员：")),
    # 领用开单: no prices (the ledger values the move); a row quoting a service order's
    # part line names the order.
    "st_draw.json": bill(
        "领料单",
        code_date() + [KIND, head("出库仓库", "by_outstore"), head("入库仓库", "by_instore"), STATE] + people(),
        goods(name=40, model=28) + [qty(), QUOTED, remark(24)],
        signers("领用人：", "仓管员：")),
}


def combine(name):
    """拆装开单: the head product in the header, its components as the rows, each with its store."""
    return bill(
        name,
        code_date() + [KIND, head("仓库名称", "by_store"), head("产品编号", "by_goodsno"),
                       head("规格型号", "by_goodsmodal"), head("产品名称", "by_goodsname", span=2),
                       head("单位", "by_goodsunit"), head("数量", "qty", fmt="number:2"),
                       head("单价", "price", fmt="number:2"), head("金额", "goodsamount", fmt="number:2")] +
        people() + [STATE],
        [col("仓库", "by_goodsstore", 14)] + goods(name=30, model=24) + [qty()] + priced(True) + [remark(18)],
        signers("仓管员：", "经手人："), ("金额（大写）", "goodsamount"))


LAYOUTS["st_discombin.json"] = combine("拆卸单")
LAYOUTS["st_combin.json"] = combine("组装单")


def rebate():
    """补充返利开单: a header without rows; the amount, the part settled now and the amount in capitals."""
    header = header_band(code_date() + [KIND, head("往来单位", "by_company", span=2), STATE,
                                        head("结算方式", "by_chargetype"), head("发票类别", "by_invoice"),
                                        head("发票号码", "invoiceno")] + people())
    amount = field(1, "totalamount")
    number = {"format": "number:2"}
    lines = [("Amounts", "返利金额：[%s]\u3000现结金额：[%s]" % (amount, field(1, "payamount")), number),
             ("AmountInWords", "大写：[AmtToCN(%s)]" % amount, number)]
    tail, height = closing(0, lines, signers("经手人：", "往来单位签字："))
    return report("返利单", [title_band(), header, {"type": "summary", "name": "ReportSummary1", "height": height,
                                                   "objects": tail}, page_footer()])


LAYOUTS["ac_rebate.json"] = rebate()



def main(argv):
    check = "--check" in argv
    folders = [a for a in argv if a != "--check"]
    if len(folders) != 1:
        sys.exit(__doc__)
    return write_or_check(LAYOUTS, folders[0], check, "bill-layouts.py")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
