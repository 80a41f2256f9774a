// SPDX-License-Identifier: GPL-3.0-or-later
// The initial of every Chinese character of GB2312 (levels 1 and 2), by its Unicode
// code point: all 6,763 lie between U+4E00 and U+9FA0. Made from the two fixed tables
// of the client's name code (the level-1 boundaries by area and position, the level-2
// letters) through the GB2312 code of each character; client_common_tests checks every
// character of the plane against them. "-": not in GB2312, copied unchanged.
#include "common/namecode.h"

namespace vendrel {

namespace {
// Turns Chinese text into a code of initials, one UTF-16 unit at a time, by looking each unit up
// in a constant table. nameCodeInitial is the one reader of that table and holds the range check
// and the meaning of "-"; nameCode applies it to a whole string, and nameCodeTable spreads its
// answers into a byte array for lookups elsewhere. The functions share no changing state and need
// no order of calls. An entry has no key but its position, so one entry added or dropped shifts
// the initial of each character after it.
const char kInitials[] =
    "YD-Q---WZSSXJBY-GC-ZQPS-QBYCDSC---D-LY-S[-GY[Z--F-C-L-[-WDWZ-LJ[---N-J-TMY-ZWZHFL-PPQ-G-CY--NJQY" // U+4E00
    "XX----S--J------ML-R----------Q-------L-YZ-SECYK-YHQWJ--G-YX---J[WK-JHYCHM-XJTL---QB-X----R[---Y" // U+4E60
    "SRLDZJPC-ZJJ-RC--L-CZSTZFX---TRQ-G-DLY--S-YMM---Y-ZP-WJJ---R-F-F-Q-------KY--WJFFX-----ZYHHY--SW" // U+4EC0
    "C-Y-SCLC--WZ---BG-N-B-L-S-S-SJ-----D--D------WDZZY-T-H-TSYYFZGNTN--YWQ-K-P--L--YB--JN-J----TJ-YS" // U+4F20
    "---KZ---CK-L-S-Z-Y--M--D---G-Y--X--L-JZCQKC-N-WH-----Q---------B---CEQ----J---ZQLY-----SF-L-PBYQ" // U+4F80
    "-X-Y--C-YLL--JXF-J-P----F-A---B-------------GB-S--D-J---THY-T--J-C---KJ-JQN-ZWL-----------Z-Z-Q-" // U+4FE0
    "---Y---JJ---R-WP-----X----Z-T--------J------Z---------OT---L--FCK----F--L----B------------------" // U+5040
    "---D-T-BCN--C-----A-------CS-------------------X------X---L-----------JS----JJT----S-J-----P----" // U+50A0
    "------JX---D------R--------------L-----------------------------EWY-YXCZ-XG-K-M---D--TSY---D-D---" // U+5100
    "--J--R--Q--BGLX-LG-GXBQJDZ-YJS--JC[--N--GR--CZ----M--M[R-X-JN---G-Z-YM-----[D--FBHCJ-KYL---DXL--" // U+5160
    "J---Q-ZS-L-DL--J-C---------L-N--JF--F------F-P-KH--D-[X-TACJDH-ZDD[R--FQY-K--CW--XH---YLLZGC-C--" // U+51C0
    "S---P---PL-B-JG-D--K--ZSQSCK-G-GKDJT------X-LQ--GJ--T-P-----W-J--Y---B-J-SJ----F--G----------P-J" // U+5220
    "-QJ-----P-------H--Y-------L-QBGJWML----DZNJQS---LJL----------HS---B---Y-M-X----M-L---X-K------M" // U+5280
    "----Q-----------X--------[S---GWY----BC-X----P-PF----BHB-C[--Z--JK-X--G---F---K----------PQY--BN" // U+52E0
    "-S-Q-S-SWHB---HX-BZZ-DMN--B-B-BBZKLYL-GW-[-W--ZMYW-JQL-JX-J----Q--C-ETL--L-YYS-------C--L-H--C-Y" // U+5340
    "--XY-JX-CJ----S-------S----Q---X-SC-----YCJYSF---F--S-QSBX-P---SD--KGJL-DKZJZBDKTCSY-PYHST-LDJ--" // U+53A0
    "-Y-CG-Y-HJD-TMHLTXZX-LAM---J-LTYFB-Q--FBDF-HTKSQ-ZY-WC--XC-WH-W-Y--E--D-C-GF----N-MYDOLBYG-QW---" // U+5400
    "--N-L-Y-Z--------GCW-HNXP--SHM--J-Z-D-P----ZH-JYF-Z-KGK--LDN-S-----GZ-YLZMMZYJ-K-Z-KH---X--X-Y-Y" // U+5460
    "APS-H-DWHZ--PXAGKYDXBH-H-KD-JNMY-----GOCSLN--KX---ZZ------B-HG-G-Y----SC-A-----XTZ--W------M----" // U+54C0
    "L-SZH--J--F-H-SWSC-L---Y----S-TH-Z-KZ-S--LA-----C----TD-----C----F--PSLZ--P-SZN------BDLX--CT-J-" // U+5520
    "KYWNS--LJHHD---N-Y--W---CH--XH-K-------X---------L-Z-M-P-K-Y-LK-----AX---S--AS---KDSC-S-----SG-J" // U+5580
    "-W-SCHS-H-QNH--N--DA-T-A-----SS-DQ------CJ--P-GG--------X--M--LD---BY--M----ZP---ZC-Z-S--L-X---H" // U+55E0
    "------------CJY-----D--PJQ--L-----O-J---QEZYS----J----G----SP--------RH-------HT---C------------" // U+5640
    "---X-----------H-------R----J-------------N---------N--[--QS-NHXYNT-D------H-Y--KC--WL---LG--GTY" // U+56A0
    "---PY-Y-QYQ-----------------H--T---S----ZXG-WGPYD--Z-----KCQ--J-Z-B----J--F-BTKHZK-----K--JTLBWF" // U+5700
    "ZP--K-T-TGPD-N-P---A--MK---CC-----CLLLL----XD-----LG-------D----YFGYD-KS-E-D-YK---K-N---Y-------" // U+5760
    "--GA-------M--CS--L-PC--SXG--N-YB---P--------D-A----Z---YPJ--S--K-T---DJ---P-T---Q---D---Y----D-" // U+57C0
    "HB--D-----K-----Y----D--------------L-------TC---S--T---T-----S------G-----TY-----------------S-" // U+5820
    "CM-J-S---Y--------SM-----QL---ZX--------MD------------------J----B---Y-----------H---H----------" // U+5880
    "----R------SR-Z-S--K--H--Y--------[-C--B-----F-X----KXW--SD-Y--G----YH-D-TTF-YYH-S--T--YKJD-K---" // U+58E0
    "-LH-Y--QNF-F--KZ-Q--BYJTZ-X-----D-S--A-------------NN-N-JT---H---SRFW-ZFM-R--Y----DJ--YJ-M----N-" // U+5940
    "---BYT--FWYG--NZ--D------M-Q--Q-------M---ZS----JGSXW--SP-Y-JS-----J-L--Y---J------------C-Y---Z" // U+59A0
    "-W-WLYRJLP--L----S-W----N---N--JS--D-E---M-------YW-X-Q-----C---E-----P--WB----------J----H-----" // U+5A00
    "--B----J--L---------YCST--W----X------------------M-------MY--------------A-------PX-Y--C-----G-" // U+5A60
    "-JS------J--X-----A-P-P-L---Z---LD-Y--C--N-M-----Q-----------------------X------------BS--------" // U+5AC0
    "------------------N-Y--M--------S---------------ZJ-JKY-ZCSFBZX-M--BJGNX--HL-N---SC-Z-F----R--N--" // U+5B20
    "[N-TGZ-YSA-SW--H---M-D-ZGZDWYBS-CSKXSYH---XG----Z--HYXJ-CR---KBS--J-JYMK----F---M-HY---------QMC" // U+5B80
    "-G--WL--Z-----L-H-------CDSXD--S-F--S-J--WZ----X-S--EGJ-C-S-GC----Y-YL-Y----G----J--G---SYCKNJWN" // U+5BE0
    "JPC--J--QTJW--SPJX---Z---E----S-TL-X-LJ-------[T-S-------YQ----Y-SQ-----Y---JQ--QC--C-QGXALDB---" // U+5C40
    "--KG-----Y-XJL---D-Y-H-MA----D-K-M--Y------X------D------Z-------X--JZL-E-Y--Q--F----------J----" // U+5CA0
    "--LL--KC------Q-----C-Y----J--G-----X-YS-B---ZG-----W--------ZY--------J--SMQ-----------R--Y-L--" // U+5D00
    "---------S-ZW--C----J-------------Z----------------------L---D-------------------------Y--------" // U+5D60
    "-----D-------W-------------C-CZ--XC--GZQJG-W--CQ-JYSB--X-----XJ--BSB-SF-S---X--WZT--PPT-LZZBZD--" // U+5DC0
    "------DZ-----XB--C-----WC--ZGM----M-WF------H-------MM-----Z--F--FC---------------GPN-B-X-YHYY-G" // U+5E20
    "P---Z-QB--CG---XLW-KYDPD-MG-F-PFX----XDZ-----T-----B-ASKYT----Y----------LL------JAK--L----C----" // U+5E80
    "--------X-L---------[-YT--J---[NKBYQN---Y-BY---S-S-G-Y-FH--C---DZ----MXH-NJ--M-W-R-------DQ-B---" // U+5EE0
    "G---------------[-GD-LTHZ----Y---[X-T-Y--CB-BP--ZY-[---F-Y-CB---WZC-JD-XHYHLH---X-T--L-DPX--C---" // U+5F40
    "-Y------H-X--YW------Z-D----JH-----X[BY--D--JR-CTTT---CZWM---T--ZC--W--Y--SK-BZ--C---N--N--X-HKF" // U+5FA0
    "HTSWOCC---C--ZZY--N-ZPB--H-DLS--DY---JPXYNGF---Q-----C-----ZD--Y-NXS-------L-H--K-H--S---YH--J--" // U+6000
    "--HZX--NHEKDTG-XQ--K--E-TYKCNY-Y---KQ----X--TH----Y-H-B---SQ-K-WY--H--Y-N--QXQ-M-FB-C---J--XD---" // U+6060
    "-----QC---JW-----H---T--W-H-XC-WH-----DJCC-BQCDGD--XZ-H--RX-----QC----Q-YY---MBY-----E----Y----G" // U+60C0
    "Y--LF-KK---S-------------------Y--------C-Q-H-S--S---M-------T----M----HK-------W----Y-K--------" // U+6120
    "-----------B--Z-----Q--------D---------CHQ--J----------C------H---D-----X-AM-----ML-L-----------" // U+6180
    "------N--------------M---------Y------G-G-WJXSRXCWJ--QHQZ-QJ---J-KJ-GD----J-J-L----CD--H-----HLF" // U+61E0
    "SB-J---SHF-S[CZ--PBDR---T--K-------K--QZ-KMSYNBCR--B--F--P--E-ZCJ---C----JB------YSZ-TDKZ-FP---T" // U+6240
    "KLQ-HB--P--PT----B---D---M-CYC-M--F-ZDCMNLF-BPL-G-JTB-TAJZPZB--N--LJ-YLNBZ--KSJZ-G-QS-ZK----PZSN" // U+62A0
    "-CG----ZQA----K--T----W---ZL-WTXNDJZJH--A-NC---Z--S------YT--W----WJ-TK--Z-LBHSNJ----B--------LS" // U+6300
    "-JHD---P-L---BJ--A----CJ--NN----X-D----DSDP-Z-JTQ-P---Y-J-------L-TC-J-KTYC-JTQ-B--LG--ZD-C-G-Y-" // U+6360
    "----Y-K--R---ZXMT-C---Y-------A-YW-C-----KJ--J----D-Y-Y-Z----L-QCGL--J-----CZ--BC--CS------JS-G-" // U+63C0
    "SS----N---T-BD------Q-----X--C-G-E--SSBYB-T-------B-S---Z-----L--------C-M---Z----------MMZ-----" // U+6420
    "--L-YJ-P---------CS--SH--Z----Z-----C----L--QBC-Z----N-XL-C-H---G-L--S-------CQ-H-Q----PB-----S-" // U+6480
    "--Z-X-C-------------------------P--------H--------Z-----R------------Z-----J--NZ----P[S-YG-G--FZ" // U+64E0
    "-----G--XM--D--M-J---CA--J-L-BC---GS--D----JJ---S-Q-Z--F---------------W---ZB---FB-L---D-L-HX--Z" // U+6540
    "-W--JC-F-Z-Z-D-SX--------F--YS---P-ZMLP----XJ-NZ--L---YQ--------W-J--RDJZZ--XXGLGH----SK--W-----" // U+65A0
    "Y-AZ--K---H-C-MH---YXX---T---Z-XY----C-MZ----Z-S-Y--MNC-----Z-X--C-H-------JS--Y--SXYYHH--W----S" // U+6600
    "-B--W-H-C-----PJX---Q-JG--Z---L---Z-X--X----K----S----NA-----M---------AJ-----M-----B----X----T-" // U+6660
    "-------------------------S-XYP--------X--N------Y-QYG--H-C--M-ZTZ-------YYRP-F--Q---SZ-L---W-C-Q" // U+66C0
    "------M-M-WMBZ-S-Z--PD----J--X--S-ZQ--G-CS--W-LXCC-B--Z-----D-QSGT---L--YMM--H-BJ-GY-C-P----Z-SB" // U+6720
    "-J--G--P-W-F----X----Z-LR-M-GZC---SZ-L-JC-QF-X-KP--Z-XJJG--------D-LB----------BMGQRR---ZXY-GTZ-" // U+6780
    "N-D--C---J--J--KNZ-LC--------C-SZ----Z-BZZLDL-LL-S-S--QL-----G---X-------XZ-------KL---YHG--GZL-" // U+67E0
    "JHGTGWK-AAJ-Z-Z-TS-HJJ----------YRZDQQHGJZ-S--------F-TJ---------L-T-MB--------G---Z---G--------" // U+6840
    "--S---MWL----S-TX--S-F----------J-L------M-Q-G----B--Z--J-P-----T--D----------S-CL---K---ZG-F---" // U+68A0
    "-G---Y-----L-ZZ-J-J------------DQ---L--------T--Y---D----S---C-C--Z-----------------X--J--C--LL-" // U+6900
    "N--M--X----J--C--C-----KQY--L---P-G-L-YCLJ---X------LR--J--ZB----------FZ--S-X---C--L--Q---T----" // U+6960
    "-G--------S-C-C-H---G------J---BZ------------Q----H----------C-J----------F------------CT------Z" // U+69C0
    "-M------X-H----Q-Y---Q-------ZY-----G--Q--------T-------JC-J-----X---Z-----------C-------L--Y---" // U+6A20
    "T---X---------Q-YL-----B--------Q--------L-CM---------------------------------------------------" // U+6A80
    "----------------------------------------------------------------QCHXY--O----------Y----X-QQ---K-" // U+6AE0
    "---S--XX-Q--G------------S--------ZZCBWQ--W--------------D-SJ----MCYT-DS-XSC-P----YL--Z---DJ----" // U+6B40
    "-B--------Y--------SOD-Y-------D-HG--Y-----W-M-M--DYBBBP-B-M-----Z--------MH---T---C-S---S---J--" // U+6BA0
    "-----CPL-----Q-SDM-MQPN-DXCF---F-DQ-Y-HYAYK---DLQ-Y-S[--Y----T--TZQ---CH-HC-----X---QS-H---XSRGJ" // U+6C00
    "CW--T---MGW-----T-J-B-W--X---QF--QYW-YH-SC--D--QM--DM----S-P---G-M-FOLLC-WHM-SJ--TDH----FY-ZZGZY" // U+6C60
    "----XQ---QB-M---L--HGFMS---F--N-LPBQ-N--Z-LX--PMTY-Y-BXLL-LXPZJ--J--H--Y---YL-J---S----X-ZJL--D-" // U+6CC0
    "-----J-W--HX--T--EZR-X---H-HWQP--L-J-QJJZ-ZC-HJL-HHNX----ZJ-B-Z-X--H--P--HL---FW----Y--HJ---M---" // U+6D20
    "--T--N--XS--Y-X--S-JCT-----T-LLLWW-HD-RJZSFG--SY--Y--H--H------ZD---ZXXQ---LT----S----N-TC---FS-" // U+6D80
    "PD--Y-G----YC-H--S-C---H-Y-TM--------Q----Y-LZD-JM--Y-SS--Z--Y--QD-ZBW---W-X-W-G--X-K---Y-M-----" // U+6DE0
    "---PM--------TM----PJ-H-X--Z---H-----------J--Y---------------WS---K-JX--G-----TY-------K---L--M" // U+6E40
    "--Y--P-L--X----S-QS-X-RH--NT-R---CP----D---Z---F-H-ZTT-B--G---ZYSMY-LLL-BT----------D----H------" // U+6EA0
    "--P---Q--L-----L---LYC----------M---L----XYM-M-L-S-Z--H-------Y-------YX---L-W----------P---Q-L-" // U+6F00
    "--H---L------TC---S-Z---S-C-T-------C---CG--SSP-------------L----Z-----L-----------A--C--D------" // U+6F60
    "J-L------S-------LB-----------B-HR------------PZ---------------------------------P--------HY----" // U+6FC0
    "---X-----------------F---Y------------------G--H--------------B------------H[M-DH----LZ-J---Z-ZC" // U+7020
    "Y----G---LC---Y---C-QKD--Z--WQ-------------XJTPJ-T-B---ZZD-SLC--HSLT----L-Y-------------HL-Z---Y" // U+7080
    "----K-FSYH-TJR-X-------W-P---F-----------YH-----W--H-HM-DBF-----------J--------ZYY----R---------" // U+70E0
    "-----D----X-H-J-------------Y-S-----M-XZW-----Z---BH----B-T--S------X-----X----X----R---LX-----S" // U+7140
    "Y-------Y---A------M-S---X---------R----------L-----FY----------Y----Z-S------X----------X------" // U+71A0
    "------B----------------------J----------C-Z-P---YA---JFYBD-Y-S-P-------PB---PD----D---Y--Y-N-P-M" // U+7200
    "-ML---MM-W----JG--S--Q---TX---WGXL--J-----DJ-J-P--K------------J------------Q[-FQ---A-ZGMY------" // U+7260
    "-YKND---B----PX-H-F----G-J----N-HJ------RS--DXSKZYSYB--JL-YSL----L-X------N---L----G-MCY---MCCS-" // U+72C0
    "-LH--W---XZMW-X--N--H--YMC----HY-------------J--Z-A----J--------L-----------XT-X--------------H-" // U+7320
    "----X--L-Y-W--D--J----J----M---M--B------W-M--WHX-LD---D--XB----P-K-----JMS--Z-JFL-------G----L-" // U+7380
    "Z----E-Y-H---B----H----------------Q-LL--LY----LS---------JC------Z--HQ-K-Q-W-C-Y--LQPP-----Q---" // U+73E0
    "-M-------------------X-Y-NHYY-RS-------------T--G-----YA------J-CC-L---X---Z--Y-L-----------H-P-" // U+7440
    "-------BCQ----------------W-----------------------Z---------G-D-H-PBR-W-------WO----L-PC-------B" // U+74A0
    "----Z--------M-B-Z-P----GDS-T--S-----S--YS-FYB-NTYJS-D-ND-DH--Z-B----C--F--TJ-QW----P----LBZX---" // U+7500
    "-----LQ---F-------S-C---JW-----J---T--J----P---S-Y[-D-JL-GJ--S-NLY-YBJ-----YL-CFZPPGKC--DZ--TJJ-" // U+7560
    "--JXZB-ZYJQ--Y----Y-ZHY-D--T--P---LZC-WSL-HX----TF--C----B--G--WYC-Z-D----H-L---Y----J-YLS-C---W" // U+75C0
    "J-B-LCS--DBT-B--L--CZZ--Q---M-YYH--L--------AB------Y-P-----D-L----X-------D---Q--------G--D-BB-" // U+7620
    "--Z-D-JHG--G--J--A-H--W--X----------P---------P--ZJ-C----------M--Y--ZP-Y-Y--HAZYJH-K-GDP--S---M" // U+7680
    "-----G--------MD-XM-Z---XD--P-D--S--M--MDM-K-K-----------YS----ZM-Y---Z-ZX---S-M-----CKJM-T-Y---" // U+76E0
    "ZZ-S---D--------LJ--------YJ-----SSD-BM-N--JC------------D---KGRM---MC------KSX--MM------------P" // U+7740
    "C-M--P-Q-ZD-S---K--T-L-----Z-G-J-------------J---------C---MJ-----SY-Z-S-J-JCDA----S--J-G----XFK" // U+77A0
    "DMS------H--QK---YP-Y-ZCD-Y-FF-Z---T-DZZ-F--LB--P---P--SZALLT-L-C----G-N----G-X-D-X--SXQ-----X--" // U+7800
    "----------WLYMQ--------J----P----------D-D--LAS--B-D---WD-BQC--D-Z-J-B-B--------PJDTC----X----N-" // U+7860
    "-C---B---SLC----P---ZK---G--------------M---Q-----Q-D--L--H------J---D-------------J----------M-" // U+78C0
    "----C---------------B-----S[L-S-SQ----X-QZ---------F--ZZ--ZQHZSSC-M--X-TP----J-Z-------DH-Q-----" // U+7920
    "BJ--LC----X----F----------Z------------X-----------R-----YYL-QH-XS-T--G--B-Q-Z---KM--B--M------Z" // U+7980
    "---MC-QY-Z-S-Z-JC-------J--Y-H--X-LF--L----C-SS-----R--B--Z---K-C--S---------------W---J-Z-DJJ-G" // U+79E0
    "------M----------S-----S------------------------R---X-JQXQK----CZT-QZ-B-Y----Q---YZ--TJCJ---CW-K" // U+7A40
    "K----KD-X---YJ-----Y-----------L-----------L----------S--Z----JJZ--J-TS------J-D---------ZZ--Y-G" // U+7AA0
    "---DJ-B-J-ZS---H-X--BJ---S-D--C-L---TSF-B-DZD-Z--G-J----P-J-L-B------X-Q-D-JQ--FKZT-D-C-K-BS-Z--" // U+7B00
    "J-P-----------S--XS--Y-K-C-G--Q-J----B-------G--Q---BJ-S----KQ---GY---ZQTLDXRJ---X--Z---Z-------" // U+7B60
    "-H----ZP----H----K-L-----GF--G---C---LB---C---L--L-----P----D-M--------C---GS--L------D--------D" // U+7BC0
    "------DH--Z-------------B------BZL-----------J-------------------------------------MD------LXZ--" // U+7C20
    "---------F-------BL--P-CZ---TLXS--Z-YZ----F---L--LCJ-----C--LZJ--S---R-HX-H-ZC-------GTQ-C--M--Z" // U+7C80
    "K-------J------N--------M--X--------------W---------------------S-S----J---Z---L----------------" // U+7CE0
    "----------------------------------------------X--------Z----------------------------------------" // U+7D40
    "------Q-------Q---------------------------------------------------------------------------------" // U+7DA0
    "-----------------------------------------------------------M-----F-----Y------------------------" // U+7E00
    "----------------------------------Z------------------------D---[JYHZXGYJWKJRWY-CPSGN-ZLFZWF--NSX" // U+7E60
    "GXFLZSXZZZBFCSYJDBRJKR-HHGXJLJJTGXJX-STJTJXL-XQFCSGSWMSBC-LQZZWLZZKXJMLTMJ-HSDDB-GZHDLBMYJFRZF-G" // U+7EC0
    "CLYJBPMLYSMSXLSZJQQHJZF-G-Q-------Y-QX----------GW--WH-LF-F----G-GB-----YZZ---Z--LS-P----L----Z-" // U+7F20
    "-J--------Y-Q-M-----G-----L--DXQ-X--Q--S-------JT-X-----LG--CY-Y-W---C----Y-Y-L-----XX--Q------D" // U+7F80
    "CF---ZJ--P----H-HA-Y-------FY---YL-KMZQ----DES--N-L-ZGCHYB--S---H-L--TOLNJP------M-E-DYDS--C-D-G" // U+7FE0
    "--ND--L---LLZN----G-L---P-J--------------KC------A-------------Y[--SY-SZ-R-LJ------H--X-Z-DGRG-W" // U+8040
    "CGZ-FF---JFZ-NAK-GY-Y--Q--F-JTSZZXSWZ-D-----BGT-------PZ-ZPJSZB--H--YX-LDKLJNY-KYGHGD-J-X-A-PN--" // U+80A0
    "--Z---C--MJ--KSZQNMNL-B-W-J---C-------------P--F-TN---L-L-----P-------T-J-LYA---FF-FQW---ZD-----" // U+8100
    "C----X-S-N---ES-YJ--Y----FXNMWTTB-L-----G-B----G-B------B--TMX-----Z--L-P-C--------S------YS----" // U+8160
    "TLBY--Y---S-G----------------------C---Z--Z-NC-----ZZ------ZJ-Y-YYC-XJY-----SS--S-S-T------CS-WZ" // U+81C0
    "-CSY----B-HFBB-ZJC-ZZDBXGC-L--X-----S--T-W-M---S--------S-C----C--------M-----GLJ-SYF----[Y--JAN" // U+8220
    "--J-W---M-QY-SXD-QM----XPF--WZ-S-Q--KJL-JQQYFBRXJH-FW--ZYQ---YF--C--B--WL-EXCCZS-YRLTS-MQ--KM-BG" // U+8280
    "MY-JPRK----S---B-Y--J--G-P-F-----ZMFQMMBCM--C-JL-N--YQ-M--YGQ----------JC--MCJ-F-Z-JHYC-RRC-T---" // U+82E0
    "X--Q--JX-C-----RJYH-L-----JRB-QHJD-RHXLYQJSYMHZY-------HB--DTS-------LP--L----S---JM----S--TY-W-" // U+8340
    "Y-------LFEM----KLLSW-XHYYY-CM--WJ---J-G--J-J--H----F-C-S---CB-TBH---X---PD-----GLF-----YZ---S--" // U+83A0
    "-Q-CT-B----QMPWD-H------N---TL------YYYXS--------X------Y---EL--------B----------F-----Z-XRGQ---" // U+8400
    "-P-D-----P-HZJ---C-W-KT-X-Q-------D----CKK-JL-P--------L-M--S----B-------------K--P-S---ZJJ--E-H" // U+8460
    "-Z--X----RW--S--RS-B--B------L-JL--Y-YM-----P---X-----------L--X------------S----M-M---Z--W----C" // U+84C0
    "-C---------NS----------QDLLKAB-----F----XJR-----------Q--H----Z-----R---J---------Q-Y----WJH--L-" // U+8520
    "----BH-W-------Y-----------XB-------X---H-X---SSX------R-T-------G-------J-----CM--X-O------L---" // U+8580
    "----T----F-----------------Z---H-----H-----------M----N----------------Q-F--------------Z---M---" // U+85E0
    "-------------[HLNL--Q-----X---Y---G--------CQ-J--S-------HHMGSXCSYM-------WRBP-----Y-C------YH--" // U+8640
    "---GZ--JFCD-X--QYZ--YKH---R-----Z---G-QS-LGD--LCQM--H---YW-Z--KJ----G----Q---ZM-ZJNSQ---SY----E-" // U+86A0
    "S-FS---ZWFL--C----YT-T-WZ-F-M-Q--LMQ-X---T----Y--P--Y--Q---Q--GW-------YGC--K-X----Y---H-B------" // U+8700
    "F--YQM--------F-K---H-D----NLCR---LP-X--Y--S-R-----Q---T-------M--------M--SCC-A---T-P----L--Z--" // U+8760
    "S-----M---MX-----ZMX-------P----P----H----H---S----------X----C----L------L--------M-RH----M----" // U+87C0
    "-LC---------------J------D--Q---X---NX------XY------X--J-Y-------HQY[B--BC-SC-G-S-N----Z-----RQJ" // U+8820
    "-YM-AN--J--D-P----T---X-----W-----P-M------B-X---F-----J----G----CL--ZD--K----C---P-YY--QQ-----S" // U+8880
    "--LLKJ--B-------DB-SP---LG--T-J---G-------B-----H-BB-----BCL-----D---R----TC----Q---L-Z---------" // U+88E0
    "-Q--X-------------------------BJ------R--------------------P---X-Y-Q--F-------------------------" // U+8940
    "---------------------------------JG-GMSCLJJXD-YGJQJ---J---G-Z-S----J-GC----S---Z---H------------" // U+89A0
    "Y------H------------------------------------------------------Z---------L-----------------------" // U+8A00
    "-------------------------Z---------------YT--------S--------------------------------------------" // U+8A60
    "-----------------------------------------------------------------------J------------------------" // U+8AC0
    "------Q---------------------------------------------------------------J-----P-------------------" // U+8B20
    "--------------------------------[JDFRJJHTRSQ-XYXJ-JHOJYNXEL-SFSFJZGHPZS-ZSZDZCQZ-YYKLSGSJHCZSHDG" // U+8B80
    "QGXYZGXCHX-JWYQWGYHKSSEQZZNDZFKWYSSDCLZST-YMCDHJXXYWEYXCZAYDMP-MDSXYBSQMJMZJMTZQLPJYQZCG--------" // U+8BE0
    "-H----DJ-C--W--------S----T------XH-------HY-------B----ZBC-------D--X---HM-M-------P---M-------" // U+8C40
    "------------------------------------------------------------------------------------------------" // U+8CA0
    "-----------------------------BZF-GCZXBZHZFTPBGZGEJBSTGKDMFHYZZJHZLLZZGJQZLSFDJSSC--GPDL-ZFZSZYZ-" // U+8D00
    "ZSYGC-SN---H-Z--Z--JFZGQ---------C--JC----YQ-----Z--L----------T---Q-------------Z-ZPB--D-F-J-ZT" // U+8D60
    "---YQ-T----BD-TJ-P----ZF--SB-JLG---XJ---K-GQK--L---T-J-QBXDJ-J-------X---LY-C--T----C--------HJC" // U+8DC0
    "--TB-----CZ-Z-DZ-D---Z---CJ--J--DPR-T--JDCQT-----NP------C------------B--B--DC-FC-D-C-J-----P--C" // U+8E20
    "-Z---Z-C-------LL---C-------Z-X------------SG--Q--D-------T-------------------W-----------------" // U+8E80
    "------------------------------------------------------------------------------------------------" // U+8EE0
    "--------------------------------------CZGX-RZELRHGKLZZYHZLYQSZZJ-QLJZFLNBHGW-CZCFJ-SPYXZLZLXG-CB" // U+8F40
    "---L----BB-B----CR----[--B---LD--QY-QX-GM-----Y-YJ-YFW--HZ-JYWLC--T-YJJ-DEDP-DZ-S--J---MBJ---Z--" // U+8FA0
    "TSSTPHN--XXB-X-TZQD-T-TD--TG-SCSZQF---L------HDL-----KW-Y--LB-Y--DS-C--Y-----B-EXHQD---YG--L----" // U+9000
    "--TQ-Y--A----ZZ-----LZ-------J-BY-XS----M--L-----Y-D-Y-H-M-Q-K---FXN--B---X-W-YHTQ-PBSB-DZYL--Z-" // U+9060
    "-Y--QZ-H--J---LJKZ-Y---X---FGH---JY---LYB--P-G-T----C---D----DY---E-J--------------------B----Y-" // U+90C0
    "--YZ-----------S-P-------Z---------L--F--YDQZPZYG-J----X--F--YT--TCHGS---ML-C-TZXJC-TJMKSL---YSN" // U+9120
    "-----P-C-Z-CKT--HXX-------MQ------HT------L--BJX----LJ----X------------C-YS-LZYL-J----------F---" // U+9180
    "------------------------------------------------------------------------------------------------" // U+91E0
    "----------------------------------------------------J-------------------------Q-----------------" // U+9240
    "--------------L-------------------------W-------------------------------------------------------" // U+92A0
    "--------------------------------------------------------------Z---------------------------------" // U+9300
    "----------M------------------------------------L------------------------------------------------" // U+9360
    "----------A-----------A-------------------------------------------------------------------------" // U+93C0
    "------------------------------B--------------------------------------------X--------------------" // U+9420
    "-----[GYZDZPLTQCS-FDMN-C-GBTJDCZNBGBQYQJWGKFHTNBYQZQGBKPBBYZMTJDYTBLSQM-SXTBNPD-KLE--YCJYN-DTLDY" // U+9480
    "KZZXDD-HQSHDGMZSJYCCTAYRZLP-LTLKXSLZCGGEXCLFXLKJRTLQJAQZNCMB-DKK-XGLCZJ-XJHPTDJJMZQ-KQSECQZDS-HA" // U+94E0
    "DML-FMMZ-GN-JNNLGBYJB-BTML-YJDZX-CJLPLDLPCQDHL-ZLYCB--X--------C--------------------------------" // U+9540
    "------------------------------------------------------------------------MSSY-BWCRWXHJMKMZNGWTML-" // U+95A0
    "FGHKJYL-YYCXWHYECLQ-KQHT-QH-F[-D-QW-------B---R--JFYYZJ----ZZY-AT-P-FJLLCX-LMJ--X---GS-----B---Z" // U+9600
    "-DY-C--NYXP-Z-----C-PLTX-------------YL-W--S-H-SY---G--KAX--Z----------S--------X--H--L--C--SJN-" // U+9660
    "QY--XYJG-Z--CYJC--L--D----------C-------YYX----W---L--LL-B----W-XJ--X-TZPM---HSF---N--L-----S-X-" // U+96C0
    "----------Y--A--X-L-----BP----M-------------------QL--J--J-D--F-KMM--Y---G---------JX-B-----D---" // U+9720
    "-----Y-----X-A---DQ-M---Q-------J--R-------J-B-J--G-B-------------------------------------------" // U+9780
    "------WR-HWYTJ-----Y-YS-------------------------------------------------------------------------" // U+97E0
    "-----------------------------------------------------YDQHXSXXWGDQBSHYLLPJJJ-GY-KYP-TH-YKT-EZYENM" // U+9840
    "DSH-CRPQ--------------------------------------F--BSJ-S--PBB---FS-------SX-----------------------" // U+98A0
    "-------------Y--C-----------------------------T-------------------------------------YT----------" // U+9900
    "---[-J-TTXRYCFYJSBS-YERX--J-BB-EYN--HXGCK-SC-M-LXJMSZNSKGX-----------F--X-----------------------" // U+9960
    "------------------------------------------------------------------------------------------------" // U+99C0
    "----------------------------------------------------------------------------MYTXCQ-BLZSSFJZZTNJY" // U+9A20
    "DXM-JHLHP-LCY--JQQKZ--CPZ-SWALQSBLCCZJ-XG-------TJ----DKH-H-G---BKQ--L-----KB----D-S----G------B" // U+9A80
    "-K----M----T-Z-R---------X-J-------Z----Q------J---B-----------H---L-----------C--G--------YG---" // U+9AE0
    "-KHBPM-YXL---W-W-C--M---------------------------------------------------------------------------" // U+9B40
    "------------------------------------------------------------------------------------------------" // U+9BA0
    "------------------------------------------------------------------------------------------------" // U+9C00
    "----------------------------Y--Y-LF--BPNL--F-BH-TGJ-WE----JJX-XXGLLJLSTGSH-J-QL-ZFKCGNNDJ-SZFD--" // U+9C60
    "---SEQFH--BSAQTGY--LBXBMMY--GSLZ--L-------------------------------------------------------------" // U+9CC0
    "------------------------------------------------------------------------------------------------" // U+9D20
    "------------------------------------------------------------------------------------------------" // U+9D80
    "---------------------------------------------------------------NJJYM-OY-BZGDLY-Y-CQY-TSZEGX--GLH" // U+9DE0
    "-BLJGEYXTWQMA-BP-C---H-EG-CMW-Y----JH-YZLLJJYL--YH-G----------CL--J----JZ--M------QL---------S-L" // U+9E40
    "------M-------------Q---F--M-MH-----H----H---SLN-H--Q---M--DCY-YX-Q--Q-L-DC----A---------Z-FF-M-" // U+9EA0
    "-----------Y-TD-N--G---T-P------S-F---------Y--W-------X-Y-B-QH-----Z-----------QJ--------------" // U+9F00
    "-------------------------------CC--JLBTZKYCQW------------LGK---GY" // U+9F60
    ;
// Adjacent literals join into one string with a single terminating NUL, and sizeof counts it: last
// - first + 1 entries plus that one byte. A full row holds 96 entries, the 0x60 between two row
// labels; 217 full rows and a last one of 65 make 20897 entries for U+4E00 to U+9FA0, so 20898
// bytes. A character lost or doubled in a row therefore stops the build. Two entries exchanged, or
// a wrong letter, keep the length and pass this check, so an edit of the table needs a test of its
// contents as well.
static_assert(sizeof kInitials == kNameCodeLast - kNameCodeFirst + 2);
} // namespace

// Answers the table's entry for one UTF-16 unit, or the char of value 0 (not the digit '0') when
// there is none. Two cases share that answer: a unit outside the table's range, and one inside it
// marked "-". The caller cannot tell them apart and has no need to, as both mean that the unit has
// no initial. Other entries are handed on as they stand, and the table holds "[" besides capital
// letters, so a caller must not take the result for a letter between A and Z without testing it.
char nameCodeInitial(char16_t c)
{
    // Must come before the table is read. Both ends belong to the range: the last unit accepted
    // maps to the final entry, and the unit after it would already read the terminating NUL. A
    // unit below the range would give a negative index: "A" (0x41) would ask for entry 65 - 19968
    // = -19903. Latin letters, digits, blanks and ASCII punctuation lie below the range and leave
    // here, as do surrogates, which lie above it.
    if (c < kNameCodeFirst || c > kNameCodeLast)
        return 0;
    // The offset from the first character is the index, so a lookup costs the same for each
    // character. The same sum finds an entry by hand: U+5357 has the offset 0x557 = 1367, which is
    // 14 full rows of 96 and 23 more, so it is the entry at column 23, counted from 0, of the row
    // labelled U+5340. Changing kNameCodeFirst without moving the table's start would misplace all
    // entries, even if the length still matched.
    const char letter = kInitials[c - kNameCodeFirst];
    // The marker is turned into 0 here so that it never leaves this function. If it did, nameCode
    // would take it for an initial and write "-" over the character, where it now copies the
    // character itself. It also means that a "-" found in a finished code was in the text, since a
    // hyphen in the text lies outside the range and is copied.
    return letter == '-' ? 0 : letter;
}

// Replaces each unit that has an initial and copies the others, so the code is as long as the text
// and unit i of one belongs to unit i of the other. Nothing is trimmed, dropped or changed in
// case: "ab-1 " comes back as it is, and a caller that compares without regard to case has to fold
// the case itself. An empty text gives an empty code. Running the function over its own result
// changes nothing, because the initials are ASCII characters and the copied units have no initial.
QString nameCode(const QString &text)
{
    QString out;
    // One unit is appended for each unit read, so this size is exact and the loop does not have to
    // grow the string.
    out.reserve(text.size());
    // The loop goes by UTF-16 unit, not by character. A character outside the basic plane is met
    // as two units, and because both are copied one after the other, the pair arrives whole. text
    // is const, so iterating over it does not detach its shared data.
    for (const QChar c : text) {
        const char letter = nameCodeInitial(c.unicode()); // a surrogate is never in the table: copied
        // The value 0 counts as false, which is why nameCodeInitial uses it for "no initial": the
        // test needs no second lookup or flag. The char is widened through QLatin1Char, which
        // keeps the value of an ASCII character, and both arms are QChar, so the copied unit is
        // not narrowed to a char on its way out.
        out.append(letter ? QChar(QLatin1Char(letter)) : c);
    }
    return out;
}

// Gives the whole mapping as bytes: the byte at index c - kNameCodeFirst is the answer of
// nameCodeInitial for c. It is filled through that function rather than copied from kInitials, so
// it agrees with nameCode and holds 0, not "-", where there is no initial. A reader has to make
// the range check itself before indexing. Because zero bytes occur throughout, the length must be
// taken from size(), never from a search for a terminator. Each call builds a new array of some 20
// KB, so a caller with many lookups should keep the result.
QByteArray nameCodeTable()
{
    // The size is the number of entries, 20897 bytes, one less than sizeof kInitials, since the
    // literal's terminating NUL is no entry. The array has its full length from the start because
    // the loop writes by index and does not append.
    QByteArray t(kNameCodeLast - kNameCodeFirst + 1, '\0');
    // The end is included, so the final entry is written too. The counter has the 16 bits of
    // char16_t, and the loop ends only because kNameCodeLast lies below U+FFFF: with that value as
    // the last one, ++c would wrap to 0 and the condition would stay true for ever. The index on
    // the left is the same offset nameCodeInitial uses for its lookup, so both sides stay in step
    // if the range is ever moved.
    for (char16_t c = kNameCodeFirst; c <= kNameCodeLast; ++c)
        t[c - kNameCodeFirst] = nameCodeInitial(c);
    // Returned by value without copying the bytes: the local array is moved out or built in place,
    // and the caller owns it.
    return t;
}

} // namespace vendrel
