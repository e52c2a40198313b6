#pragma once
// The reference oscillator window, "Enter TCXO Calibration Data": the oscillator's frequency in Hz
// and its deviation in ppm at nineteen temperatures from -20 to 70 °C (one field each, the
// array FreqDelta, member i for -20 + 5 i °C), and "Allow Q7 to Use Calibration Data". OK and
// Cancel close it without reading, checking or keeping anything; Apply does nothing; Help shows
// its page. Its only opener, the main window's "Enter TCXO Data..." button, stays hidden.
//
// The window also carries its radio routines: a table pass (SaveQ7: keeps the radio's "Q7;"
// reply, enters hidden command mode with "Q7H;" and fills the ppm table, then leaves hidden
// command mode again) and a single EEPROM byte read (BeginGetPromByte). Nothing calls them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/MenuBar1Items.h"
#include "platform/Control.h"
#include "platform/Window.h"
#include "radio/PromIO.h"

// A member of the window's ppm fields: a text field that knows its index.
class FreqDelta : public platform::TextField {
public:
    FreqDelta(platform::Window* window, int index);
};

class TCXO : public platform::Window, public MenuBar1Items {
public:
    static TCXO* Instance();  // the open window, or a new one
    static bool HasInstance();

    TCXO();

    // Controls, in creation order.
    platform::GroupBox* GroupBox1 = nullptr;
    platform::Label* StaticText1 = nullptr;
    platform::TextField* OscFreq = nullptr;
    platform::Label* StaticText2 = nullptr;
    platform::Label* StaticText3 = nullptr;
    platform::Label* StaticText4 = nullptr;
    platform::Label* StaticText5 = nullptr;
    platform::Label* StaticText6 = nullptr;
    // StaticText7 to StaticText25: the temperature of FreqDelta member i is StaticText(i + 7).
    std::vector<platform::Label*> TemperatureLabels;
    platform::CheckBox* UseDataCheck = nullptr;
    std::vector<::FreqDelta*> FreqDelta;
    platform::BevelButton* HelpButton = nullptr;
    platform::BevelButton* ApplyButton = nullptr;
    platform::BevelButton* CancelButton = nullptr;
    platform::BevelButton* OKButton = nullptr;

    // The label of the temperature of FreqDelta member i (StaticText7 for member 0).
    platform::Label* StaticText(int number) const;

    void HelpButton_Action();
    void CancelButton_Action();
    void OKButton_Action();

    // ---- Radio routines ------------------------------------------------------------------------
    int64_t m_ix = 0;           // the next entry a table pass stores (19 when complete)
    int64_t m_dwErrorCode = 0;  // of the last byte read: 0, or 0xE2000003 when no reply was good
    std::string m_strQ7Mode;    // the radio's reply to "Q7;", sent back to leave hidden command mode
    bool m_fWriting = false;
    uint8_t m_pair16_bLo = 0;  // target of a byte read labelled "LoByte"
    uint8_t m_pair16_bHi = 0;  // target of any other byte read
    uint32_t m_pair16_w = 0;
    int16_t m_pair16_s = 0;  // the value a table pass stores in each entry
    std::vector<int64_t> m_rgEditFreqDeltaInitial = std::vector<int64_t>(21, 0);  // entries 0-18 used
    std::vector<int64_t> m_rgEditFreqDelta = std::vector<int64_t>(21, 0);
    std::string m_pstateCurrent;  // a request is active while this differs from m_finalState
    std::string m_finalState;
    int64_t m_dwcRetry = 0;
    bool m_fCancelRequested = false;
    std::string m_strStopList;
    std::string m_strGetCommand;
    uint8_t m_pbByte = 0;
    std::string m_strCurrentResponse;
    bool m_fCancelled = false;  // a table pass stops after the current entry

    static constexpr int64_t kReadFailed = 0xE2000003;

    // Begins a table pass (holds the radio link for it; refused with the busy notice while
    // another operation holds it).
    void SaveQ7();
    // Flushes, writes the command and waits about 60 ms for a reply ending in ";"; "" when none.
    std::string SendCommandGetResponse(const std::string& command);
    void EnterQ7H();
    // Writes a command that has no reply and gives the radio 20 ms.
    void SendCommandNoResponse(const std::string& command);
    void ReadPpmBytePair();
    // Reads one EEPROM byte into m_pair16_bLo ("LoByte", any case) or m_pair16_bHi (holds the
    // radio link for it).
    void BeginGetPromByte(PromIO::EEPromBank bank, uint8_t address, const std::string& label);
    bool IsRequestActive() const;
    void ReadProm(uint8_t& value);
    // Leaves hidden command mode: the kept "Q7;" reply back, or "Q70;" when it was not one.
    void ExitQ7H();

private:
    void Layout();
    void CreateControls();
};
