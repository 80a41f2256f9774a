#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the delivered layouts of the service, engineering, warranty and contract prints
# (print/templates) from the declarations below, in the canonical form the designer saves
# (keys sorted, four spaces, defaults left out, millimetres to two decimals).
#
#   scripts/make-service-layouts.py            # writes the files
#   scripts/make-service-layouts.py --check    # fails when a file differs from what it would write
#
# The pieces every layout shares (the title and company line, a framed form of captioned
# fields on a grid of three columns, a framed table under its column header with its
# sums, signatures, the terms and the page number) are the functions below; a layout is a
# list of its bands. The repair voucher and the repair settlement sheet, laid out by hand,
# are the models: the batch of vouchers is the voucher an order a page, and the
# engineering sheet the repair sheet under the engineering settlement's columns.
# Field names are the columns the server's print data answers for each report
# (server/methods/service_print.cpp, repair_print.cpp, contracts_print.cpp).

import copy
import json
import sys

from layoutkit import TEMPLATES, THIRDS, WIDTH, mm, page_footer, print_time as print_time_object, report as layout
from layoutkit import text, title_band, write_or_check


def field(ds, name):
    return '[<frxDBDataset%d."%s">]' % (ds, name)


FORMATS = {"datetime": "datetime:yyyy-MM-dd HH:mm", "date": "date:yyyy-MM-dd", "money": "number:2"}


class Names:
    """Numbers the objects of one layout by their prefix: Field1, Field2, Head1 …"""

    def __init__(self):
        self.counts = {}

    def __call__(self, prefix):
        self.counts[prefix] = self.counts.get(prefix, 0) + 1
        return "%s%d" % (prefix, self.counts[prefix])


def cell(caption, name=None, fmt=None, span=1, lines=1):
    """A captioned field of a form: `span` thirds of the width, `lines` rows of 7 mm
    (a cell of several rows wraps its text); no field leaves a place to write in."""
    return {"caption": caption, "field": name, "format": fmt, "span": span, "lines": lines}


def form(names, ds, rows, y=0, prefix="Field", framed=True, height=7):
    """Framed cells row by row on the grid of thirds; gives the objects and the height."""
    objects = []
    for row in rows:
        x, col, tallest = 0, 0, 1
        for c in row:
            w = sum(THIRDS[col:col + c["span"]])
            h = height * c["lines"]
            content = "%s：%s" % (c["caption"], field(ds, c["field"]) if c["field"] else "")
            objects.append(text(names(prefix), x, y, w, h, content,
                                format=FORMATS.get(c["format"]),
                                frame="all" if framed else None,
                                wordWrap=None if c["lines"] > 1 else False,
                                valign="top" if c["lines"] > 1 else None))
            x += w
            col += c["span"]
            tallest = max(tallest, c["lines"])
        y += height * tallest
    return objects, y


def column(caption, name, width, kind=None, total=False):
    """A table column: `kind` "money", "qty", "date", "line" (the row number) or text."""
    return {"caption": caption, "field": name, "width": width, "kind": kind, "total": total}


def cell_text(ds, c):
    if c["kind"] == "line":
        return "[Line]"
    return field(ds, c["field"]) if c["field"] else ""


def cell_opts(c):
    if c["kind"] == "money":
        return {"align": "right", "format": "number:2"}
    if c["kind"] == "qty":
        return {"align": "right"}
    if c["kind"] == "line":
        return {"align": "center"}
    if c["kind"] == "date":
        return {"format": "date:yyyy-MM-dd"}
    return {}


def header_cells(names, columns, y=0, h=7, prefix="Header", stretch="band"):
    """A table's column header; in a band of more than the header, of fixed height."""
    objects, x = [], 0
    for c in columns:
        objects.append(text(names(prefix), x, y, c["width"], h, c["caption"], align="center", font={"bold": True},
                            frame="all", stretch=stretch))
        x += c["width"]
    return objects


def row_cells(names, ds, columns, y=0, h=6, prefix="Cell"):
    objects, x = [], 0
    for c in columns:
        objects.append(text(names(prefix), x, y, c["width"], h, cell_text(ds, c), frame="all", stretch="band",
                            **cell_opts(c)))
        x += c["width"]
    return objects


def blank_rows(names, columns, count, y, h=7, prefix="Blank"):
    """Framed empty rows under a table's header: the lines a technician writes in."""
    objects = []
    for r in range(count):
        x = 0
        for c in columns:
            objects.append(text(names(prefix), x, y + r * h, c["width"], h, frame="all"))
            x += c["width"]
    return objects, y + count * h


def total_cells(names, ds, columns, y=0, h=7, prefix="Total", label="合计"):
    """The sums line under a table: 合计 over the leading columns that are not summed."""
    objects = []
    lead = 0
    for c in columns:
        if c["total"]:
            break
        lead += 1
    lead_width = sum(c["width"] for c in columns[:lead])
    objects.append(text(names(prefix), 0, y, lead_width, h, label, align="center", frame="all"))
    x = lead_width
    for c in columns[lead:]:
        content = "[SUM(<frxDBDataset%d.\"%s\">)]" % (ds, c["field"]) if c["total"] else None
        objects.append(text(names(prefix), x, y, c["width"], h, content, frame="all",
                            **(cell_opts(c) if c["total"] else {})))
        x += c["width"]
    return objects


def signers(names, captions, y, prefix="Signer"):
    """Signatures in a row: (caption, field or None) each, the width shared."""
    w = WIDTH / len(captions)
    objects = []
    for i, (caption, value) in enumerate(captions):
        objects.append(text(names(prefix), i * w, y, w, 6, caption + "：" + (value or ""), wordWrap=False))
    return objects, y + 6


def terms(name, y):
    """The object the print job fills with the service terms (RepairRemark, InstallRemark)."""
    return [text(name, 0, y, WIDTH, 6, stretch="grow", valign="top")], y + 7


def print_time(y):
    return [print_time_object(y)], y + 6


# ------------------------------------------------------------------ work orders

# What a technician needs at the customer's door, by order kind: the machine and the work
# to be done of a repair or an installation; the project of an engineering order.
REPAIR_MACHINE = [
    [cell("机器品牌", "by_brand"), cell("机器类别", "by_repairtype"), cell("机器型号", "by_repairmodal")],
    [cell("序列号1", "by_sn1"), cell("序列号2", "by_sn2"), cell("维修方式", "by_repairmode")],
    [cell("机器外观", "by_face"), cell("附件", "by_affix", span=2)],
    [cell("报称故障", "by_trouble", span=3, lines=2)],
]
INSTALL_MACHINE = [
    [cell("机器品牌", "by_brand"), cell("机器类别", "by_repairtype"), cell("机器型号", "by_repairmodal")],
    [cell("序列号1", "by_sn1"), cell("序列号2", "by_sn2"), cell("安装方式", "by_installmode")],
    [cell("机器外观", "by_face"), cell("附件", "by_affix", span=2)],
    [cell("安装内容", "by_installcontent", span=3, lines=2)],
]
ENGINEERING_PROJECT = [
    [cell("工程名称", "by_engineering", span=2), cell("合同号", "by_contract")],
]

# The lines a technician writes in on a repair or installation sheet: the services done
# and the parts used, as the work order's 服务项目 and 使用配件 take them.
WRITTEN_LINES = [column("服务项目/使用配件", None, 62), column("规格型号", None, 38), column("数量", None, 18),
                 column("单价", None, 24), column("金额", None, 24), column("结算方式", None, 24)]


def work_order_form(names, ds, order_caption, machine, appointment=True):
    rows = [[cell("派工单号", "billcode"), cell("派工时间", "billdate", "datetime"),
             cell(order_caption, "by_orderbillcode")],
            [cell("客户名称", "by_customer", span=2), cell("联系人", "by_linkman")],
            [cell("联系电话", "by_phone"), cell("手机号码", "by_mobile")] +
            ([cell("预约时间", "by_ordertime", "datetime")] if appointment else
             [cell("签订日期", "by_startdate", "date")]),
            [cell("地址", "by_adr", span=3)]]
    rows += machine
    rows += [[cell("工单类别", "by_worktype"), cell("技术员", "by_technician"), cell("派工人", "by_op")],
             [cell("备注", "remark", span=3, lines=1.5)]]
    return form(names, ds, rows)


def service_head(machine):
    """The order and its machine, the check and the measures of a repair or installation."""
    def head(names):
        objects, y = work_order_form(names, 1, "服务单号", machine)
        more, y = form(names, 1, [[cell("检测故障", "checktrouble", span=3, lines=2)],
                                  [cell("维修措施", "repairmeasure", span=3, lines=2)]], y)
        return objects + more, y
    return head


def service_tail(remark):
    """What the technician fills in at the door (the lines, the mileage, the time, the
    charge), the technician's and the customer's signatures and the service terms."""
    def tail(names):
        y = 1
        objects = header_cells(names, WRITTEN_LINES, y, stretch=None)
        more, y = blank_rows(names, WRITTEN_LINES, 4, y + 7)
        objects += more
        more, y = form(names, 1, [[cell("上门里程"), cell("完工时间"), cell("收费金额")]], y)
        objects += more
        more, y = signers(names, [("技术员签字", None), ("客户签字", None), ("客户意见", None)], y + 1.5)
        objects += more
        more, y = terms(remark, y + 1)
        objects += more
        more, y = print_time(y)
        return objects + more, y
    return tail


def engineering_head(names):
    return work_order_form(names, 1, "工程单号", ENGINEERING_PROJECT, appointment=False)


def engineering_tail(names):
    objects, y = form(names, 1, [[cell("完工时间"), cell("验收情况", span=2)]], 3)
    more, y = signers(names, [("技术员签字", None), ("客户签字", None), ("客户意见", None)], y + 3)
    objects += more
    more, y = print_time(y + 1)
    return objects + more, y


SERVICE_LINES = [column("序号", None, 10, "line"), column("编号", "by_serviceno", 30),
                 column("服务项目", "by_servicename", 60), column("结算方式", "by_chargeflag", 20),
                 column("原服务费", "oldamount", 22, "money", True), column("现服务费", "newamount", 22, "money", True),
                 column("备注", "remark", 26)]
GOODS_LINES = [column("序号", None, 10, "line"), column("名称", "by_goodsname", 42),
               column("规格型号", "by_goodsmodal", 30), column("单位", "by_goodsunit", 12),
               column("仓库", "by_goodsstore", 20), column("结算方式", "by_chargeflag", 18),
               column("数量", "qty", 16, "qty", True), column("业务单价", "newprice", 20, "money"),
               column("金额", "amount", 22, "money", True)]


def lines_section(names, ds, heading, columns, n):
    """A work order's lines of one data set: the heading and column header before them,
    their sums after them (a group of all the rows, so both print only with rows)."""
    group = {"type": "groupHeader", "name": "GroupHeader%d" % n, "condition": "'%s'" % heading, "height": 15,
             "objects": [text(names("Heading"), 0, 1, WIDTH, 7, heading, font={"bold": True})] +
             header_cells(names, columns, 8, stretch=None)}
    rows = {"type": "masterData", "name": "MasterData%d" % n, "dataSet": "frxDBDataset%d" % ds, "height": 6,
            "objects": row_cells(names, ds, columns)}
    footer = {"type": "groupFooter", "name": "GroupFooter%d" % n, "height": 7,
              "objects": total_cells(names, ds, columns)}
    return [group, rows, footer]


def lines_detail(names, ds, heading, columns):
    """Printed together, a work order's lines of one data set under its head: the lines
    whose work order is the page's, the heading and column header before them and their
    sums after them (both only with lines)."""
    header = {"type": "detailHeader", "name": "DetailHeader%d" % ds, "height": 15,
              "objects": [text(names("Heading"), 0, 1, WIDTH, 7, heading, font={"bold": True})] +
              header_cells(names, columns, 8, stretch=None)}
    rows = {"type": "detailData", "name": "DetailData%d" % ds, "dataSet": "frxDBDataset%d" % ds, "height": 6,
            "masterField": "workdetailid", "detailField": "workdetailid", "objects": row_cells(names, ds, columns)}
    footer = {"type": "detailFooter", "name": "DetailFooter%d" % ds, "height": 7,
              "objects": total_cells(names, ds, columns)}
    return [header, rows, footer]


def sheet(title, head, tail, with_lines):
    """A work order: its head (the order and the work), then its service and goods lines
    with their sums, then its tail (what the technician fills in, the signatures).
    Printed together, each work order is a page of its own under the title: a group of
    one work order holds its head, its own lines and its tail."""
    names = Names()
    objects, y = head(names)
    tail_objects, tail_height = tail(names)
    if with_lines:
        bands = [title_band(), {"type": "masterData", "name": "MasterData1", "dataSet": "frxDBDataset1",
                                "height": mm(y), "objects": objects}]
        bands += lines_section(names, 2, "服务项目", SERVICE_LINES, 2)
        bands += lines_section(names, 3, "使用配件", GOODS_LINES, 3)
        return layout(title, bands + [{"type": "summary", "name": "ReportSummary1", "height": mm(tail_height),
                                       "objects": tail_objects}, page_footer()])
    bands = [title_band("pageHeader"),
             {"type": "groupHeader", "name": "GroupHeader1", "condition": '<frxDBDataset1."workdetailid">',
              "height": 0, "startNewPage": True},
             {"type": "masterData", "name": "MasterData1", "dataSet": "frxDBDataset1", "height": mm(y),
              "objects": objects}]
    bands += lines_detail(names, 2, "服务项目", SERVICE_LINES)
    bands += lines_detail(names, 3, "使用配件", GOODS_LINES)
    return layout(title, bands + [{"type": "groupFooter", "name": "GroupFooter1", "height": mm(tail_height),
                                   "objects": tail_objects}, page_footer()])


# ------------------------------------------------------------------ repair orders


def voucher_batch():
    """The repair voucher, an order a page: the voucher's own form under the title."""
    voucher = json.loads((TEMPLATES / "rp_voucher.json").read_text(encoding="utf-8"))
    out = copy.deepcopy(voucher)
    out["name"] = "维修凭证(批量)"
    for band in out["bands"]:
        if band["type"] == "reportTitle":
            band["type"], band["name"] = "pageHeader", "PageHeader1"
        elif band["type"] == "masterData":
            band["startNewPage"] = True
    return out


def warranty_card():
    """The warranty card of a repaired machine: the order, the machine, what was found and
    done, by whom and when, what it cost, the customer's signature and the repair terms."""
    names = Names()
    objects, y = form(names, 1, [
        [cell("单据编号", "billcode"), cell("登记时间", "billdate", "datetime"), cell("维修类别", "by_billtype")],
        [cell("客户名称", "by_customer", span=2), cell("联系人", "linkman")],
        [cell("联系电话", "phone"), cell("地址", "adr", span=2)],
        [cell("机器品牌", "by_brand"), cell("机器类别", "by_repairtype"), cell("机器型号", "by_repairmodal")],
        [cell("序列号1", "sn1"), cell("序列号2", "sn2"), cell("购买日期", "buydate", "date")],
        [cell("报称故障", "trouble", span=3)],
        [cell("检测故障", "by_checktrouble", span=3, lines=2)],
        [cell("维修措施", "by_repairmeasure", span=3, lines=2)],
        [cell("技术员", "by_technician"), cell("完工时间", "enddate", "datetime"), cell("结算日期", "chargedate", "date")],
        [cell("服务费用", "customerserviceamount", "money"), cell("材料费用", "customergoodsamount", "money"),
         cell("合计应收", "customertotalamount", "money")],
    ])
    more, y = signers(names, [("制单人", field(1, "by_op")), ("技术员签字", None), ("客户签字", None)], y + 3)
    objects += more
    more, y = terms("RepairRemark", y + 1)
    objects += more
    more, y = print_time(y)
    objects += more
    return layout("维修保修卡", [title_band(), {"type": "masterData", "name": "MasterData1", "dataSet": "frxDBDataset1",
                                           "height": mm(y), "objects": objects}, page_footer()])


# ------------------------------------------------------------------ engineering settlement


def engineering_charge():
    """The repair settlement sheet under the engineering settlement's columns: an order's
    settlement records (or a batch's) with what each project was owed and had settled."""
    sheet = json.loads((TEMPLATES / "rp_charge.json").read_text(encoding="utf-8"))
    out = copy.deepcopy(sheet)
    out["name"] = "工程客户结算单"
    columns = [column("序号", None, 10, "line"), column("服务单号", "billcode", 30), column("工程名称", "name", 40),
               column("合计应收", "customertotalamount", 22, "money", True),
               column("已结算费用", "pastsettlementamount", 22, "money", True),
               column("其它费用", "customerotheramount", 22, "money", True),
               column("优惠金额", "customerdiscamount", 22, "money", True),
               column("本次现结", "customerpayamount", 22, "money", True)]
    names = Names()
    for band in out["bands"]:
        if band["type"] == "columnHeader":
            band["objects"] = header_cells(names, columns)
        elif band["type"] == "masterData":
            band["objects"] = row_cells(names, 2, columns)
        elif band["type"] == "summary":
            kept = [o for o in band["objects"] if not o["name"].startswith("Total") and o["name"] != "RepairRemark"]
            for o in kept:
                if o["name"] == "PrintTime":
                    o["y"] = 23
            band["objects"] = total_cells(names, 2, columns) + kept
            band["height"] = 29
    return out


# ------------------------------------------------------------------ contracts


def contract_bands(names, header_rows, header_extra, columns, summary_rows, amount, capitals_caption, signatures,
                   clause=None):
    head, y = form(names, 1, header_rows, prefix="Head", framed=False, height=6)
    if header_extra:
        more, y = form(names, header_extra[0], header_extra[1], y, prefix="Head", framed=False, height=6)
        head += more
    summary = total_cells(names, 2, columns)
    sy = 7
    if summary_rows:
        more, sy = form(names, 1, summary_rows, sy, prefix="Sum")
        summary += more
    summary.append(text("AmountInWords", 0, sy, WIDTH, 7,
                        "%s：[AmtToCN(%s)]" % (capitals_caption, amount), frame="all"))
    sy += 7
    if clause:
        summary.append(text("Clause", 0, sy + 2, WIDTH, 6, clause, stretch="grow", valign="top"))
        sy += 9
    more, sy = signers(names, signatures, sy + 3)
    summary += more
    more, sy = print_time(sy + 1)
    summary += more
    return [title_band(),
            {"type": "pageHeader", "name": "PageHeader1", "height": mm(y + 1), "objects": head},
            {"type": "columnHeader", "name": "ColumnHeader1", "height": 7, "objects": header_cells(names, columns)},
            {"type": "masterData", "name": "MasterData1", "dataSet": "frxDBDataset2", "height": 6,
             "objects": row_cells(names, 2, columns)},
            {"type": "summary", "name": "ReportSummary1", "height": mm(sy), "objects": summary},
            page_footer()]


def engineering_contract():
    """The engineering contract: the order under the captions of its entry form with its
    customer, its goods rows with their sums, the discount, prepayment and the sum due in
    capitals, remark and signatures."""
    names = Names()
    columns = [column("序号", None, 10, "line"), column("编号", "by_goodsno", 30), column("名称", "by_goodsname", 24),
               column("规格型号", "by_goodsmodal", 20), column("单位", "by_goodsunit", 10),
               column("数量", "qty", 14, "qty", True), column("业务单价", "newprice", 16, "money"),
               column("金额", "amount", 22, "money", True), column("税额", "taxamount", 22, "money", True),
               column("价税合计", "goodsamount", 22, "money", True)]
    header = [
        [cell("单据编号", "billcode"), cell("制单日期", "billdate", "date"), cell("合同号", "contract")],
        [cell("客户名称", "by_customer", span=2), cell("签订日期", "startdate", "date")],
        [cell("联系人", "linkman"), cell("联系电话", "phone"), cell("截至日期", "enddate", "date")],
        [cell("地址", "adr", span=3)],
    ]
    customer = (3, [[cell("客户编号", "tablecode"), cell("客户联系人", "linkman"), cell("客户电话", "phone")]])
    summary = [
        [cell("优惠金额", "discamount", "money"), cell("合同金额", "totalamount", "money"),
         cell("预收款", "payamount", "money")],
        [cell("发票类别", "by_invoice"), cell("发票号码", "invoiceno"), cell("结算方式", "by_chargetype")],
        [cell("业务部门", "by_department"), cell("业务员", "by_salesman"), cell("审核人", "by_emp")],
        [cell("备注", "remark", span=3, lines=1.5)],
    ]
    amount = '<frxDBDataset1."totalamount">'
    return layout("工程合同单", contract_bands(names, header, customer, columns, summary, amount, "合同金额（大写）",
                                          [("制单人", field(1, "by_op")), ("客户签字", None), ("签订日期", None)]))


def draft_contract():
    """A contract draft: the contract under the captions of its form, its goods or machines
    with the service they get and their prices, the sums in capitals, the clauses and the
    two parties' signatures."""
    names = Names()
    columns = [column("序号", None, 10, "line"), column("编号", "by_no", 30), column("名称", "by_name", 24),
               column("品牌", "by_brand", 14), column("机器型号", "by_repairmodal", 20), column("序列号1", "by_sn1", 20),
               column("服务次数", "serviceqty", 16, "qty"), column("服务方式", "by_servicetype", 16),
               column("原价", "oldprice", 20, "money", True), column("现价", "newprice", 20, "money", True)]
    header = [
        [cell("单据编号", "billcode"), cell("制单日期", "billdate", "date"), cell("合同类型", "by_billtype")],
        [cell("合同编号", "contractno"), cell("生效日期", "startdate", "date"), cell("截至日期", "enddate", "date")],
        [cell("客户名称", "by_customer", span=2), cell("代表", "linkman")],
        [cell("电话", "phone"), cell("传真", "fax"), cell("E_mail", "e_mail")],
        [cell("地址", "adr", span=3)],
    ]
    summary = [
        [cell("费用合计", "amount", "money"), cell("现结金额", "nowamount", "money"), cell("结算方式", "by_chargetype")],
        [cell("发票类别", "by_invoice"), cell("发票号码", "invoiceno"), cell("结算日期", "chargedate", "date")],
        [cell("业务部门", "by_department"), cell("业务员", "by_salesman"), cell("审核人", "by_emp")],
        [cell("备注", "remark", span=3, lines=1.5)],
    ]
    return layout("合同草稿", contract_bands(names, header, None, columns, summary, '<frxDBDataset1."amount">',
                                         "费用合计（大写）", [("甲方（客户）签字", None), ("乙方签字", None),
                                                        ("制单人", field(1, "by_op"))],
                                         clause="条款内容：" + field(1, "content")))


LAYOUTS = {
    "rp_dispatch.json": lambda: sheet("维修派工单", service_head(REPAIR_MACHINE), service_tail("RepairRemark"), True),
    "rp_dispatch_batch.json": lambda: sheet("维修派工单(批量)", service_head(REPAIR_MACHINE),
                                            service_tail("RepairRemark"), False),
    "is_dispatch.json": lambda: sheet("安装派工单", service_head(INSTALL_MACHINE), service_tail("InstallRemark"), True),
    "is_dispatch_batch.json": lambda: sheet("安装派工单(批量)", service_head(INSTALL_MACHINE),
                                            service_tail("InstallRemark"), False),
    "ep_dispatch.json": lambda: sheet("工程派工单", engineering_head, engineering_tail, True),
    "ep_dispatch_batch.json": lambda: sheet("工程派工单(批量)", engineering_head, engineering_tail, False),
    "rp_voucher_batch.json": voucher_batch,
    "rp_warranty.json": warranty_card,
    "ep_charge.json": engineering_charge,
    "ep_contract.json": engineering_contract,
    "oa_draft_contract.json": draft_contract,
}



def main():
    return write_or_check(LAYOUTS, TEMPLATES, "--check" in sys.argv[1:], "make-service-layouts.py")


if __name__ == "__main__":
    sys.exit(main())
