/*
 * Turns revision texts into numbers and flags the parts whose folder files are newer than the
 * radio's. Compare passes the label texts through Number, and text without leading digits gives 0,
 * so a part labelled "missing" is not reported as newer.
 */
#include "firmware/update/RevisionCompare.h"

#include <cctype>

#include "firmware/update/FolderScan.h"
#include "radio/RadioText.h"

namespace RevisionCompare {

namespace {
bool IsNA(const std::string& text) { return RadioText::equalsNoCase(text, "N/A"); }
}  // namespace

double Number(const std::string& text) {
    double value = 0;
    size_t i = 0;
    bool digits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + (text[i] - '0');
        digits = true;
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        // Each further digit weighs a tenth of the one before: "04.52" is 4, then 5 * 0.1, then 2
        // * 0.01. The first other character ends the number.
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            value += (text[i] - '0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    return digits ? value : 0;
}

Newer Compare(const Installed& installed, const Available& available) {
    Newer n;
    // Revisions have two decimals; compare in hundredths so 4.52 equals 4.52 whatever the rounding.
    auto hundredths = [](double v) { return static_cast<long long>(v * 100 + 0.5); };
    // A sum such as 4.5199999 becomes 452 once 0.5 is added and the fraction cut.
    auto less = [&](double a, double b) { return hundredths(a) < hundredths(b); };
    // Number alone would read "N/A" as 0 and make any file look newer, hence the test first.
    n.mcu = !IsNA(installed.mcu) && less(Number(installed.mcu), Number(available.mcu));
    n.fpf = less(IsNA(installed.fpf) ? 0 : Number(installed.fpf), Number(available.fpf));
    n.dsp1 = !IsNA(installed.dsp1) && less(Number(installed.dsp1), Number(available.dsp1));
    n.dsp2 = !IsNA(installed.dsp2) && less(Number(installed.dsp2), Number(available.dsp2));
    n.dataTable = less(Number(installed.dataTable), FolderScan::DataTableFileRevision(available.dataTableText));
    return n;
}

}  // namespace RevisionCompare
