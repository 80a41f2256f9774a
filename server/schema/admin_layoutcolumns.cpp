// SPDX-License-Identifier: GPL-3.0-or-later
// The columns of the system grid layouts: for each form number whose list reads a layout,
// the list's declared grid columns in order (field, caption, width). The client's form
// walker compares this table with the lists' declarations, so a list that changes its
// columns fails there until the table follows.
//
// The step that writes them is named after the table's content: an account set made by
// the server gets them with its other steps, and one upgraded after the table changed
// runs the step again. System layouts then hold exactly the table's rows; own layouts
// keep the user's values, lose the columns their list no longer has, gain the new ones
// with the standard values and take the new standard values (恢复默认值 restores them).
#include "server/core/schema.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>

using vendrel::db::Connection;

namespace {

struct StandardColumn {
    int form;
    const char *field;
    const char *title;
    int width;
};

// Keys up to this value are system layouts; a system layout's key is its form number.
constexpr qint64 kSystemLayouts = 99;

// clang-format off
const StandardColumn kStandardColumns[] = {
    // 1 员工目录
    {1, "tablecode", "工号", 70},
    {1, "name", "姓名", 80},
    {1, "birthday", "出生日期", 85},
    {1, "place", "籍贯", 80},
    {1, "education", "学历", 80},
    {1, "professional", "专业", 80},
    {1, "school", "学校", 120},
    {1, "job", "职务", 80},
    {1, "by_department", "部门", 80},
    {1, "entrydate", "入职日期", 85},
    {1, "salaryaccount", "工资账号", 100},
    {1, "absepay", "底薪", 60},
    {1, "subsidy", "津贴", 60},
    {1, "idcard", "身份证号", 120},
    {1, "phone", "联系电话", 80},
    {1, "mobile", "手机号码", 80},
    {1, "zip", "邮编", 60},
    {1, "adr", "地址", 120},
    {1, "e_mail", "e_mail", 80},
    {1, "leavedate", "离职日期", 85},
    {1, "useflag", "离职", 50},
    {1, "technician", "技术员", 50},
    {1, "salesman", "业务员", 50},
    {1, "visit", "回访员", 50},
    {1, "checkingin", "考勤", 50},
    {1, "rpformula", "维修提成公式", 100},
    {1, "isformula", "安装提成公式", 100},
    {1, "ssformula", "销售提成公式", 100},
    {1, "remark", "备注", 150},
    // 2 客户目录
    {2, "selectflag", "选中", 40},
    {2, "tablecode", "编号", 100},
    {2, "fullname", "全称", 150},
    {2, "name", "简称", 100},
    {2, "by_customertype", "客户类别", 80},
    {2, "by_area", "客户区域", 80},
    {2, "by_source", "客户来源", 80},
    {2, "by_traffic", "货运方式", 80},
    {2, "by_salesman", "业务员", 80},
    {2, "linkman", "联系人", 80},
    {2, "birthday", "出生日期", 75},
    {2, "phone", "常用电话", 80},
    {2, "mobile", "手机号码", 80},
    {2, "fax", "传真", 80},
    {2, "zip", "邮编", 60},
    {2, "adr", "地址", 120},
    {2, "e_mail", "e_mail", 80},
    {2, "qq", "qq", 80},
    {2, "url", "网址", 120},
    {2, "bank", "开户银行", 120},
    {2, "bankno", "帐号", 100},
    {2, "taxno", "税号", 100},
    {2, "creditamount", "信用金额", 70},
    {2, "creditdays", "信用天数", 60},
    {2, "by_invoice", "发票类别", 80},
    {2, "by_chargetype", "结算方式", 80},
    {2, "srate1", "服务折扣", 60},
    {2, "srate2", "销售折扣", 60},
    {2, "userdef1", "自定义1", 70},
    {2, "userdef2", "自定义2", 70},
    {2, "userdef3", "自定义3", 70},
    {2, "userdef4", "自定义4", 70},
    {2, "userdef5", "自定义5", 70},
    {2, "membercode", "会员卡号", 80},
    {2, "totalintegral", "积分余额", 60},
    {2, "memberflag", "会员标志", 60},
    {2, "visit", "回访标志", 55},
    {2, "useflag", "停用标志", 55},
    {2, "remark", "备注", 150},
    // 3 厂商/商场目录
    {3, "selectflag", "选中", 40},
    {3, "tablecode", "编号", 100},
    {3, "fullname", "全称", 150},
    {3, "name", "简称", 100},
    {3, "by_providertype", "厂商类别", 80},
    {3, "by_area", "厂商区域", 80},
    {3, "by_traffic", "货运方式", 80},
    {3, "by_salesman", "业务员", 80},
    {3, "linkman", "联系人", 80},
    {3, "phone", "常用电话", 80},
    {3, "mobile", "手机号码", 80},
    {3, "fax", "传真", 80},
    {3, "zip", "邮编", 60},
    {3, "adr", "地址", 120},
    {3, "e_mail", "e_mail", 80},
    {3, "qq", "qq", 80},
    {3, "url", "网址", 120},
    {3, "bank", "开户银行", 120},
    {3, "bankno", "帐号", 100},
    {3, "taxno", "税号", 100},
    {3, "creditamount", "信用金额", 70},
    {3, "creditdays", "信用天数", 60},
    {3, "by_invoice", "发票类别", 80},
    {3, "by_chargetype", "结算方式", 80},
    {3, "userdef1", "自定义1", 70},
    {3, "userdef2", "自定义2", 70},
    {3, "userdef3", "自定义3", 70},
    {3, "userdef4", "自定义4", 70},
    {3, "userdef5", "自定义5", 70},
    {3, "shop", "商场标志", 60},
    {3, "customer", "同为客户", 60},
    {3, "specialrepair", "维修保内结算标志", 60},
    {3, "useflag", "停用标志", 60},
    {3, "remark", "备注", 150},
    // 4 物流公司
    {4, "tablecode", "编号", 100},
    {4, "fullname", "全称", 150},
    {4, "name", "简称", 100},
    {4, "by_area", "物流区域", 80},
    {4, "by_salesman", "业务员", 80},
    {4, "linkman", "联系人", 80},
    {4, "phone", "常用电话", 80},
    {4, "mobile", "手机号码", 80},
    {4, "fax", "传真", 80},
    {4, "zip", "邮编", 60},
    {4, "adr", "地址", 120},
    {4, "e_mail", "e_mail", 80},
    {4, "qq", "qq", 80},
    {4, "url", "网址", 120},
    {4, "bank", "开户银行", 120},
    {4, "bankno", "帐号", 100},
    {4, "taxno", "税号", 100},
    {4, "creditamount", "信用金额", 70},
    {4, "creditdays", "信用天数", 60},
    {4, "by_invoice", "发票类别", 80},
    {4, "by_chargetype", "结算方式", 80},
    {4, "userdef1", "自定义1", 70},
    {4, "userdef2", "自定义2", 70},
    {4, "userdef3", "自定义3", 70},
    {4, "userdef4", "自定义4", 70},
    {4, "userdef5", "自定义5", 70},
    {4, "useflag", "停用标志", 60},
    {4, "remark", "备注", 150},
    // 12 维修调度
    {12, "by_source", "单据来源", 70},
    {12, "by_priority", "优先级", 60},
    {12, "by_repairmode", "维修方式", 70},
    {12, "by_workhours", "已处理时间", 80},
    {12, "by_backstate", "返厂状态", 70},
    {12, "by_serviceplan", "服务进度", 95},
    {12, "serviceplanremark", "进度备注", 100},
    {12, "by_billtype", "维修类别", 60},
    {12, "billcode", "服务单号", 125},
    {12, "by_customer", "客户名称", 150},
    {12, "linkman", "联系人", 80},
    {12, "phone", "联系电话", 100},
    {12, "adr", "地址", 150},
    {12, "by_brand", "机器品牌", 80},
    {12, "by_repairtype", "机器类别", 80},
    {12, "by_repairmodal", "机器型号", 100},
    {12, "sn1", "序列号1", 100},
    {12, "sn2", "序列号2", 100},
    {12, "face", "机器外观", 80},
    {12, "affix", "附件", 80},
    {12, "trouble", "报称故障", 120},
    {12, "by_shop", "购买商场", 120},
    {12, "shopno", "商场单号", 100},
    {12, "buydate", "购买日期", 75},
    {12, "buyinvoiceno", "发票号码", 80},
    {12, "producedate", "生产日期", 75},
    {12, "installdate", "安装日期", 75},
    {12, "by_op", "制单人", 70},
    {12, "billdate", "登记时间", 125},
    {12, "ordertime", "预约时间", 125},
    {12, "myno", "自编号", 80},
    {12, "by_department", "业务部门", 80},
    {12, "by_salesman", "业务员", 70},
    {12, "timelimit", "时限", 60},
    {12, "performancepoint", "业绩点", 60},
    {12, "by_technician", "技术员", 100},
    {12, "by_endemp", "完工审核人", 80},
    {12, "enddate", "完工时间", 125},
    {12, "by_provider", "厂商名称", 120},
    {12, "repeatrepair", "返修标志", 60},
    {12, "remark", "备注", 150},
    // 13 维修质检
    {13, "by_source", "单据来源", 70},
    {13, "by_priority", "优先级", 60},
    {13, "by_repairmode", "维修方式", 70},
    {13, "by_workhours", "已处理时间", 80},
    {13, "by_backstate", "返厂状态", 70},
    {13, "by_serviceplan", "服务进度", 95},
    {13, "serviceplanremark", "进度备注", 100},
    {13, "by_billtype", "维修类别", 60},
    {13, "billcode", "服务单号", 125},
    {13, "by_customer", "客户名称", 150},
    {13, "linkman", "联系人", 80},
    {13, "phone", "联系电话", 100},
    {13, "adr", "地址", 150},
    {13, "by_brand", "机器品牌", 80},
    {13, "by_repairtype", "机器类别", 80},
    {13, "by_repairmodal", "机器型号", 100},
    {13, "sn1", "序列号1", 100},
    {13, "sn2", "序列号2", 100},
    {13, "face", "机器外观", 80},
    {13, "affix", "附件", 80},
    {13, "trouble", "报称故障", 120},
    {13, "by_shop", "购买商场", 120},
    {13, "shopno", "商场单号", 100},
    {13, "buydate", "购买日期", 75},
    {13, "buyinvoiceno", "发票号码", 80},
    {13, "producedate", "生产日期", 75},
    {13, "installdate", "安装日期", 75},
    {13, "by_op", "制单人", 70},
    {13, "billdate", "登记时间", 125},
    {13, "ordertime", "预约时间", 125},
    {13, "myno", "自编号", 80},
    {13, "by_department", "业务部门", 80},
    {13, "by_salesman", "业务员", 70},
    {13, "timelimit", "时限", 60},
    {13, "performancepoint", "业绩点", 60},
    {13, "by_technician", "技术员", 100},
    {13, "by_endemp", "完工审核人", 80},
    {13, "enddate", "完工时间", 125},
    {13, "by_provider", "厂商名称", 120},
    {13, "repeatrepair", "返修标志", 60},
    {13, "remark", "备注", 150},
    // 14 维修结算
    {14, "by_source", "单据来源", 70},
    {14, "by_priority", "优先级", 60},
    {14, "by_repairmode", "维修方式", 70},
    {14, "by_workhours", "已处理时间", 80},
    {14, "by_backstate", "返厂状态", 70},
    {14, "by_serviceplan", "服务进度", 95},
    {14, "serviceplanremark", "进度备注", 100},
    {14, "by_billtype", "维修类别", 60},
    {14, "billcode", "服务单号", 125},
    {14, "by_customer", "客户名称", 150},
    {14, "linkman", "联系人", 80},
    {14, "phone", "联系电话", 100},
    {14, "adr", "地址", 150},
    {14, "by_brand", "机器品牌", 80},
    {14, "by_repairtype", "机器类别", 80},
    {14, "by_repairmodal", "机器型号", 100},
    {14, "sn1", "序列号1", 100},
    {14, "sn2", "序列号2", 100},
    {14, "face", "机器外观", 80},
    {14, "affix", "附件", 80},
    {14, "trouble", "报称故障", 120},
    {14, "by_shop", "购买商场", 120},
    {14, "shopno", "商场单号", 100},
    {14, "buydate", "购买日期", 75},
    {14, "buyinvoiceno", "发票号码", 80},
    {14, "producedate", "生产日期", 75},
    {14, "installdate", "安装日期", 75},
    {14, "by_op", "制单人", 70},
    {14, "billdate", "登记时间", 125},
    {14, "ordertime", "预约时间", 125},
    {14, "myno", "自编号", 80},
    {14, "by_department", "业务部门", 80},
    {14, "by_salesman", "业务员", 70},
    {14, "timelimit", "时限", 60},
    {14, "performancepoint", "业绩点", 60},
    {14, "by_technician", "技术员", 100},
    {14, "by_endemp", "完工审核人", 80},
    {14, "enddate", "完工时间", 125},
    {14, "by_qc", "质检员", 70},
    {14, "qcdate", "质检日期", 125},
    {14, "qcadvice", "质检建议", 120},
    {14, "customertotalamount", "保外应收", 70},
    {14, "customerserviceamount", "保外服务费", 70},
    {14, "customergoodsamount", "保外材料费", 70},
    {14, "customerotheramount", "保外其它费", 70},
    {14, "customerpayamount", "保外现结", 70},
    {14, "customerdiscamount", "保外优惠", 70},
    {14, "by_invoice", "发票类别", 70},
    {14, "invoiceno", "保外发票号码", 90},
    {14, "by_chargetype", "保外结算方式", 90},
    {14, "chargedate", "保外结算日期", 90},
    {14, "by_provider", "厂商名称", 120},
    {14, "providertotalamount", "保内应收", 70},
    {14, "providerserviceamount", "保内服务费", 70},
    {14, "providergoodsamount", "保内材料费", 70},
    {14, "providerotheramount", "保内其它费", 70},
    {14, "providerroadsubsidyamount", "里程补贴", 70},
    {14, "providercarfareamount", "交通费", 70},
    {14, "providerinfoamount", "信息费", 70},
    {14, "backamount", "送修费", 70},
    {14, "by_cancel", "取消原因", 100},
    {14, "repeatrepair", "返修标志", 60},
    {14, "remark", "备注", 150},
    // 15 维修审核
    {15, "by_source", "单据来源", 70},
    {15, "by_priority", "优先级", 60},
    {15, "by_repairmode", "维修方式", 70},
    {15, "by_workhours", "已处理时间", 80},
    {15, "by_backstate", "返厂状态", 70},
    {15, "by_serviceplan", "服务进度", 95},
    {15, "serviceplanremark", "进度备注", 100},
    {15, "by_billtype", "维修类别", 60},
    {15, "billcode", "服务单号", 125},
    {15, "by_customer", "客户名称", 150},
    {15, "linkman", "联系人", 80},
    {15, "phone", "联系电话", 100},
    {15, "adr", "地址", 150},
    {15, "by_brand", "机器品牌", 80},
    {15, "by_repairtype", "机器类别", 80},
    {15, "by_repairmodal", "机器型号", 100},
    {15, "sn1", "序列号1", 100},
    {15, "sn2", "序列号2", 100},
    {15, "face", "机器外观", 80},
    {15, "affix", "附件", 80},
    {15, "trouble", "报称故障", 120},
    {15, "by_shop", "购买商场", 120},
    {15, "shopno", "商场单号", 100},
    {15, "buydate", "购买日期", 75},
    {15, "buyinvoiceno", "发票号码", 80},
    {15, "producedate", "生产日期", 75},
    {15, "installdate", "安装日期", 75},
    {15, "by_op", "制单人", 70},
    {15, "billdate", "登记时间", 125},
    {15, "ordertime", "预约时间", 125},
    {15, "myno", "自编号", 80},
    {15, "by_department", "业务部门", 80},
    {15, "by_salesman", "业务员", 70},
    {15, "timelimit", "时限", 60},
    {15, "performancepoint", "业绩点", 60},
    {15, "by_technician", "技术员", 100},
    {15, "by_endemp", "完工审核人", 80},
    {15, "enddate", "完工时间", 125},
    {15, "by_qc", "质检员", 70},
    {15, "qcdate", "质检日期", 125},
    {15, "qcadvice", "质检建议", 120},
    {15, "customertotalamount", "保外应收", 70},
    {15, "customerserviceamount", "保外服务费", 70},
    {15, "customergoodsamount", "保外材料费", 70},
    {15, "customerotheramount", "保外其它费", 70},
    {15, "customerpayamount", "保外现结", 70},
    {15, "customerdiscamount", "保外优惠", 70},
    {15, "by_invoice", "发票类别", 70},
    {15, "invoiceno", "保外发票号码", 90},
    {15, "by_chargetype", "保外结算方式", 90},
    {15, "chargedate", "保外结算日期", 90},
    {15, "by_provider", "厂商名称", 120},
    {15, "providertotalamount", "保内应收", 70},
    {15, "providerserviceamount", "保内服务费", 70},
    {15, "providergoodsamount", "保内材料费", 70},
    {15, "providerotheramount", "保内其它费", 70},
    {15, "providerroadsubsidyamount", "里程补贴", 70},
    {15, "providercarfareamount", "交通费", 70},
    {15, "providerinfoamount", "信息费", 70},
    {15, "backamount", "送修费", 70},
    {15, "by_cancel", "取消原因", 100},
    {15, "repeatrepair", "返修标志", 60},
    {15, "uncomment", "取消备注", 120},
    {15, "remark", "备注", 150},
    // 16 维修查询
    {16, "by_billstate", "单据状态", 60},
    {16, "by_source", "单据来源", 70},
    {16, "by_priority", "优先级", 60},
    {16, "by_repairmode", "维修方式", 70},
    {16, "by_workhours", "已处理时间", 80},
    {16, "by_backstate", "返厂状态", 70},
    {16, "by_serviceplan", "服务进度", 95},
    {16, "serviceplanremark", "进度备注", 100},
    {16, "by_uploadingpic", "已上传图片", 70},
    {16, "by_billtype", "维修类别", 60},
    {16, "billcode", "服务单号", 125},
    {16, "by_customer", "客户名称", 150},
    {16, "linkman", "联系人", 80},
    {16, "phone", "联系电话", 100},
    {16, "adr", "地址", 150},
    {16, "by_brand", "机器品牌", 80},
    {16, "by_repairtype", "机器类别", 80},
    {16, "by_repairmodal", "机器型号", 100},
    {16, "sn1", "序列号1", 100},
    {16, "sn2", "序列号2", 100},
    {16, "face", "机器外观", 80},
    {16, "affix", "附件", 80},
    {16, "trouble", "报称故障", 120},
    {16, "by_shop", "购买商场", 120},
    {16, "shopno", "商场单号", 100},
    {16, "buydate", "购买日期", 75},
    {16, "buyinvoiceno", "发票号码", 80},
    {16, "producedate", "生产日期", 75},
    {16, "installdate", "安装日期", 75},
    {16, "by_op", "制单人", 70},
    {16, "billdate", "登记时间", 125},
    {16, "ordertime", "预约时间", 125},
    {16, "myno", "自编号", 80},
    {16, "by_department", "业务部门", 80},
    {16, "by_salesman", "业务员", 70},
    {16, "timelimit", "时限", 60},
    {16, "performancepoint", "业绩点", 60},
    {16, "by_technician", "技术员", 100},
    {16, "by_endemp", "完工审核人", 80},
    {16, "enddate", "完工时间", 125},
    {16, "by_qc", "质检员", 70},
    {16, "qcdate", "质检日期", 125},
    {16, "qcadvice", "质检建议", 120},
    {16, "customertotalamount", "保外应收", 70},
    {16, "customerserviceamount", "保外服务费", 70},
    {16, "customergoodsamount", "保外材料费", 70},
    {16, "customerotheramount", "保外其它费", 70},
    {16, "customerpayamount", "保外现结", 70},
    {16, "customerdiscamount", "保外优惠", 70},
    {16, "by_invoice", "发票类别", 70},
    {16, "invoiceno", "保外发票号码", 90},
    {16, "by_chargetype", "保外结算方式", 90},
    {16, "chargedate", "保外结算日期", 90},
    {16, "by_provider", "厂商名称", 120},
    {16, "providertotalamount", "保内应收", 70},
    {16, "providerserviceamount", "保内服务费", 70},
    {16, "providergoodsamount", "保内材料费", 70},
    {16, "providerotheramount", "保内其它费", 70},
    {16, "providerroadsubsidyamount", "里程补贴", 70},
    {16, "providercarfareamount", "交通费", 70},
    {16, "providerinfoamount", "信息费", 70},
    {16, "backamount", "送修费", 70},
    {16, "by_cancel", "取消原因", 100},
    {16, "by_emp", "审核人", 70},
    {16, "empdate", "审核时间", 125},
    {16, "repeatrepair", "返修标志", 60},
    {16, "remark", "备注", 150},
    // 17 返厂送修处理
    {17, "by_backstate", "返厂状态", 70},
    {17, "by_billtype", "维修类别", 60},
    {17, "by_provider", "厂商名称", 120},
    {17, "by_customer", "客户名称", 150},
    {17, "linkman", "联系人", 80},
    {17, "phone", "联系电话", 100},
    {17, "adr", "地址", 150},
    {17, "by_brand", "机器品牌", 80},
    {17, "by_repairtype", "机器类别", 80},
    {17, "by_repairmodal", "机器型号", 100},
    {17, "sn1", "序列号1", 100},
    {17, "sn2", "序列号2", 100},
    {17, "face", "机器外观", 80},
    {17, "affix", "附件", 80},
    {17, "by_shop", "购买商场", 120},
    {17, "shopno", "厂商单号", 100},
    {17, "buydate", "购买日期", 75},
    {17, "buyinvoiceno", "发票号码", 80},
    {17, "producedate", "生产日期", 75},
    {17, "installdate", "安装日期", 75},
    {17, "billcode", "服务单号", 125},
    {17, "myno", "自编号", 80},
    {17, "remark", "备注", 150},
    // 18 总库存
    {18, "selectflag", "选中", 40},
    {18, "tablecode", "编号", 90},
    {18, "fullname", "全称", 150},
    {18, "name", "简称", 120},
    {18, "providerno", "原厂编号", 90},
    {18, "costprice", "成本单价", 70},
    {18, "costprice2", "保外成本单价", 80},
    {18, "goodstock", "良品库存", 70},
    {18, "by_total", "总价值", 80},
    {18, "by_usedstock", "占用库存", 70},
    {18, "by_orderstock", "在途量", 70},
    {18, "wastestock", "废品库存", 70},
    {18, "by_goodstype", "类别", 80},
    {18, "producingarea", "产地", 70},
    {18, "goodsmodal", "规格型号", 100},
    {18, "by_goodsunit", "单位", 50},
    {18, "by_goodsbrand", "品牌", 70},
    {18, "by_goodsgrade", "等级", 60},
    {18, "by_goodscolor", "颜色", 60},
    {18, "by_goodsprovider", "默认厂商", 100},
    {18, "by_goodsstore", "默认仓库", 80},
    {18, "by_newprice", "最新进价", 70},
    {18, "pprice", "参考进价", 70},
    {18, "sprice", "参考售价", 70},
    {18, "highprice", "最高进价", 70},
    {18, "lowprice", "最低售价", 70},
    {18, "lprice1", "批发价1", 70},
    {18, "lprice2", "批发价2", 70},
    {18, "lprice3", "批发价3", 70},
    {18, "lprice4", "批发价4", 70},
    {18, "lprice5", "批发价5", 70},
    {18, "providerprice", "保内价", 70},
    {18, "expressprice1", "厂商配送价", 80},
    {18, "expressprice2", "物流配送价", 80},
    {18, "barcode", "条码", 100},
    {18, "userdef1", "自定义1", 80},
    {18, "userdef2", "自定义2", 80},
    {18, "userdef3", "自定义3", 80},
    {18, "userdef4", "自定义4", 80},
    {18, "userdef5", "自定义5", 80},
    {18, "remark", "备注", 150},
    // 19 分仓库存
    {19, "by_storetype", "属性1", 50},
    {19, "by_companyflag", "属性2", 60},
    {19, "by_store", "仓库", 90},
    {19, "by_storearea", "仓位", 70},
    {19, "by_goodsno", "编号", 90},
    {19, "by_goodsname", "名称", 140},
    {19, "by_providerno", "原厂编号", 90},
    {19, "by_goodscolor", "颜色", 50},
    {19, "by_goodscostprice", "成本单价", 70},
    {19, "stock", "库存", 70},
    {19, "by_total", "总价值", 80},
    {19, "by_usedstock", "占用库存", 70},
    {19, "by_goodstype", "类别", 80},
    {19, "by_goodsmodal", "规格型号", 100},
    {19, "by_goodsunit", "单位", 50},
    {19, "by_goodsbrand", "品牌", 70},
    // 20 产品目录
    {20, "selectflag", "选中", 40},
    {20, "tablecode", "编号", 90},
    {20, "fullname", "全称", 150},
    {20, "name", "简称", 120},
    {20, "providerno", "原厂编号", 90},
    {20, "by_goodstype", "类别", 80},
    {20, "producingarea", "产地", 70},
    {20, "goodsmodal", "规格型号", 100},
    {20, "by_goodsunit", "单位", 50},
    {20, "by_goodsbrand", "品牌", 70},
    {20, "by_goodsgrade", "等级", 60},
    {20, "by_goodscolor", "颜色", 60},
    {20, "by_goodsprovider", "默认厂商", 100},
    {20, "by_goodsstore", "默认仓库", 80},
    {20, "pprice", "参考进价", 70},
    {20, "sprice", "参考售价", 70},
    {20, "highprice", "最高进价", 70},
    {20, "lowprice", "最低售价", 70},
    {20, "lprice1", "批发价1", 70},
    {20, "lprice2", "批发价2", 70},
    {20, "lprice3", "批发价3", 70},
    {20, "lprice4", "批发价4", 70},
    {20, "lprice5", "批发价5", 70},
    {20, "providerprice", "保内价", 70},
    {20, "expressprice1", "厂商配送价", 80},
    {20, "expressprice2", "物流配送价", 80},
    {20, "highsubsidy", "最高下乡补贴", 90},
    {20, "highchange", "最高以旧换新", 90},
    {20, "highenvironmental", "节能补贴", 70},
    {20, "barcode", "条码", 100},
    {20, "userdef1", "自定义1", 80},
    {20, "userdef2", "自定义2", 80},
    {20, "userdef3", "自定义3", 80},
    {20, "userdef4", "自定义4", 80},
    {20, "userdef5", "自定义5", 80},
    {20, "useflag", "停用标志", 55},
    {20, "remark", "备注", 150},
};
// clang-format on

struct Standard {
    QString field, title;
    int width = 0, order = 0;
};

QHash<int, QVector<Standard>> standardsByForm()
{
    QHash<int, QVector<Standard>> out;
    for (const StandardColumn &c : kStandardColumns) {
        QVector<Standard> &cols = out[c.form];
        cols.append({QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width, int(cols.size()) + 1});
    }
    return out;
}

QByteArray stepId()
{
    QCryptographicHash h(QCryptographicHash::Md5);
    for (const StandardColumn &c : kStandardColumns)
        h.addData(QByteArray::number(c.form) + '|' + c.field + '|' + c.title + '|' + QByteArray::number(c.width) +
                  '\n');
    return "0342-admin-layout-columns-" + h.result().toHex().left(8);
}

void insertColumn(Connection &db, qint64 grid, const Standard &s)
{
    db.exec(QStringLiteral("insert into xt_griddetail (gridid, fieldenname, fieldchname, fieldwidth, defaultorder, "
                           "defaultvisible, userdefname, fielduserwidth, userorder, isvisible) "
                           "values (?, ?, ?, ?, ?, 1, ?, ?, ?, 1)"),
            {grid, s.field, s.title, s.width, s.order, s.title, s.width, s.order});
}

// A system layout holds the standard columns of its form number and nothing else.
void writeSystemLayouts(Connection &db, const QHash<int, QVector<Standard>> &standards)
{
    db.exec(QStringLiteral("delete from xt_griddetail where gridid <= ?"), {kSystemLayouts});
    const auto layouts = db.query(QStringLiteral("select gridid from xt_grid where gridid <= ?"), {kSystemLayouts});
    for (const auto &r : layouts.rows) {
        const qint64 grid = r.value(0).toLongLong();
        for (const Standard &s : standards.value(int(grid)))
            insertColumn(db, grid, s);
    }
}

// An own layout follows its form's standard columns and keeps what the user chose.
void followOwnLayouts(Connection &db, const QHash<int, QVector<Standard>> &standards)
{
    const auto layouts =
        db.query(QStringLiteral("select gridid, formid from xt_grid where gridid > ?"), {kSystemLayouts});
    for (const auto &r : layouts.rows) {
        const qint64 grid = r.value(0).toLongLong();
        const QVector<Standard> cols = standards.value(r.value(1).toInt());
        QSet<QString> have;
        const auto rows =
            db.query(QStringLiteral("select griddetailid, fieldenname from xt_griddetail where gridid = ?"), {grid});
        for (const auto &d : rows.rows) {
            const QString field = d.value(1).toString();
            const auto it = std::find_if(cols.cbegin(), cols.cend(), [&](const Standard &s) {
                return s.field.compare(field, Qt::CaseInsensitive) == 0;
            });
            if (it == cols.cend()) {
                db.exec(QStringLiteral("delete from xt_griddetail where griddetailid = ?"), {d.value(0)});
                continue;
            }
            have.insert(it->field);
            db.exec(QStringLiteral("update xt_griddetail set fieldchname = ?, fieldwidth = ?, defaultorder = ?, "
                                   "defaultvisible = 1 where griddetailid = ?"),
                    {it->title, it->width, it->order, d.value(0)});
        }
        for (const Standard &s : cols)
            if (!have.contains(s.field))
                insertColumn(db, grid, s);
    }
}

void writeLayoutColumns(Connection &db)
{
    const QHash<int, QVector<Standard>> standards = standardsByForm();
    writeSystemLayouts(db, standards);
    followOwnLayouts(db, standards);
}

const QByteArray kStepId = stepId();
const vendrel::server::SchemaRegistrar layoutColumns(kStepId.constData(), vendrel::server::SchemaTarget::AccountSet,
                                                     writeLayoutColumns);

} // namespace
