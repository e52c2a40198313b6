#pragma once
// The clock window, "Set Q7 Date and Time": the radio's time and date beside the computer's (as
// UTC or as local time), and Ok or Apply to set the radio's to the computer's.
//
// The window holds the radio link from its opening to its closing (a request without a handler,
// so nobody else talks to the radio and the radio's bytes stay in the port for the window's own
// exchanges and for its reading thread). Its timer starts a run of the reading thread every
// 500 ms when none is in progress and shows what the runs read. Ok and Apply stop the reading,
// read the radio's time afresh and step the radio's date and time fields; Ok then closes the
// window. The closing stops the reading, waits for it, puts the radio's extended mode back when
// the window switched it on, leaves the radio's menu and only then lets the link go.
#include <QDateTime>
#include <cstdint>
#include <optional>
#include <string>

#include "app/MenuBar1Items.h"
#include "clock/GetQ7Time.h"
#include "clock/RadioClock.h"
#include "platform/Control.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "radio/RadioLink.h"

class SetTime : public platform::Window, public MenuBar1Items {
public:
    // The clock window: the open one, or a new one (whose opening runs at once). Null when the
    // opening found the radio busy with another operation: it then said so and closed.
    static SetTime* Instance();
    static bool HasInstance();

    SetTime();
    ~SetTime() override;

    // Controls, in creation order.
    platform::Rectangle* Rectangle1 = nullptr;
    platform::RadioButton* UTCButton = nullptr;
    platform::RadioButton* LocalButton = nullptr;
    platform::Label* StaticText1 = nullptr;
    platform::Label* StaticText2 = nullptr;
    platform::Label* StaticText3 = nullptr;
    platform::Label* StaticText4 = nullptr;
    platform::Label* PCDate = nullptr;
    platform::Label* Q7Date = nullptr;
    platform::Label* PCTime = nullptr;
    platform::Label* Q7Time = nullptr;
    platform::Canvas* Canvas1 = nullptr;
    platform::Label* Label1 = nullptr;
    platform::Timer Timer1;
    platform::PushButton* OkButton = nullptr;
    platform::PushButton* CancelButton = nullptr;
    platform::PushButton* ApplyButton = nullptr;
    platform::PushButton* HelpButton = nullptr;
    GetQ7Time GetQ7TimeThread;

    // true: the computer's time is shown and set as UTC; false: as its local time.
    bool m_UTC = false;
    // The radio's clock is being set: the window refuses to close until it is done.
    bool Setting() const { return m_Setting; }
    // The command that puts the radio's extended mode back ("Q70;"), sent at the closing when
    // m_RestoreMode is true.
    std::string m_Q7Mode;
    bool m_RestoreMode = false;
    // The computer's time and date as last shown: the targets of the setting.
    int64_t mHr = 0, mMin = 0, mSec = 0;
    int64_t mMo = 0, mDay = 0, mYr = 0;
    bool TimerActive = false;  // the timer's handler runs

    void UTCButton_Action();
    void LocalButton_Action();
    void Timer1_Action();
    void OkButton_Action();
    void CancelButton_Action();
    void ApplyButton_Action();
    void HelpButton_Action();
    void Event_Open();
    void Event_Close();
    bool Event_CancelClose();

    // The computer's time ("21:05:03") and date (its short-date text, the part before the first
    // "/" made two characters) of one reading of its clock; they set mHr to mSec and mMo to mYr.
    std::string timeString(const QDateTime& now);
    std::string dateString(const QDateTime& now);
    // One reading of the computer's clock, as UTC or as local time by m_UTC.
    QDateTime computerNow() const;

    // The radio exchanges of the window (main thread, under the window's hold of the link).
    void setQ7Mode();
    std::string getDateMode();
    // The radio's date text ("" when not read); a date read is also kept as the reading's last
    // good date.
    std::string getQ7Date();
    // Steps the radio's time from `radio` to mHr:mMin:mSec, and its date from `radio` to
    // mMo/mDay/mYr.
    void setQ7Time(const RadioClock::TimeOfDay& radio);
    void setQ7Date(const RadioClock::CalendarDate& radio);

    // What the user is told when the setting could not be done.
    static constexpr const char* kNotStopped =
        "The Q7's date and time were not set: the reading of the Q7's clock did not stop in time.";
    static constexpr const char* kTimeUnread =
        "The Q7's date and time were not set: the Q7 did not tell its time.";
    static constexpr const char* kTimeNotSet = "The Q7's time was not set: the Q7 did not tell its time.";
    static constexpr const char* kDateFormatUnknown =
        "The Q7's date was not set: the Q7 did not tell its date format (US or EU).";
    static constexpr const char* kDateUnread = "The Q7's date was not set: the Q7 did not tell its date.";

private:
    void Layout();
    void CreateControls();
    RadioClock::ClockWaits mainThreadWaits() const;
    // Shows the computer's time and date of this reading of its clock.
    void showComputerTime(const QDateTime& now);
    // Stops the reading thread and waits for it: false when it has not ended in time.
    bool waitForReadingToStop();
    // Sets the radio's date and time (Ok: the date first) or its time and date (Apply).
    void setClock(bool dateFirst);
    // Ok, Apply, UTC and Local are off while a setting runs; the window does not close.
    void beginSetting();
    void endSetting();

    struct Start {
        RadioClock::TimeOfDay time;
        std::optional<RadioClock::CalendarDate> date;
        QDateTime computer;
    };
    // Fresh readings of the radio's time and date, at a moment when neither clock comes to the
    // end of a minute before the stepping is done.
    std::optional<Start> readRadioForSetting(bool withDate);
    // The radio's time now: a reading that follows the one before it within two seconds.
    std::optional<RadioClock::TimeOfDay> readTimeNow();
    // The radio's date now: a reading of the date entry that agrees with the one before it.
    std::optional<RadioClock::CalendarDate> readDateNow();

    RadioLink::Request m_Link;
    bool m_Setting = false;
    QDate m_dateOfText;  // the date dateString last made a text of
    std::string m_dateText;
};
