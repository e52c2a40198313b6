#pragma once
// The firmware files chosen in the firmware folder, one per family, and the file about to be
// checked or loaded. Each holds a bare file name (appended to Globals::m_FolderPath), or "-"
// when the folder holds no file of that family.
#include <string>

namespace RevisionedFilename {

inline std::string m_strpath;    // the current file, read by the operations below
inline std::string m_mstrPath;   // MCU ("hmcu"), loaded for boot loader "I;" or "Q7A;"
inline std::string m_mbstrpath;  // MCU second variant, loaded for boot loader "Q7B;"
inline std::string m_tstrpath;   // "tboot"
inline std::string m_dstrPath;   // DSP1 ("hdsp")
inline std::string m_astrPath;   // DSP2 ("haux")
inline std::string m_dtstrpath;  // DSP data tables ("dtbl")
inline std::string m_fstrpath;   // front panel ("hfpf")
inline std::string m_uvstrPath;  // "Q7VuridudVersionInfo.txt" or "-"

// The current file name unchanged.
std::string GetFileName();
// The current name up to, not including, its first ".".
std::string GetFileNameWithoutExtension();
// The revision the current name carries (hmcu452a.hex gives 452); 0 when the name has no
// digits after its first character.
double GetRevision();

}  // namespace RevisionedFilename
