#pragma once
// The CW message memory editor, "Edit CW Memories": the radio's eight CW memories in two banks
// of four fields, read from the radio when the window opens and written back on Save.
//
// The window is shown modally by the Configuration tab's "Edit CW Memories..." button. It shows
// itself first and then reads, so "Reading CW memories" is on screen and Cancel works during the
// read. Each radio transfer (the opening read, a save, the closing commands) holds the radio
// link from its first command to its last reply. The close box acts as Cancel while a transfer
// runs: the transfer stops and the window closes when it has returned.
//
// A save that is stopped first finishes the memory it is writing, so no memory is left with its
// new beginning running on into old bytes; the user is then told which memories kept their
// earlier text, and the editor stays open, "Not saved", for a Save that finishes the job.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Globals.h"
#include "app/MenuBar1Items.h"
#include "editors/ReadOnceShown.h"
#include "editors/cw-memories/CWMemoryStore.h"
#include "platform/Control.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "radio/PromIO.h"

namespace cwmemoryedit {

// A memory field: an element of the window's control array `CWmemfield`.
class CWmemfield : public platform::TextField {
public:
    CWmemfield(platform::Window* window, int index);
};

}  // namespace cwmemoryedit

class CWMemoryEdit : public platform::Window, public MenuBar1Items {
public:
    // The open editor, or a new one (whose opening then starts the read once it is shown).
    static CWMemoryEdit* Instance() { return platform::SingleInstance<CWMemoryEdit>::Get(); }
    static bool HasInstance() { return platform::SingleInstance<CWMemoryEdit>::Has(); }

    CWMemoryEdit();
    ~CWMemoryEdit() override;

    // ---- Controls, in creation order ---------------------------------------------------------
    platform::GroupBox* GroupBox1 = nullptr;
    platform::Label* StaticText1 = nullptr;
    platform::Label* StaticText2 = nullptr;
    platform::Label* StaticText3 = nullptr;
    platform::Label* StaticText4 = nullptr;
    platform::GroupBox* GroupBox3 = nullptr;
    platform::Label* StaticText9 = nullptr;
    platform::Label* StaticText10 = nullptr;
    platform::PushButton* HelpButton = nullptr;
    platform::PushButton* SaveButton = nullptr;
    platform::PushButton* CancelButton = nullptr;
    platform::GroupBox* GroupBox2 = nullptr;
    platform::Label* StaticText5 = nullptr;
    platform::Label* StaticText6 = nullptr;
    platform::Label* StaticText7 = nullptr;
    platform::Label* StaticText8 = nullptr;
    std::vector<cwmemoryedit::CWmemfield*> CWmemfield;  // memories 0 to 7
    platform::Timer AsyncTimer;                         // closes the window after a stopped read
    platform::ProgressWheel* ProgressWheel1 = nullptr;
    platform::Label* DisplayStatus = nullptr;
    platform::ProgressBar* ProgressBar1 = nullptr;
    platform::Label* Label1 = nullptr;

    // ---- Properties --------------------------------------------------------------------------
    std::vector<std::string> m_CWmemField = std::vector<std::string>(CWMemoryStore::kMemories);
    std::vector<std::string> m_CWmemFieldOriginal = std::vector<std::string>(CWMemoryStore::kMemories);
    std::array<CWMemoryStore::Codes, CWMemoryStore::kMemories> m_rgbMorse{};
    bool m_fReading = false;
    bool m_fWriting = false;
    bool m_fErrorStop = false;
    PromIO::EEPromBank m_Bank = 0;
    Globals::State4 m_stateCurrent = 0;
    int64_t m_nMemory = 0;
    uint32_t m_dwErrorCodeAtRestore = 0;
    bool m_fRepeat = false;
    bool m_fRequestInProgress = false;
    // Memory i was read to its end; one that was not shows no text and is not written.
    std::array<bool, CWMemoryStore::kMemories> m_fMemoryRead{};

    // ---- Handlers ----------------------------------------------------------------------------
    bool CWmemfield_KeyDown(int index, const std::string& key);
    bool CWmemfield_MouseDown(int index, int x, int y, bool contextual);
    void CWmemfield_TextChange(int index);
    void HelpButton_Action();
    void SaveButton_Action();
    void CancelButton_Action();
    void AsyncTimer_Action();
    void DisplayStatus_Open();
    void Event_Open();
    void Event_Close();

    // ---- Methods -----------------------------------------------------------------------------
    bool StartRequest();
    bool SetUIWaitCues(bool ready);
    std::string GetMemory(int memory) const;
    void readMemories();
    // The save's outcome; see saveAction.
    enum class WriteOutcome { Written, Cancelled, TooLong, Failed };
    WriteOutcome writeMemories();
    bool writeByte(int64_t bank, int64_t address, uint8_t value);
    void cancelAction();
    void saveAction();

    // True while the opening read or a save runs.
    bool TransferRunning() const { return m_fReading || m_fWriting; }

private:
    void Layout();
    void CreateControls();
    void SetTabOrder();
    bool CancelCloseRequest();
    // The opening read, once the window is on screen.
    void ReadWhenShown();
    void ReportUnread(CWMemoryStore::Ending ending);
    void ReportWriteFailure(const CWMemoryStore::WriteResult& result);
    void ReportStoppedWrite(const CWMemoryStore::WriteResult& result);

    ReadOnceShown opening_;        // starts the opening read once the window shows
    bool closeRequested_ = false;  // the close box was used during a transfer
    bool radioPrepared_ = false;   // the opening commands went out: the closing ones must follow
    CWMemoryStore::Ending readEnding_ = CWMemoryStore::Ending::Finished;
    CWMemoryStore::WriteResult lastWrite_;
};
