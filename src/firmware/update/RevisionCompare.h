#pragma once
// Which firmware parts in the folder are newer than the radio's.
#include <string>

namespace RevisionCompare {

// The decimal number a revision text starts with ("04.52" gives 4.52); 0 for "--", "??.??",
// "missing", "N/A" and "".
double Number(const std::string& text);

struct Installed {  // the installed-revision labels and the radio's data-table revision
    std::string mcu, fpf, dsp1, dsp2, dataTable;
};
struct Available {  // the available-revision labels and the data-table file's revision text
    std::string mcu, fpf, dsp1, dsp2, dataTableText;
};
struct Newer {
    bool mcu = false, fpf = false, dsp1 = false, dsp2 = false, dataTable = false;
    bool Any() const { return mcu || fpf || dsp1 || dsp2 || dataTable; }
};

// MCU, DSP1 and DSP2 reading "N/A" are never offered; an FPF reading "N/A" counts 0, so any FPF
// file is offered. The data-table file's revision comes from its revision value (dtbl138.hex is
// 1.38).
Newer Compare(const Installed& installed, const Available& available);

}  // namespace RevisionCompare
