#pragma once
// The loader each firmware part is sent with. The send sequences call them through this table;
// tests put recorders in their place to check which parts a sequence chooses, in which order.
#include <functional>

namespace SendParts {

struct Loaders {
    std::function<bool()> mcu;  // MCULoader::Load
    std::function<bool()> fpf;  // FPFLoader::Load
    std::function<bool()> dsp;  // DSPLoader::Load2 (DSP1 or DSP2, by RevisionedFilename::m_strpath)
};

// The loaders in use (the real ones unless replaced).
Loaders& Current();
void Restore();

}  // namespace SendParts
