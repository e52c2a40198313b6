#pragma once
// The command macro editor, "Edit Command Tester/Q7 Macros": the command tester's 32 macros
// (a button label and a command text each) as rows on two pages; macros 1 to 16 can also be read
// from the radio ("Read from Q7") and written into it ("Write to Q7").
//
// The editor works on a copy of the main window's macros (Window1::mCommandMacroButtonText and
// mCommandMacroCommandText) and copies it back on "Save" and at the start of "Write to Q7". It
// is not modal. A transfer runs inside its button's handler and holds the radio link (a
// RadioLink::Request) from its first command to its last reply; its exchanges let events run,
// so "Cancel" and the close box stop it at its next check, and the window closes when it has
// returned. A stopped write then says which macros it left part-written in the radio and which
// it did not reach.
#include <cstdint>
#include <string>
#include <vector>

#include "app/MenuBar1Items.h"
#include "platform/Control.h"
#include "platform/Window.h"
#include "radio/PromIO.h"
#include "radio/RadioLink.h"

namespace commandmacrowin1 {

// The elements of the window's three control arrays.
class MacroField : public platform::TextField {
public:
    MacroField(platform::Window* window, int index);
};
class MacroCommand : public platform::TextField {
public:
    MacroCommand(platform::Window* window, int index);
};
class MacroNumbers : public platform::Label {
public:
    MacroNumbers(platform::Window* window, int index);
};

}  // namespace commandmacrowin1

class CommandMacroWin1 : public platform::Window, public MenuBar1Items {
public:
    static CommandMacroWin1* Instance() { return platform::SingleInstance<CommandMacroWin1>::Get(); }
    static bool HasInstance() { return platform::SingleInstance<CommandMacroWin1>::Has(); }

    static constexpr int kMacros = 32;
    static constexpr int64_t kErrNoResponse = 0xE2000003;

    CommandMacroWin1();

    // ---- Properties, in their declared order ----------------------------------------------------
    int64_t m_mode = 0;
    bool m_fWriting = false;
    std::vector<std::string> m_rgEditCaption = std::vector<std::string>(16);
    bool m_fCancelled = false;
    std::vector<std::string> m_rgEditText = std::vector<std::string>(16);
    int64_t m_ixMemory = 0;
    int64_t m_pCurrentState = 0;
    int64_t m_finalstate = 999;
    int64_t m_ixChar = 0;
    int64_t m_dwErrorCode = 0;
    std::string m_strQ7Mode;
    std::vector<std::string> m_rgbCaption = std::vector<std::string>(16);
    int64_t m_dwcRetry = 0;
    bool m_fCancelRequested = false;
    std::string m_strStopList;
    std::string m_strGetCommand;
    std::string m_strCurrentResponse;
    uint8_t m_pbByte = 0;
    std::vector<std::string> m_rgbText = std::vector<std::string>(121);
    std::string m_strSetCommand;
    std::string m_strExpectedResponse;
    PromIO::EEPromBank m_Bank = 0;

    // ---- Controls ------------------------------------------------------------------------------
    platform::TabPanel* TabPanel1 = nullptr;
    platform::PushButton* SaveButton = nullptr;
    platform::PushButton* CancelButton = nullptr;
    platform::PushButton* HelpButton = nullptr;
    // Number labels of rows 1 to 16.
    platform::Label* StaticText3 = nullptr;
    platform::Label* StaticText4 = nullptr;
    platform::Label* StaticText5 = nullptr;
    platform::Label* StaticText6 = nullptr;
    platform::Label* StaticText7 = nullptr;
    platform::Label* StaticText8 = nullptr;
    platform::Label* StaticText9 = nullptr;
    platform::Label* StaticText10 = nullptr;
    platform::Label* StaticText31 = nullptr;
    platform::Label* StaticText41 = nullptr;
    platform::Label* StaticText51 = nullptr;
    platform::Label* StaticText61 = nullptr;
    platform::Label* StaticText71 = nullptr;
    platform::Label* StaticText81 = nullptr;
    platform::Label* StaticText91 = nullptr;
    platform::Label* StaticText101 = nullptr;
    std::vector<commandmacrowin1::MacroField*> MacroField;      // 0 to 31
    std::vector<commandmacrowin1::MacroCommand*> MacroCommand;  // 0 to 31
    std::vector<commandmacrowin1::MacroNumbers*> MacroNumbers;  // 0 to 15, rows 17 to 32
    platform::Label* StaticText1 = nullptr;
    platform::Label* StaticText2 = nullptr;
    platform::ProgressWheel* ProgressWheel1 = nullptr;
    platform::Label* MacroLabelText = nullptr;
    platform::Label* MacroCommandsText = nullptr;
    platform::PushButton* LoadMacrosButton = nullptr;
    platform::PushButton* StoreMacrosButton = nullptr;
    platform::Label* AdditionalMacrosText = nullptr;

    // ---- Handlers ------------------------------------------------------------------------------
    bool MacroField_KeyDown(int index, const std::string& key);
    bool MacroField_MouseDown(int index, int x, int y, bool contextual);
    bool MacroCommand_MouseDown(int index, int x, int y, bool contextual);
    bool MacroCommand_KeyDown(int index, const std::string& key);
    void LoadMacrosButton_Action();
    void StoreMacrosButton_Action();
    void SaveButton_Action();
    void CancelButton_Action();
    void HelpButton_Action();
    void Event_Open();
    void Event_Close();

    // ---- Methods -------------------------------------------------------------------------------
    void LoadQ7Macros();
    void StoreQ7Macros();
    bool VerifyCaptionLengths();
    bool VerifyTextLengths();
    void FillEmptyCaptions();
    void UpcaseCaptions();
    void SaveMacros();
    void StartRequest(bool writing);
    void SetUIWaitCues(bool ready);
    void ShowWaitCursor();
    void RestoreCursor();
    bool BeginWrite(const std::vector<std::string>& captions, const std::vector<std::string>& texts);
    bool IsRequestActive() const;
    void SaveQ7();
    std::string SendCommandGetResponse(const std::string& command);
    void EnterQ7H();
    void SendCommandNoResponse(const std::string& command);
    void ReadCaptionByte();
    void BeginGetPromByte(PromIO::EEPromBank bank, uint8_t address, const std::string& kind);
    void ReadProm(const std::string& kind);
    bool IsValidQ7Macro(int64_t index) const;
    void ExitQ7H();
    void ReadTextByte();
    bool BeginRead(const std::vector<std::string>& captions, const std::vector<std::string>& texts);
    void WriteCaptionByte();
    void BeginSetPromByte(PromIO::EEPromBank bank, uint8_t address, uint8_t value);
    void WriteProm();
    void VerifyWrite();
    void WriteTextByte();

    // True while a transfer runs (from its first command to its last reply).
    bool TransferRunning() const { return transferRunning_; }

private:
    void Layout();
    void CreateControls();
    void SetTabOrder();
    // The rows of macros that a write sends to the radio: 16, or 8 below 3.83.
    int RadioRows() const;
    bool CancelCloseRequest();
    void ReadBlocks();
    void WriteBlocks();
    // The byte commands' halves of a macro's record.
    enum class Slot { Caption, Text };
    // Reads the byte m_ixChar of a slot of `macro` into its element and moves m_ixChar on: the
    // radio went silent, gave no valid reply, or the byte was the slot's last or not.
    enum class SlotByte { Silent, Failed, Last, More };
    SlotByte ReadSlotByte(int macro, Slot slot);
    // Writes that slot of macros m_ixMemory to 8 byte by byte, each up to its 0 byte; a byte the
    // radio does not confirm is named and the slot goes on. False when the transfer ends there:
    // the radio went silent or the user cancelled.
    bool WriteSlotBytes(Slot which);
    // A byte's exchange starts with its attempts unspent and no error.
    void StartByteExchange();
    // After an attempt that failed: true to try once more; false once the attempts are spent or
    // the user cancelled (the byte failed, and a radio that gave nothing has gone silent).
    bool TryAgain();
    // A macro was not transferred whole; a macro that was not read keeps its earlier text.
    void MarkFailed(int macro);
    void RestoreEarlier(int macro);
    void ReportOutcome();
    void ReportWrite();

    RadioLink::Request request_;
    bool transferRunning_ = false;
    bool hiddenEntered_ = false;
    // What the last transfer did not do.
    std::vector<int> failed_;
    // What the last write did to each macro: some of it went to the radio; all of it went and the
    // radio confirmed every byte.
    std::vector<bool> sent_ = std::vector<bool>(16);
    std::vector<bool> whole_ = std::vector<bool>(16);
    bool silent_ = false;
    bool mapLacksBanks_ = false;
    // Rows 1 to 16 as they were before a read, for the macros it could not read.
    std::vector<std::string> earlierCaption_ = std::vector<std::string>(16);
    std::vector<std::string> earlierText_ = std::vector<std::string>(16);
    std::vector<bool> captionRead_ = std::vector<bool>(16);
};
