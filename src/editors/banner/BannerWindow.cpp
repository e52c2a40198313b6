#include "editors/banner/BannerWindow.h"

#include <QLineEdit>
#include <QValidator>

#include "editors/EditorLink.h"
#include "editors/banner/BannerStore.h"
#include "radio/RadioLink.h"
#include "radio/Report.h"
#include "ui/mainwindow/Window1.h"

namespace {

bool BannerCharacter(QChar c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The characters of a text that the field would not take, in order.
QString OtherCharacters(const QString& text) {
    QString other;
    for (QChar c : text)
        if (!BannerCharacter(c.toUpper())) other += c;
    return other;
}

// True when `part` is `whole` with some characters left out.
bool LeavesOut(const QString& part, const QString& whole) {
    qsizetype i = 0;
    for (QChar c : whole)
        if (i < part.size() && part[i] == c) ++i;
    return i == part.size();
}

// The field takes letters, turned to capitals, and digits. A banner read from the radio may hold
// other characters; an edit may remove them but never bring one in, also not in place of
// another: the other characters of the new text are those of the old one with some left out,
// as deleting and typing letters and digits leave them.
class BannerValidator : public QValidator {
public:
    explicit BannerValidator(QLineEdit* edit) : QValidator(edit) {
        // The text before an edit: by validation time the field already holds the new one.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { previous_ = text; });
    }

    State validate(QString& input, int&) const override {
        for (QChar& c : input)
            if (c >= 'a' && c <= 'z') c = c.toUpper();
        if (taking_) return Acceptable;
        return LeavesOut(OtherCharacters(input), OtherCharacters(previous_)) ? Acceptable : Invalid;
    }

    // The radio's banner goes in as it is.
    void Take(platform::TextField& field, const std::string& text) {
        taking_ = true;
        field.SetText(text);
        taking_ = false;
    }

private:
    QString previous_;
    bool taking_ = false;
};

std::string UnreadMessage(BannerStore::Ending ending) {
    std::string text = "The power-on banner could not be read from the Q7.";
    switch (ending) {
        case BannerStore::Ending::NotMain:
            return text + "\n\nThe Q7 is not running its main firmware.";
        case BannerStore::Ending::Silent:
            text += "\n\nThe Q7 did not answer.";
            break;
        default:
            text += "\n\nThe Q7's reply was not valid.";
            break;
    }
    return text + "\n\nClose this window and open it again to try once more.";
}

}  // namespace

BannerWindow::BannerWindow() {
    Layout();
    CreateControls();
    Open = [this] { Event_Open(); };
    CancelClose = [this] { return CancelCloseRequest(); };
    CloseEvent = [this] { Event_Close(); };
    CenterOnParent(Window1::HasInstance() ? Window1::Instance() : nullptr);
}

BannerWindow::~BannerWindow() { opening_.Stop(); }

void BannerWindow::Layout() {
    TakeMenuBar1(*this);
    SetFrame(platform::FrameKind::Sheet);
    SetTitle("Q7 Power On Banner");
    SetCloseBox(true);
    SetMinimizeBox(false);
    SetZoomBox(false);
    SetResizable(false);
    SetBounds(Left(), Top(), 333, 144);
}

void BannerWindow::CreateControls() {
    StaticText1 = Add(std::make_unique<platform::Label>(this, "StaticText1", "Enter Power On Banner Text"));
    StaticText1->SetBounds(46, 22, 241, 24);
    StaticText1->SetTextAlign(platform::Label::Align::Center);

    EditField1 = Add(std::make_unique<platform::TextField>(this, "EditField1"));
    EditField1->SetBounds(65, 61, 203, 22);
    EditField1->SetLimitText(BannerStore::kMaxLength);
    EditField1->SetVisible(false);
    if (auto* edit = qobject_cast<QLineEdit*>(EditField1->widget()))
        edit->setValidator(new BannerValidator(edit));
    EditField1->TextChange = [this] { EditField1_TextChange(); };

    GroupBox1 = Add(std::make_unique<platform::GroupBox>(this, "GroupBox1", ""));
    GroupBox1->SetBounds(13, 14, 307, 85);
    // It frames the label and the field; it must not lie over them and take their clicks.
    GroupBox1->widget()->lower();

    StaticText2 = Add(std::make_unique<platform::Label>(this, "StaticText2", "Maximum of 22 characters"));
    StaticText2->SetBounds(86, 40, 160, 20);
    StaticText2->SetTextSize(10);
    StaticText2->SetTextAlign(platform::Label::Align::Center);

    ProgressWheel1 = Add(std::make_unique<platform::ProgressWheel>(this, "ProgressWheel1"));
    ProgressWheel1->SetBounds(158, 67, 16, 16);

    PushButton1 = Add(std::make_unique<platform::PushButton>(this, "PushButton1", "Save"));
    PushButton1->SetBounds(148, 111, 80, 20);
    PushButton1->Action = [this] { PushButton1_Action(); };

    PushButton2 = Add(std::make_unique<platform::PushButton>(this, "PushButton2", "Cancel"));
    PushButton2->SetBounds(240, 111, 80, 20);
    PushButton2->Action = [this] { PushButton2_Action(); };

    QWidget::setTabOrder(EditField1->widget(), PushButton1->widget());
    QWidget::setTabOrder(PushButton1->widget(), PushButton2->widget());
}

// ---- Opening and closing -----------------------------------------------------------------------

void BannerWindow::Event_Open() {
    // The read starts from the window's own loop once it is on screen.
    opening_.Start(*this, [this] { ReadWhenShown(); });
}

void BannerWindow::ReadWhenShown() {
    std::string text;
    ReadPowerOnBanner(text);
    if (closeRequested_) {
        Close();
        return;
    }
    if (auto* validator = EditField1->widget()->findChild<BannerValidator*>())
        validator->Take(*EditField1, text);
    else
        EditField1->SetText(text);
    EditField1->SetVisible(true);
    EditField1->SetFocus();
    EditField1->SelectAll();
    ProgressWheel1->SetVisible(false);
    if (!bannerRead_) {
        // An empty field here is not the radio's banner, so it is never written back.
        EditField1->SetEnabled(false);
        PushButton1->SetEnabled(false);
    }
}

bool BannerWindow::CancelCloseRequest() {
    if (!transferRunning_) return false;
    stopRequested_ = true;
    closeRequested_ = true;
    return true;
}

void BannerWindow::Event_Close() {
    opening_.Stop();
    if (Window1::HasInstance() && Window1::Instance()->EditBannerButton)
        Window1::Instance()->EditBannerButton->SetEnabled(true);
}

// ---- Controls ------------------------------------------------------------------------------------

void BannerWindow::EditField1_TextChange() {}

void BannerWindow::PushButton1_Action() {
    if (transferRunning_ || !bannerRead_) return;
    const bool written = WritePowerOnBanner(EditField1->Text());
    if (!written && !busy_) {
        std::string text = "Unable to write to Q7";
        if (lastWrite_ == BannerStore::Ending::Unconfirmed)
            text +=
                "\n\nThe Q7 did not confirm the new banner, so its banner may now be the old one, the new "
                "one "
                "or a mix of both.\n\nPress Save to try again.";
        Report::Message(text);
    }
    if (closeRequested_ || written) Close();
}

void BannerWindow::PushButton2_Action() {
    if (transferRunning_) {
        // Ends the transfer where it can stop; the window closes once it has returned.
        stopRequested_ = true;
        closeRequested_ = true;
        return;
    }
    Close();
}

// ---- The banner store ----------------------------------------------------------------------------

void BannerWindow::ReadPowerOnBanner(std::string& text) {
    text.clear();
    bannerRead_ = false;
    RadioLink::Request request;
    if (EditorLink::RadioInMainFirmware() && !request.Begin(RadioLink::WhenBusy::Tell)) {
        // Nothing was sent; without the banner the window has nothing to offer.
        closeRequested_ = true;
        return;
    }
    transferRunning_ = true;
    BannerStore::Exchange exchange;
    const BannerStore::Ending ending = BannerStore::Read(text, exchange, [this] { return stopRequested_; });
    transferRunning_ = false;
    request.End();
    strCommand = exchange.command;
    strResponse = exchange.response;
    bannerRead_ = ending == BannerStore::Ending::Done;
    if (!bannerRead_) text.clear();
    if (!bannerRead_ && !closeRequested_) Report::Message(UnreadMessage(ending));
}

bool BannerWindow::WritePowerOnBanner(const std::string& text) {
    busy_ = false;
    lastWrite_ = BannerStore::Ending::Done;
    RadioLink::Request request;
    if (EditorLink::RadioInMainFirmware() && !request.Begin(RadioLink::WhenBusy::Tell)) {
        busy_ = true;  // told; nothing sent
        return false;
    }
    transferRunning_ = true;
    BannerStore::Exchange exchange;
    const BannerStore::Ending ending = BannerStore::Write(text, exchange);
    lastWrite_ = ending;
    transferRunning_ = false;
    strCommand = exchange.command;
    strResponse = exchange.response;
    return ending == BannerStore::Ending::Done;
}

bool BannerWindow::writebanner(int64_t bank, int64_t address, int64_t value) {
    return BannerStore::WriteByte(bank, address, value);
}
