/*
 * Turns one text table into the list of menu entries that the rest of the client asks for by
 * position or by name. parseTable reads the text from top to bottom once, and the first call of
 * menuTable keeps its result for the life of the program. menuEntry and commandNames work on that
 * kept list, so a pointer they reach stays valid and shows the same values to all callers. The
 * order of the text matters: an entry finds its parent among the menus read before it, so a menu
 * line has to stand above its entries. The columns are matched by position, and what a code in
 * them means is left to the callers.
 */
#include "menutable.h"

#include <QHash>

namespace vendrel::client {

namespace {

// One line per entry, indented two blanks per level:
//   name|caption|check|window|child caption|form|arguments|hide|shortcut|flags
// check: "" none, "R<code>" right, "A" administrator, "X<code>" restriction.
// window: "menu", "-" (separator), "modal", "child", "single", "new", "" (routine).
// A child or single window without a caption of its own bears the menu caption.
// flags: "S" for a command with steps of its own besides the pattern.
const char16_t *const kMenuText = uR"(
N1|系统维护||||||2601202
  N225|公司信息|A|modal||TForm_XT_CompanyInfo||admin
  N2|清空数据|A|modal||TForm_XT_Init||admin||S
  N3|系统设置|A|modal||TForm_XT_Config||admin||S
  N8|系统日志|A|child|系统日志|TForm_XT_SysLog||admin
  N299|数据导入模板|X2700102|modal||TForm_AA_InToData_Sample||2700102
  N128|基础数据导入|X2700402|modal||TForm_AA_InToData_Excel3||2700402||S
  N12|业务数据导入|X2700502|modal||TForm_AA_InToData_Excel4||2700502||S
  N10|-
  N182|服务器配置||||||||S
  N296|-
  N11|权限组|A|modal||TForm_XT_Authority||admin
  N13|更改登陆密码||modal||TForm_XT_UserChangePWD
  N4|-
  N14|更换操作员||||||||S
  N227|更换帐套||||||||S
  N15|离开锁定|||||||F12|S
  N16|-
  N5|退出系统||||||||S
N6|基础数据||||||2600102
  N7|基础信息|R0100102|modal||TForm_AA_BasicInfo||0100107
  N17|-
  N25|结算项目|R0100202|modal||TForm_AA_ChargeItem||0100207
  N26|结算账户|R0100302|modal||TForm_AA_ChargeAccount||0100307
  N27|结算方式|R0100402|modal||TForm_AA_ChargeType||0100407
  N24|-
  N28|仓库目录|R0100502|modal||TForm_AA_Store||0100507
  N21|-
  N307|品牌列表|R0101802|modal||TForm_AA_Brand||0101807
  N230|机器类别|R0100602|modal||TForm_AA_RepairGoodsType||0100607
  N19|机器型号|R0100702|modal||TForm_AA_RepairGoodsModal||0100707
  N20|常见故障|R0100802|modal||TForm_AA_Trouble||0100807
  N83|维修方式|R0100902|modal||TForm_AA_Repairmode||0100907
  N241|安装方式|R0101002|modal||TForm_AA_Installmode||0101007
  N339|安装内容|R0102102|modal||TForm_AA_InstallContent
  N143|工单类别|R0101102|modal||TForm_AA_Worktype||0101107
  N129|服务项目||menu
    N18|项目分类|R0101202|modal||TForm_AA_Tree|pickMode=0;treeKind=29;keyField=servicetypeid;tableName=aa_servicetype;caption=项目分类|0101207
    N56|项目目录|R0101302|child||TForm_AA_Serviceitem||0101307
  N170|回访内容|R0101402|modal||TForm_AA_Visitcontent||0101407
  N30|-
  N211|技术等级|R0101502|modal||TForm_AA_DispatchGrade||0101507
  N31|部门目录|R0101602|modal||TForm_AA_Department||0101607
  N32|员工目录|R0101702|child||TForm_AA_Staff||0101707
  N309|-
  N308|优惠劵目录|R0101902|modal||TForm_AA_VolumeDiscount
  N332|-
  N333|促销拜访方案|R0102002|child||TForm_AA_VisitProgramme
  N346|销售促销方案||menu
    N347|方案开单|R0400802|child||TForm_PP_PromotionPlan
    N348|方案查询|R0400902|child||TForm_SP_PromotionPlan_Query
N22|客商管理||||||2600202
  N33|客户分类|R0200102|modal||TForm_AA_Tree|pickMode=0;treeKind=26;keyField=customertypeid;tableName=aa_customertype;caption=客户分类|0200107
  N34|客户目录|R0200202|child||TForm_AA_CustomerItem||0200207
  N334|促销拜访|R0200802|child||TForm_AA_VisitPromotional
  N36|机器档案|R0200302|child||TForm_AA_Devicedetail||0200307
  N35|-
  N39|厂商/商场分类|R0200402|modal||TForm_AA_Tree|pickMode=0;treeKind=27;keyField=providertypeid;tableName=aa_providertype;caption=厂商/商场分类|0200407
  N40|厂商/商场目录|R0200502|child||TForm_AA_ProviderItem||0200507
  N142|厂商里程补贴|R0200602|modal||TForm_AA_RoadSubsidy||0200607
  N235|-
  N237|物流目录|R0200702|child|物流公司|TForm_AA_ExpressItem||0200707
N44|采购管理||||||2600302
  N46|采购订单|R0300102|child||TForm_PP_Order||0300109
  N47|采购订单查询|R0300202|child||TForm_PP_Order_Query1||0300209
  N48|-
  N49|采购开单|R0300302|child||TForm_PP_Purchase||0300309
  N51|采购查询|R0300402|child||TForm_PP_Purchase_Query1||0300409
N45|销售管理||||||2600402
  N52|销售订单|R0400102|child||TForm_SS_Order||0400110
  N53|销售订单查询|R0400202|child||TForm_SS_Order_Query1||0400210
  N54|-
  N55|零售开单|R0400302|child||TForm_SS_Sale1||0400310
  N242|批发开单|R0400402|child||TForm_SS_Sale2||0400410
  N57|销售查询|R0400502|child||TForm_SS_Sale_Query1||0400510
  N109|-
  N239|对帐开单|R0400602|child||TForm_SS_Checkaccount||0400610
  N290|对帐查询|R0400702|child||TForm_SS_Checkaccount_Query1||0400710
N148|配送管理||||||2600502
  N149|配送登记|R0500102|child||TForm_EX_Reg||0500106|Shift+F1
  N173|配送调度|R0600102|child||TForm_EX_Control||0600107|Shift+F2
  N243|配送审核|R0700102|child||TForm_EX_Finish||0700113|Shift+F3
  N229|-
  N231|配送查询|R0800102|child||TForm_EX_Query1||0800107|Shift+F4
N95|安装管理||||||2600602
  N152|安装登记|R0900102|child||TForm_IS_Reg||0900105|Ctrl+F1
  N153|安装调度|R1000102|child||TForm_IS_Control||1000117|Ctrl+F2
  N154|安装结算|R1100102|child||TForm_IS_Charge||1100115|Ctrl+F3
  N157|安装审核|R1200102|child||TForm_IS_Finish||1200109|Ctrl+F4
  N167|-
  N168|安装查询|R1300102|child||TForm_IS_Query1||1300108|Ctrl+F5
N41|维修管理||||||2600702
  N29|维修登记|R1400102|child||TForm_RP_Reg||1400105|F1
  N37|维修调度|R1500102|child||TForm_RP_Control||1500118|F2
  N85|维修质检|R1600102|child||TForm_RP_QC||1600108|F3
  N86|维修结算|R1700102|child||TForm_RP_Charge||1700116|F4
  N90|维修审核|R1800102|child||TForm_RP_Finish||1800109|F6
  N91|-
  N92|维修查询|R1900102|child||TForm_RP_Query1||1900108|F7
  N38|-
  N84|返厂送修处理|R2000102|child||TForm_RP_Back||2000109
  N66|-
  N64|发货收货查询|R2100102|child|收货发货查询|TForm_RP_BackDelivery_Query1||2100105
N335|工程管理||||||2601402
  N336|工程开单|R2800102|child||TForm_EP_Engineering||2800106
  N337|工程确定|R2900102|child||TForm_EP_Engineering_Query||2900110
  N338|工程施工|R3000102|child||TForm_EP_Control||3000123
  N340|工程审核|R3100102|child||TForm_EP_Finish||3100111
  N341|-
  N342|工程查询|R3200102|child||TForm_EP_Engineering_Query2||3200108
N42|仓库管理||||||2600802
  N43|产品分类|R2200102|modal||TForm_AA_Tree|pickMode=0;treeKind=28;keyField=goodstypeid;tableName=aa_goodstype;caption=产品分类|2200110
  N58|产品目录|R2200202|child||TForm_AA_GoodsItem||2200210|F10
  N59|-
  N65|总库存|R2200302|child||TForm_AA_GoodsItem_TotalStock||2200310|F11
  N67|分仓库存|R2200402|child||TForm_AA_GoodsItem_PartStock||2200410
  N74|-
  N155|出入库管理||menu
    N156|出入库开单|R2200502|child||TForm_ST_Inout||2200510
    N291|出入库查询|R2200602|child||TForm_ST_Inout_Query1||2200610
  N75|调拨管理||menu
    N367|调拨申请|R2203102|child||TForm_ST_ApplyAllot
    N368|申请查询|R2203202|child||TForm_ST_ApplyAllot_Query1
    N366|-
    N76|调拨开单|R2200702|child||TForm_ST_Allot||2200710
    N78|调拨查询|R2200802|child||TForm_ST_Allot_Query1||2200810
  N62|拆装管理||menu
    N124|拆装开单|R2201102|child||TForm_ST_Discombin||2201110
    N77|拆装查询|R2201202|child||TForm_ST_Discombin_Query1||2201210
  N79|盘点管理||menu
    N80|盘点开单|R2200902|child||TForm_ST_Bal||2200910
    N82|盘点查询|R2201002|child||TForm_ST_Bal_Query1||2201010
  N112|报废翻新||menu
    N118|报废翻新开单|R2201302|child||TForm_ST_Disrecondition||2201310
    N120|报废翻新查询|R2201402|child||TForm_ST_Disrecondition_Query1||2201410
  N119|成本调价||menu
    N121|调价开单|R2201502|child||TForm_ST_Adjust||2201510
    N122|调价查询|R2201602|child||TForm_ST_Adjust_Query1||2201610
  N111|废品核销||menu
    N158|核销开单|R2201702|child||TForm_ST_Wastemanage||2201710
    N159|核销查询|R2201802|child||TForm_ST_Wastemanage_Query1||2201810
  N162|缺件申请||menu
    N163|缺件申请开单|R2201902|child||TForm_ST_Shortstock||2201910
    N166|缺件申请查询|R2202002|child||TForm_ST_Shortstock_Query1||2202010
  N9|序列号管理||menu
    N73|序列号录入|R2202302|child||TForm_ST_GoodsSN||2202310
    N87|序列号查询|R2202402|child||TForm_ST_GoodsSN_Query1||2202410
  N114|领用管理||menu
    N81|领用开单|R2202102|child||TForm_ST_Draw||2202110
    N116|领用查询|R2202202|child||TForm_ST_Draw_Query1||2202210
  N319|资产管理||menu
    N323|资产分类|R2202502|modal||TForm_AA_Tree|pickMode=0;treeKind=181;keyField=assetstypeid;tableName=st_assetstype;caption=资产分类
    N324|资产目录|R2202602|child||TForm_ST_Assets
    N325|-
    N326|资产入库|R2202702|child||TForm_ST_AssetsIn
    N327|资产入库查询|R2202802|child||TForm_ST_AssetsIn_Query
    N328|-
    N329|资产借用、归还|R2202902|child|借用、归还开单|TForm_ST_Assets_Inout
    N330|借用、归还查询|R2203002|child||TForm_ST_Assets_Inout_Query
N94|账款管理||||||2600902
  N107|收款开单|R2300102|child||TForm_AC_Cash|cashFormKind=0|2300110
  N108|付款开单|R2300202|child||TForm_AC_Cash|cashFormKind=1|2300210
  N106|收付款查询|R2300302|child||TForm_AC_Cash_Query1||2300310
  N288|-
  N68|期初应收应付|R2300402|modal||TForm_AC_StartBalance||2300410
  N289|应收应付对冲|R2300502|child||TForm_AC_Counteract_hedging||2300510
  N110|应收应付查询|R2300602|child||TForm_AC_Counteract_Query1||2300610
  N357|坏账注销查询|R2301102|child||TForm_AC_BadDebt_Query
  N113|-
  N117|现金银行||menu
    N125|账户转账|R2300702|modal||TForm_AC_Bankmove||2300710
    N126|-
    N127|账户余款|R2300802|modal||TForm_AC_Chargeaccountamount||2300810
  N130|-
  N133|补充返利开单|R2300902|modal||TForm_AC_Rebate||2300910
  N298|补充返利查询|R2301002|child||TForm_AC_Rebate_Query1||2301010
OA1|办公OA||||||2601002
  N131|考勤管理||menu
    N175|考勤设置|R2400102|modal||TForm_OA_Checkingin_config||2400110
    N176|-
    N177|考勤签到|R2400202|single||TForm_OA_Checkingin_sign||2400210
    N178|缺勤审核|R2400302|child||TForm_OA_Checkingin_absencefinish1||2400310
    N179|考勤汇总|R2400402|child||TForm_OA_Checkingindetail1||2400410
  N132|来电管理||menu
    N245|来电设置|R2400502|modal||TForm_OA_Telconfig||2400510
    N254|-
    N255|来电受理|R2400602|new||TForm_OA_TelReg||2400610
    N258|-
    N260|事务登记|R2400702|child||TForm_OA_Job_Reg||2400710
    N261|事务处理|R2400802|child||TForm_OA_Job_Result||2400810
    N271|事务审核|R2400902|child||TForm_OA_Job_Finish||2400910
    N272|-
    N273|电话查询|R2401002|child||TForm_OA_TelQuery1||2401010
    N274|事务查询|R2401102|child||TForm_OA_Job_Query1||2401110
  N164|手机短信||menu
    N228|短信模板|R2401202|modal||TForm_OA_SmsCase||2401210
    N360|短信策略|R2403102|modal||TForm_OA_SmsTactics
    N236|-
    N238|发送短信|R2401302|modal||TForm_OA_Sms_Send1||2401310
    N240|短信查询|R2401402|child||TForm_OA_Sms_Query1||2401410
  N350|-
  N349|车辆管理||menu
    N351|车辆档案|R2402602|child||TForm_OA_Vehicle
    N352|出车情况|R2402702|child||TForm_OA_Vehicle_Query
  N354|-
  N275|员工提成明细|R2401502|child||TForm_OA_Dispatchdetail1||2401510
  N70|员工奖惩明细|R2401602|child||TForm_OA_Dispatchdetail2||2401610
  N276|异常考勤明细|R2401702|child||TForm_OA_Checkingindetail2||2401710
  N277|员工月度薪资|R2401802|child||TForm_OA_Salary||2401810
  N137|-
  N353|合同管理||menu
    N355|合同拟订|R2402802|child||TForm_OA_DraftContract
    N356|合同查询|R2402902|child||TForm_OA_DraftContract_Query
  N278|-
  N139|知识库管理||menu
    N279|知识库分类|R2401902|modal||TForm_AA_Tree|pickMode=0;treeKind=30;keyField=studytypeid;tableName=oa_studytype;caption=知识库分类|2401910
    N280|知识库目录|R2402002|child||TForm_OA_StudyItem||2402010
  N71|共享文档|R2402102|child||TForm_OA_Sharedoc||2402110
  N138|内部消息|R2402202|child||TForm_OA_Notice||2402210
  N140|记事本|R2402302|modal||TForm_OA_Note||2402310
  N60|-
  N297|今日工单|R2402402|child||TForm_OA_Todaywork||2402410
  N61|我的工单||child||TForm_OA_Mywork
  N88|工单地图||child||TForm_OA_ServiceMap
  N312|-
  N313|Dunwyck数据||menu
    N314|维修业务|R2402502|child|Dunwyck-维修|TForm_OA_Dunwyck_Repair
    N315|安装业务|R2402502|child|Dunwyck-安装|TForm_OA_Dunwyck_Installation
    N317|销售业务|R2402502|child|Dunwyck-销售|TForm_OA_Dunwyck_Sale
    N320|-
    N316|客户目录|R2402502|child|Dunwyck-客户|TForm_OA_Dunwyck_Customer
    N322|机器档案|R2402502|child|Dunwyck-设备|TForm_OA_Dunwyck_Equipment
    N321|-
    N318|应收应付|R2402502|child|Dunwyck-应收应付|TForm_OA_Dunwyck_Credit
N23|统计报表||||||2601102
  N174|经营历程报表||menu
    N283|日营业额汇总表|R2500102|child||TForm_RE_Turnover_Day||2500104
    N287|月营业额汇总表|R2500202|child||TForm_RE_Turnover_Month||2500204
  N184|-
  N410|采购业务报表||menu
    N194|采购月份分析报表|R2500302|child||TForm_RE_PP_Month||2500304
    N169|采购价格波动分析|R2500402|child||TForm_RE_PP_Price1||2500404
    N195|-
    N196|采购订单汇总表|R2500502|child||TForm_RE_PP_Order_Total||2500504
    N197|采购订单明细表|R2500602|child||TForm_RE_PP_Order_Detail1||2500604
    N198|-
    N199|采购入库汇总表|R2500702|child||TForm_RE_PP_Purchasein_Total1||2500704
    N200|采购入库明细表|R2500802|child|采购入库明细|TForm_RE_PP_Purchasein_Detail1||2500804
    N201|-
    N202|采购退货汇总表|R2500902|child||TForm_RE_PP_Purchaseout_Total1||2500904
    N203|采购退货明细表|R2501002|child||TForm_RE_PP_Purchaseout_Detail1||2501004
    N183|-
    N292|采购返利汇总表|R2501102|child||TForm_RE_PP_Rebates_Total1||2501104
    N293|采购返利明细表|R2501202|child||TForm_RE_PP_Rebates_Detail1||2501204
  N510|销售业务报表||menu
    N204|销售日报表|R2501302|child||TForm_RE_SS_Day||2501304
    N89|销售月报表|R2501402|child||TForm_RE_SS_Month||2501404
    N93|销售排行榜|R2501502|child||TForm_RE_SS_Charts1||2501504
    N115|销售单品分析|R2501602|child||TForm_RE_SS_SaleOne||2501604
    N205|-
    N206|销售订单汇总表|R2501702|child||TForm_RE_SS_Order_Total||2501704
    N207|销售订单明细表|R2501802|child||TForm_RE_SS_Order_Detail1||2501804
    N208|-
    N209|销售出库汇总表|R2501902|child||TForm_RE_SS_Saleout_Total1||2501904
    N212|销售出库明细表|R2502002|child||TForm_RE_SS_Saleout_Detail1||2502004
    N213|-
    N214|销售退货汇总表|R2502102|child||TForm_RE_SS_Salein_Total1||2502104
    N215|销售退货明细表|R2502202|child||TForm_RE_SS_Salein_Detail1||2502204
    N123|-
    N144|销售返利汇总表|R2502302|child||TForm_RE_SS_Rebates_Total1||2502304
    N145|销售返利明细表|R2502402|child||TForm_RE_SS_Rebates_Detail1||2502404
    N146|-
    N147|换新/下乡/节能对帐汇总表|R2502502|child||TForm_RE_SS_Checkaccount_Total1||2502504
    N165|换新/下乡/节能对帐明细表|R2502602|child||TForm_RE_SS_Checkaccount_Detail1||2502604
  N232|配送业务报表||menu
    N233|配送日报表|R2502702|child||TForm_RE_EX_Day||2502704
    N226|配送月报表|R2502802|child||TForm_RE_EX_Month||2502804
    N264|-
    N281|配送汇总表|R2502902|child||TForm_RE_EX_Total1||2502904
    N282|配送明细表|R2503002|child||TForm_RE_EX_Detail1||2503004
    N286|-
    N294|取消配送分布图表|R2503102|child||TForm_RE_EX_Cancel||2503104
  N310|安装业务报表||menu
    N191|安装日报表|R2503202|child||TForm_RE_IS_Day||2503204
    N224|安装月报表|R2503302|child||TForm_RE_IS_Month||2503304
    N192|-
    N193|安装汇总表|R2503402|child||TForm_RE_IS_Total||2503404
    N266|安装明细表|R2503502|child||TForm_RE_IS_Detail1||2503504
    N2101|安装明细表2|R2503502|child||TForm_RE_IS_Detail3
    N244|-
    N252|安装分布图表|R2503602|child||TForm_RE_IS_Installmode||2503604
    N263|取消安装分布图表|R2503702|child||TForm_RE_IS_Cancel||2503704
  N210|维修业务报表||menu
    N188|维修日报表|R2503802|child||TForm_RE_RP_Day||2503804
    N223|维修月报表|R2503902|child||TForm_RE_RP_Month||2503904
    N189|-
    N265|维修汇总表|R2504002|child||TForm_RE_RP_Total||2504004
    N190|维修明细表|R2504102|child||TForm_RE_RP_Detail1||2504104
    N2100|维修明细表2|R2504102|child||TForm_RE_RP_Detail3
    N267|-
    N268|修品分布图表|R2504202|child||TForm_RE_RP_Profile||2504204
    N63|故障分布图表|R2504302|child||TForm_RE_RP_Trouble||2504304
    N234|维修分布图表|R2504402|child||TForm_RE_RP_Repairmode||2504404
    N259|取消维修分布图表|R2504502|child||TForm_RE_RP_Cancel||2504504
    N364|-
    N365|维修技术员效率统计|R2506602|child||TForm_RE_RP_Efficiency
  N369|工程业务报表||menu
    N370|工程日报表|R2506702|child||TForm_RE_EP_Day
    N371|工程月报表|R2506802|child||TForm_RE_EP_Month
    N372|-
    N373|工程汇总表|R2506902|child||TForm_RE_EP_Total
    N374|工程明细表|R2507002|child||TForm_RE_EP_Detail1
  N185|仓库业务报表||menu
    N269|库存汇总表|R2504602|child||TForm_RE_ST_Stock_Total1||2504604
    N216|库存状况分布|R2504702|child||TForm_RE_ST_Stock_Group1||2504704
    N217|-
    N218|入库汇总表|R2504802|child||TForm_RE_ST_Stockin_Total1||2504804
    N219|入库明细表|R2504902|child||TForm_RE_ST_Stockin_Detail1||2504904
    N220|-
    N221|出库汇总表|R2505002|child||TForm_RE_ST_Stockout_Total1||2505004
    N222|出库明细表|R2505102|child||TForm_RE_ST_Stockout_Detail1||2505104
    N303|-
    N304|领用汇总表|R2506202|child||TForm_RE_ST_Draw_Total1||2506204
    N343|-
    N344|外购汇总表|R2506402|child||TForm_RE_ST_Stockoutbuy_Total1
    N345|外购明细表|R2506502|child||TForm_RE_ST_Stockoutbuy_Detail1
  N187|账款业务报表||menu
    N256|收支日报表|R2505202|child||TForm_RE_AC_Cash_Day||2505204
    N257|收支月报表|R2505302|child||TForm_RE_AC_Cash_Month||2505304
    N305|收支流水表|R2506302|child||TForm_RE_AC_Cash_Detail3||2506304
    N253|-
    N247|收款单汇总表|R2505402|child||TForm_RE_AC_Cashin_Total1||2505404
    N248|收款单明细表|R2505502|child||TForm_RE_AC_Cashin_Detail1||2505504
    N249|-
    N250|付款单汇总表|R2505602|child||TForm_RE_AC_Cashout_Total1||2505604
    N251|付款单明细表|R2505702|child||TForm_RE_AC_Cashout_Detail1||2505704
    N246|-
    N295|应收应付对帐表|R2505802|child||TForm_RE_AC_Counteract_Total2||2505804
    N262|应收应付帐龄表|R2505902|child||TForm_RE_AC_Counteract_Total1||2505904
  N186|-
  N270|回访业务报表||menu
    N284|回访汇总表|R2506002|child||TForm_RE_VI_Total||2506004
    N285|回访明细表|R2506102|child||TForm_RE_VI_Detail1||2506104
  N358|-
  N359|自定义统计|R2403002|child||TForm_RE_MY_Query
N105|工具||||||2601302
  N72|表格布局|X2700602|modal||TForm_XT_Gridconfig|selectedWindow=1|2700602
  N160|报表配置|X2700702|modal||TForm_PR_PrintConfig||2700702
  N331|快递单设置|X2700702|modal||TForm_PR_PrintConfig2
  N50|工具栏配置||modal||TForm_XT_Toolsbarconfig||||S
  N302|-
  N301|初始化分仓库|R2200204|||||!2200204||S
  N69|初始化首拼码||||||||S
  N300|初始化主键值||||||||S
  N161|-
  N171|安装目录||||||||S
  N172|计算器||||||||S
N96|窗口
  N97|层叠||||||||S
  N98|平铺||||||||S
  N99|排列图标||||||||S
  N101|全部关闭||||||||S
  N100|全部最小化||||||||S
  N102|-
  N103|业务导航||||||||S
N104|帮助
  N1810|在线办公||||||||S
  N363|-
  N362|服务申请||||||||S
  N361|-
  N141|在线帮助||||||||S
  N311|在线问题查询||modal||TForm_XT_KnowledgeRetrieval|searchText=|||S
  N306|-
  N181|在线升级||||||||S
  N180|-
  N134|官方网站||||||||S
  N135|技术论坛||||||||S
  N136|升级日志||modal||TForm_UpdateLog
  N150|-
  N151|关于||modal||TForm_About
)";

// Builds the entries in a single pass, with no check of the text: a misspelt window word or a
// missing column gives an entry with default values, not an error. For example the N18 line has
// four blanks, so its depth is 2, its parent is the last menu read at depth 1 (N129), its check is
// Right with code 0101202 and its window is Modal.
QVector<MenuEntry> parseTable()
{
    QVector<MenuEntry> out;
    // Holds the name of the latest menu at each depth, the slot number being the depth. With three
    // slots a menu may sit at depth 2 at most and an entry at depth 3; deeper lines would reach
    // past the array, so enlarge it before nesting further.
    QString parents[3];
    // The literal starts with a line break, which gives an empty first piece. Skipping empty parts
    // drops it; otherwise it would become a top menu without a name.
    const QStringList lines = QString::fromUtf16(kMenuText).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &raw : lines) {
        int indent = 0;
        while (indent < raw.size() && raw[indent] == QLatin1Char(' '))
            ++indent;
        // Integer division, so four blanks give 2, and an odd blank is rounded away: three blanks
        // count as depth 1.
        const int depth = indent / 2;
        // Empty columns are kept by this split, which is what holds the later columns in their
        // places. A caption or argument therefore cannot contain the bar character itself.
        const QStringList f = raw.mid(indent).split(QLatin1Char('|'));
        // Lines may stop early: a column past the end reads as empty, so "N10|-" is a complete
        // separator line. Trimming also removes blanks around a value and a carriage return at the
        // end of the line.
        auto field = [&f](int i) { return i < f.size() ? f[i].trimmed() : QString(); };
        MenuEntry e;
        e.name = field(0);
        e.caption = field(1);
        e.depth = depth;
        // The slot one level up is the menu this entry belongs to, because nothing has overwritten
        // it since that menu was read. Top menus get an empty parent, and depth 0 must not index
        // the array at -1.
        e.parent = depth > 0 ? parents[depth - 1] : QString();
        const QString check = field(2);
        const QString window = field(3);
        // Depth is tested first because the top menus leave the window column empty and would
        // otherwise end up as commands. Below that, a caption of a single dash makes a separator,
        // the word "menu" a sub-menu, and whatever is left counts as a command, even when it opens
        // no window.
        if (depth == 0)
            e.kind = MenuKind::TopMenu;
        else if (e.caption == QLatin1String("-"))
            e.kind = MenuKind::Separator;
        else if (window == QLatin1String("menu"))
            e.kind = MenuKind::SubMenu;
        else
            e.kind = MenuKind::Command;
        // The first letter selects the kind and the rest is the code, so "R1400102" gives Right
        // with code 1400102. An empty column keeps the default None with an empty code, which lets
        // N13 and similar entries run without a check.
        if (check.startsWith(QLatin1Char('R'))) {
            e.check = CheckKind::Right;
            e.code = check.mid(1);
        } else if (check == QLatin1String("A")) {
            // Compared as a whole word, since this check has no code; e.code stays empty here and
            // must not be passed on as a right.
            e.check = CheckKind::Admin;
        } else if (check.startsWith(QLatin1Char('X'))) {
            // A restriction works the other way round from a right: the code names something that
            // can bar the operator, not something that admits him. "X2700602" on N72 gives code
            // 2700602.
            e.check = CheckKind::Restriction;
            e.code = check.mid(1);
        }
        // Words not listed here leave the window at None. That covers the empty column of routine
        // commands as well as "menu", which was already dealt with when the kind was set.
        if (window == QLatin1String("modal"))
            e.window = WindowKind::Modal;
        else if (window == QLatin1String("child"))
            e.window = WindowKind::Child;
        else if (window == QLatin1String("single"))
            e.window = WindowKind::Single;
        else if (window == QLatin1String("new"))
            e.window = WindowKind::NewWindow;
        e.childCaption = field(4);
        // The fallback is applied to Child and Single alone, so modal and new windows keep an
        // empty childCaption. N29 gives none and gets its menu caption, while N64 keeps its own,
        // whose words stand in another order than in the menu.
        if (e.childCaption.isEmpty() && (e.window == WindowKind::Child || e.window == WindowKind::Single))
            e.childCaption = e.caption;
        e.form = field(5);
        const QString args = field(6);
        // Pairs are divided by semicolons and each is cut at its first equals sign, so a value may
        // contain an equals sign but no semicolon or bar. The values go in as strings:
        // cashFormKind=1 on N108 is stored as the text "1", and the form has to convert it.
        if (!args.isEmpty()) {
            for (const QString &kv : args.split(QLatin1Char(';'))) {
                const int eq = kv.indexOf(QLatin1Char('='));
                // A position of 0 would mean an empty key and -1 no equals sign at all; both
                // pieces are dropped silently. An empty value is kept, so "searchText=" on N311
                // stores the key with an empty string.
                if (eq > 0)
                    e.args.insert(kv.left(eq), kv.mid(eq + 1));
            }
        }
        // Kept exactly as written, including the word "admin" and the leading exclamation mark,
        // which the reader of this field has to interpret. N301 uses both columns on one right: it
        // checks 2200204 when run and is hidden when that right is not held.
        e.hide = field(7);
        // Without text in the column the entry keeps its default, empty key sequence. Shortcuts
        // should be unique in the table, as nothing here compares them.
        if (!field(8).isEmpty())
            e.shortcut = QKeySequence(field(8));
        // Tested by containment, so further flag letters can share this column later without
        // disturbing S.
        e.special = field(9).contains(QLatin1Char('S'));
        // Has to come after e.parent was taken. A menu writes the slot of its own depth: N129 at
        // depth 1 fills slot 1 for N18 and N56, while slot 0 still names N6, which the following
        // depth 1 entry N170 then reads as its parent.
        if (e.kind == MenuKind::TopMenu || e.kind == MenuKind::SubMenu)
            parents[depth] = e.name;
        // Entries are appended in text order, separators included, so the position in the list is
        // the order in the menu bar. menuEntry relies on these positions.
        out.append(e);
    }
    return out;
}

} // namespace

// Gives the one shared list. It is constant after it is built, so references to it and pointers to
// its entries may be kept as long as the program runs.
const QVector<MenuEntry> &menuTable()
{
    // Parsed at the first call and not at program start; the language makes sure the
    // initialisation happens once, even when several threads call at the same time.
    static const QVector<MenuEntry> table = parseTable();
    return table;
}

// Finds an entry by its item name and gives null when the table has no such name, an empty name
// included, so callers test the result before using it. Menus and separators are found as well as
// commands; look at the kind before treating the result as something to run.
const MenuEntry *menuEntry(const QString &name)
{
    // Built at the first lookup from the finished table. It stores positions and not copies, so
    // there is one set of entries to keep right.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const auto &t = menuTable();
        // Inserting a name a second time replaces the first position, so a repeated name would
        // silently lead to its later line. Item names have to be unique for this reason, also
        // among the separators.
        for (int i = 0; i < t.size(); ++i)
            h.insert(t[i].name, i);
        return h;
    }();
    const auto it = index.find(name);
    // The iterator holds a position, which is turned into a pointer into the shared list; the
    // caller must not delete it.
    return it == index.end() ? nullptr : &menuTable()[*it];
}

// Collects the names anew at each call, in menu order. Commands without a window, such as N14, are
// included, since the selection goes by kind; menus and separators are left out.
QStringList commandNames()
{
    QStringList out;
    for (const MenuEntry &e : menuTable())
        if (e.kind == MenuKind::Command)
            out << e.name;
    return out;
}

} // namespace vendrel::client
