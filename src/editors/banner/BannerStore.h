#pragma once
// The radio's power-on banner: up to 22 characters in EEPROM bank 131 from address 224, one
// byte per character, ended by a 0 byte (none after 22 characters); an empty banner is the byte
// 255 at address 224. A read stops at 0 or 255 and never looks past address 245; a write
// puts the terminator first and touches nothing behind it.
//
// Below MCU revision 3.83 the banner goes byte by byte in hidden command mode ("LDPR",
// "LDPW"); from 3.83 as one "ER" block read and "EW" block writes. Every write is confirmed: a
// byte write is read back, a block write's reply is checked. A banner that could not be read
// whole is reported as unread, never as a shorter text.
#include <cstdint>
#include <functional>
#include <string>

#include "radio/PromIO.h"

namespace BannerStore {

constexpr PromIO::EEPromBank kBank = PromIO::BankBannerSerial;
constexpr uint8_t kFirstAddress = 224;
constexpr int kMaxLength = 22;

enum class Ending {
    Done,     // read, or written and confirmed
    TooLong,  // more than 22 characters: nothing sent
    NotMain,  // the radio is not in its main firmware: nothing sent
    Silent,   // the radio left a command unanswered
    Bad,      // a reply was refused, garbled or wrong
    Stopped,  // the stop request was honoured
    // (write) a byte or block went out that the radio did not confirm: its banner may now be the
    // old one, the new one or a mix of both. A write that ends otherwise changed nothing.
    Unconfirmed,
};

// The last block command sent and the radio's reply to it.
struct Exchange {
    std::string command;
    std::string response;
};

// The banner as the radio holds it; `text` is empty unless the result is Done. `stop` is asked
// before each byte read of the byte path.
Ending Read(std::string& text, Exchange& exchange, const std::function<bool()>& stop = {});

// Writes the banner; Done once every byte is confirmed.
Ending Write(const std::string& text, Exchange& exchange);

// One byte write below MCU revision 3.83: "LDPW" + bank, address and value as three digits
// each, sent and drained; no reply is read. True once it has gone out.
bool WriteByte(int64_t bank, int64_t address, int64_t value);

}  // namespace BannerStore
