/*
 * Text becomes a list of symbol values: a start code, the data, a check value and the stop code.
 * One table then turns each value into its bar and space widths. The start code fixes how the data
 * values are read, so it is chosen before anything is encoded.
 */
#include "barcode.h"

namespace vendrel::report {

namespace {

// Indexed by symbol value, so the order must stay. Each entry has six widths, bar first, except
// the stop's seven, which end the symbol on a bar.
const char *const kPatterns[] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

constexpr int kStartB = 104, kStartC = 105, kStop = 106;

} // namespace

QVector<int> code128Widths(const QString &text)
{
    // Empty text would otherwise pass as an even run of digits and give a symbol without data.
    if (text.isEmpty())
        return {};
    QVector<int> values;
    bool allDigits = text.size() % 2 == 0;
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            allDigits = false;
    if (allDigits) {
        values << kStartC;
        // Two digits make one value from 0 to 99, so "1234" gives 12 and 34.
        for (int i = 0; i < text.size(); i += 2)
            values << text.mid(i, 2).toInt();
    } else {
        values << kStartB;
        for (QChar c : text) {
            const ushort u = c.unicode();
            if (u < 32 || u > 126)
                return {};
            values << int(u - 32);
        }
    }
    // The checksum is kept modulo 103 as it goes: a long value's plain weighted sum
    // leaves an int (from some 6,800 characters) and indexed past the patterns.
    int sum = values[0] % 103;
    // For "1234" the sum runs 2, 14, 82, so 82 is the check value.
    for (int i = 1; i < values.size(); ++i)
        sum = int((sum + qint64(values[i]) * (i % 103)) % 103);
    values << sum << kStop;
    QVector<int> widths;
    for (int v : values)
        for (const char *p = kPatterns[v]; *p; ++p)
            widths << (*p - '0');
    return widths;
}

} // namespace vendrel::report
