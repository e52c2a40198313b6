#pragma once
// The DSP firmware loader: loads DSP1 or DSP2 firmware, the DSP boot image and the DSP data
// tables through the load command of the radio's main firmware ("LDD2;"/"LDA2;", or "LDD;"/
// "LDA;" below MCU revision 1.37), in blocks of a text header and raw data that the radio
// acknowledges with "A".
//
// Load2() loads the DSP that RevisionedFilename::m_strpath names (DSP1 when it equals
// m_dstrPath, else DSP2): the boot file m_tstrpath, the erase, the firmware file, and the data
// table m_dtstrpath when Globals::m_LoadDataTable is set. Names ending in "hex" are Intel HEX
// files (one block per data record); others are raw binary files (blocks of at most 96 bytes).
// Every file that will be sent is read and checked in full before the load command goes out.
// The load holds the radio link from its first command to its last, so the caller must not
// hold it.
#include <cstdint>
#include <fstream>
#include <string>

namespace DSPLoader {

inline std::string m_LoadCommand;  // "LDD2;", "LDA;", ...: the running load's command
inline double m_dwcbAllFiles = 0;  // bytes of the whole load, for the progress bar
inline int64_t m_dwProgressPosBase = 0;

bool Load2();

// Block protocol.
bool SendBlockCheckResponse(const uint8_t* data, uint32_t count, uint32_t position);
uint8_t AccumulateSum(const uint8_t* data, uint32_t count);
bool SynchronizeToSemicolon(uint32_t count, uint32_t& sent, std::string& answer);
// The block layer the DSP and front-panel loads share: writes the header and the data, waits for
// the radio's "A", and after a miss resynchronises with ";" and sends the whole block again, ten
// attempts in all. `retries` counts the failed attempts of this block. True once acknowledged.
bool SendHeaderAndData(const std::string& header, const uint8_t* data, uint32_t count, uint32_t position,
                       uint32_t& retries);
bool EraseProgramMemory2(bool tables, uint32_t position);

// File senders and the check of a HEX file (counted into m_dwcbAllFiles).
bool LoadFile2(const std::string& name);
bool LoadHexFile2(const std::string& name);
bool PrepareHex(const std::string& name, const std::string& partName);

}  // namespace DSPLoader
