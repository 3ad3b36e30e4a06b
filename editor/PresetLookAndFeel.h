#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Looks of the preset bar (its combo box, menu and dialogs) and of the tempo-sync note
// value box. Menus and combo box texts use the embedded font; everything not drawn
// here is the framework's.

// What both boxes' looks share: the combo box's colours and the pop-up menu, a rounded
// panel of the window's colours with items in the embedded font.
class MenuLookAndFeel : public juce::LookAndFeel_V4
{
public:
    MenuLookAndFeel();
    ~MenuLookAndFeel() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;

    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    // Corner size of the menu's background, separator and highlight fills.
    float menuCornerSize = 0.0f;
};

class PresetLookAndFeel : public MenuLookAndFeel
{
public:

    // Dialog buttons: black, or magenta under the mouse, with a white rounded outline.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    // A window holding the "PresetName" editor is drawn as the save dialog; any other
    // window (the delete confirmation) as the same black box with its own title and
    // message.
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    // Text editors stay transparent so that the field drawn by drawAlertBox shows.
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    juce::Font getComboBoxFont (juce::ComboBox&) override;

    static constexpr const char* presetNameEditor = "PresetName";
};

class TLookAndFeel : public MenuLookAndFeel
{
public:
    // The note value box keeps large text whatever its size.
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    // Shows the box's text in that face, shrunk only as far as every item's ink needs to
    // fit inside the box.
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
};

// The save dialog. It is given a look-and-feel after construction, so it lets go of it
// before the base class tears down its children.
class CreatePresetWindow : public juce::AlertWindow
{
public:
    CreatePresetWindow (const juce::String& title, const juce::String& message,
                        juce::MessageBoxIconType iconType, juce::Component* associatedComponent = nullptr);
    ~CreatePresetWindow() override;

    // Why the name typed last could not be used; shown above the name field in place of
    // the prompt. Empty for none.
    void setProblem (const juce::String& text);
    const juce::String& getProblem() const noexcept { return problem; }

private:
    juce::String problem;
};

// The delete confirmation. It keeps its message so that the look-and-feel, which draws
// the texts itself, can show it.
class CreateDeleteAlertWindow : public juce::AlertWindow
{
public:
    CreateDeleteAlertWindow (const juce::String& title, const juce::String& message,
                             juce::MessageBoxIconType iconType, juce::Component* associatedComponent = nullptr);

    const juce::String& getMessage() const noexcept { return message; }

private:
    const juce::String message;
};
