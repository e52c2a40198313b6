#pragma once
// The front-panel (FPF) firmware loader: erases the front panel's flash ("LDF2;"), sends each
// data record from load address 0x40 on as an "LDF2" block, ends with the check record at
// 0xFF00 that carries the image's check word, and confirms the revision the radio reports.
//
// Load() loads RevisionedFilename::m_strpath (the caller sets it to m_fstrpath). The whole file is
// read and checked before the erase command goes out: its HEX records, no record above 16 bytes,
// and a check record of exactly 16 bytes. The load holds the radio link from its first command
// to its last, so the caller must not hold it.
#include <cstdint>
#include <string>

#include "firmware/loaders/MCULoader.h"

namespace FPFLoader {

constexpr uint32_t kLowestAddress = 0x40;
constexpr uint32_t kCheckRecord = 0xFF00;

bool Load();
bool LoadFile2();
bool SendBlockCheckResponse(const uint8_t* data, uint16_t count, uint16_t flags, uint16_t block);

// The check of the records the load sends (after the HEX check).
MCULoader::HexCheck CheckImage(const std::string& path);

}  // namespace FPFLoader
