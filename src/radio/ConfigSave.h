#pragma once
// Configuration save: the radio's configuration memory (1018 bytes of EEPROM banks 0 to 3)
// into a configuration file, read byte by byte in hidden command mode below MCU firmware 3.83
// and in blocks of up to 64 bytes with "ER" from 3.83 on.
#include <functional>
#include <string>

namespace SaveRestoreQ7Config {

// Asks for the file to write, given the suggested name; empty text means cancelled. The
// answer already carries the ".Q7Config" extension and the user has agreed to replace an
// existing file of that name.
using SavePathChooser = std::function<std::string(const std::string& defaultName)>;

// The whole save with the "Save As" dialog; true when the file was written completely.
bool Save();
// The same with another way of choosing the file (tests).
bool Save(const SavePathChooser& choosePath);

// Writes the file at `path` from the radio (the part of the save after the file was chosen).
// The file appears only when everything was written; an earlier file of that name is kept
// otherwise.
bool SaveToPath(const std::string& path);

// "SN01234.20161120T153045.Q7Config", or without the "SN" part when the serial number
// cannot be read.
std::string CreateTimeStampedFilename();

// Reads the memory and writes the data lines and the CRC line.
bool SaveEEPROMData();

// The name with ".Q7Config" appended unless it already ends so (in any case of letters).
std::string WithConfigExtension(const std::string& path);

// Shared by save and restore.
bool IsMainFirmware();
// "003.045": bank and address as the messages show them.
std::string EepromAddressText(int bank, int address);
// Moves the open progress window's bar on by `steps` and lets pending events run.
void AdvanceProgress(int steps);

}  // namespace SaveRestoreQ7Config
