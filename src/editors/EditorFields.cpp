/*
 * Gives text fields a length limit, Ctrl shortcuts and a contextual menu. LimitTyping attaches a
 * validator once, after which Qt consults it on each edit; CommandKey and ContextMenu are called
 * from a field's key and mouse handlers and report whether they consumed the event. Both paste
 * through PasteInto, so the caller's filter applies whichever way the user pastes.
 */
#include "editors/EditorFields.h"

#include <QLineEdit>
#include <QValidator>
#include <algorithm>

#include "platform/ContextMenu.h"
#include "platform/Control.h"
#include "platform/Services.h"
#include "radio/RadioText.h"

namespace EditorFields {

namespace {

// Refuses an edit that makes the text longer than the limit, or than it already was.
class TypingLimit : public QValidator {
public:
    TypingLimit(QLineEdit* edit, int limit) : QValidator(edit), limit_(limit) {
        // By validation time the field already holds the new text: the old one is kept here.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { previous_ = text; });
    }
    // The bound is the larger of the limit and the previous length. With a limit of 10, a text of
    // 14 may become 13 but not 15, and a text of 4 may grow to 10 but not 11.
    State validate(QString& input, int&) const override {
        return input.size() <= std::max<qsizetype>(limit_, previous_.size()) ? Acceptable : Invalid;
    }

private:
    int limit_;
    QString previous_;
};

// Callers check for a selection first, so that an empty one does not replace the clipboard's text.
void CopySelection(platform::TextField& field) { platform::SetClipboardText(field.SelText()); }

// An empty filter means the clipboard's text goes in unchanged.
void PasteInto(platform::TextField& field, const PasteFilter& paste) {
    const std::string text = platform::ClipboardText();
    field.SetSelText(paste ? paste(text) : text);
}

}  // namespace

void LimitTyping(platform::TextField& field, int limit) {
    auto* edit = qobject_cast<QLineEdit*>(field.widget());
    if (!edit) return;
    // The validator alone decides: a fixed maximum could not let an over-long text stay whole
    // while it is being shortened.
    field.SetLimitText(0);
    // setValidator does not take ownership; the validator is deleted with the line edit, its
    // parent.
    edit->setValidator(new TypingLimit(edit, limit));
}

bool CommandKey(platform::TextField& field, const std::string& key, const PasteFilter& paste) {
    if (!platform::ControlKeyDown()) return false;
    const std::string letter = RadioText::lower(key);
    if (letter == "a") {
        field.SelectAll();
    } else if (letter == "c") {
        if (field.SelLength() > 0) CopySelection(field);
    } else if (letter == "x") {
        if (field.SelLength() > 0) {
            CopySelection(field);
            field.SetSelText("");
        }
    } else if (letter == "v") {
        PasteInto(field, paste);
    }
    // No other Ctrl combination inserts anything or edits the field.
    return true;
}

bool ContextMenu(platform::TextField& field, bool contextual, const PasteFilter& paste,
                 bool selectAllNeedsText) {
    if (!contextual) return false;
    field.SetFocus();
    // The choice acts on the selection the menu was opened for, whatever the menu's coming and
    // going did to the focus.
    const int selStart = field.SelStart();
    const int selLength = field.SelLength();
    const bool selection = selLength > 0;
    const bool clipboardText = !platform::ClipboardText().empty();
    const bool selectAll = !selectAllNeedsText || !field.Text().empty();
    // The names follow the order of the menu items below. `Line` is never chosen on purpose: it
    // holds the separator's place, so that SelectAll is 5.
    enum { Cut, Copy, Paste, Delete, Line, SelectAll };
    const int choice = platform::ShowContextMenu({{"Cut", selection},
                                                  {"Copy", selection},
                                                  {"Paste", clipboardText},
                                                  {"Delete", selection},
                                                  {"-", false},
                                                  {"Select All", selectAll}});
    // A negative choice is a dismissed menu, and the selection is then left alone.
    if (choice >= 0) {
        field.SetSelStart(selStart);
        field.SetSelLength(selLength);
    }
    switch (choice) {
        case Cut:
            if (field.SelLength() > 0) {
                CopySelection(field);
                field.SetSelText("");
            }
            break;
        case Copy:
            if (field.SelLength() > 0) CopySelection(field);
            break;
        case Paste:
            PasteInto(field, paste);
            break;
        case Delete:
            field.SetSelText("");
            break;
        case SelectAll:
            field.SelectAll();
            break;
        default:
            break;  // dismissed
    }
    return true;
}

}  // namespace EditorFields
