#!/bin/sh
# Draws the blank-form pictures of the general invoice kinds: 718 x 480 pixels,
# which is the 190 x 127 mm paper of the print layouts at 96 dpi. The ruled
# boxes match the item boxes of Template/kpfile/<code>.xml.
# Needs ImageMagick and the Noto Sans CJK fonts. Run from anywhere.
set -eu
cd "$(dirname "$0")"

FONT=Noto-Sans-CJK-SC
BOLD=Noto-Sans-CJK-SC-Bold
INK='#a3342b'
PAPER='#fffdf6'

# form CODE SUBTITLE SUBTITLE_X PAYER_SIZE PAYER_LINE1_Y PAYER_LINE1 PAYER_LINE2 ID_CAPTION UNIT_CAPTION
form() {
  code=$1 subtitle=$2 subx=$3 psize=$4 py=$5 payer1=$6 payer2=$7 idcap=$8 unitcap=$9
  convert -size 718x480 "xc:$PAPER" \
    -fill none -stroke "$INK" -strokewidth 2 \
    -draw "rectangle 8,62 710,440" \
    -strokewidth 1 \
    -draw "line 8,88 710,88" -draw "line 8,114 710,114" -draw "line 8,140 710,140" \
    -draw "line 8,166 710,166" -draw "line 8,190 710,190" -draw "line 8,215 710,215" \
    -draw "line 8,240 710,240" -draw "line 8,265 710,265" -draw "line 8,290 710,290" \
    -draw "line 8,318 710,318" -draw "line 8,344 710,344" \
    -draw "line 80,62 80,114" -draw "line 254,62 254,114" -draw "line 324,62 324,114" \
    -draw "line 474,62 474,114" -draw "line 544,62 544,88" \
    -draw "line 80,114 80,166" -draw "line 474,114 474,166" -draw "line 516,114 516,166" \
    -draw "line 230,166 230,290" -draw "line 330,166 330,290" -draw "line 390,166 390,290" \
    -draw "line 480,166 480,290" -draw "line 580,166 580,290" \
    -draw "line 126,290 126,318" -draw "line 474,290 474,318" \
    -draw "line 80,318 80,344" -draw "line 474,318 474,344" \
    -stroke none -fill "$INK" -gravity NorthWest \
    -font "$BOLD" -pointsize 21 -annotate +130+6 '北京市国家税务局通用机打发票' \
    -font "$FONT" -pointsize 12 -annotate "+$subx+36" "$subtitle" \
    -annotate +500+12 '发票代码' -annotate +500+34 '发票号码' \
    -annotate +16+67 '机打代码' -annotate +260+67 '机打号码' -annotate +480+67 '机器编号' \
    -annotate +16+93 '开票日期' -annotate +260+93 '行业分类' \
    -pointsize "$psize" -annotate "+15+$py" "$payer1" -annotate +15+126 "$payer2" \
    -pointsize 12 -annotate +480+119 "$idcap" \
    -pointsize 11 -annotate +12+145 "$unitcap" \
    -pointsize 12 -annotate +480+145 '识别号' \
    -annotate +110+171 '项  目' -annotate +268+171 '规格' -annotate +348+171 '单位' \
    -annotate +423+171 '数量' -annotate +518+171 '单价' -annotate +632+171 '金额' \
    -annotate +14+297 '合计人民币(大写)' -annotate +478+297 '(小写)' \
    -annotate +16+323 '税控码' \
    -annotate +16+350 '备注' \
    -annotate +16+418 '收款单位(盖章有效)' \
    -annotate +16+451 '收款人' -annotate +290+451 '手写无效' -annotate +482+451 '开票人' \
    -strip -quality 80 "$code.jpg"
}

form 00000 '发  票  联' 253 12 119 '付款单位' '' '识别号' '收款单位名称'
form 00001 '(收购凭证)  发  票  联' 217 10 114 '出售单位或' '个人名称' '身份证' '收购单位名称'
form 00002 '(供暖)  发  票  联' 229 12 119 '付款单位' '' '识别号' '收款单位名称'
