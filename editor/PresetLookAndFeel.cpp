#include "editor/PresetLookAndFeel.h"

#include "editor/EmbeddedFont.h"

namespace
{
namespace Palette
{
// The window's own colours: a panel a shade lighter than its dark background, the light
// grey of its captions, its magenta.
const juce::Colour menuBackground { 0xff2c2a33 };
// Colours are written as alpha, red, green, blue; the leading ff makes each of these fully opaque.
const juce::Colour menuSeparator { 0xffffc0cb };
const juce::Colour menuText { 0xffffffff };
const juce::Colour menuHighlight { 0xff9c1d55 };
const juce::Colour buttonBackground { 0xff000000 };
const juce::Colour buttonBackgroundUnderMouse { 0xffb41450 };
const juce::Colour buttonOutline { 0xffffffff };
const juce::Colour dialogBackground { 0xff1c1b21 };
const juce::Colour dialogOutline { 0xff3d3a45 };
const juce::Colour dialogHeading { 0xffc7bdd1 };
const juce::Colour dialogProblem { 0xffff7aa2 };
const juce::Colour dialogInputField { 0xff523867 };
} // namespace Palette

constexpr float menuFontHeight = 15.0f;
// Taken from the left of every item that is not a separator, with or without an icon or tick, so
// plain and ticked items start their text at the same place.
constexpr int menuIconColumnWidth = 15;
// Added only after an icon, so the text of an item with an icon starts this much further right
// than that of its neighbours.
constexpr int menuIconGap = 7;

// Called from both constructors. The two highlight colours must be set here because drawMenuItem
// looks them up by id, while the menu background and normal text are drawn straight from the
// palette. Changing only the ids for those two would not change the drawn menu.
void setComboAndMenuColours (juce::LookAndFeel& lookAndFeel)
{
    // Zero alpha hides the outline and, below, the background, so whatever lies behind the combo
    // box shows through.
    lookAndFeel.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    lookAndFeel.setColour (juce::ComboBox::textColourId, juce::Colour (0xffffffff));
    lookAndFeel.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xffffffff));
    lookAndFeel.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x00000000));
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, Palette::menuBackground);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::menuHighlight);
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, Palette::menuText);
    lookAndFeel.setColour (juce::PopupMenu::textColourId, Palette::menuText);
}

// Every menu item looks alike: white text in the embedded font whatever colour the
// caller asks for, and the framework's highlight only on items that can be picked.
void drawMenuItem (juce::LookAndFeel& lookAndFeel, juce::Graphics& g, const juce::Rectangle<int>& area,
                   bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                   const juce::String& text, const juce::String& shortcutKeyText, const juce::Drawable* icon,
                   float cornerSize)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Skips to the middle so that the line is one pixel high and centred: in a 9 pixel high
        // item this removes 4 rows, the line takes the fifth and 4 remain below.
        r.removeFromTop (juce::roundToInt (((float) r.getHeight() * 0.5f) - 0.5f));

        g.setColour (Palette::menuSeparator);
        g.fillRoundedRectangle (r.removeFromTop (1).toFloat(), cornerSize);
        return;
    }

    auto r = area.reduced (1);

    // The colour chosen in either branch stays current for the tick, the submenu arrow, the text
    // and the shortcut, so nothing further down may change it without restoring it. An inactive
    // item under the mouse takes the plain branch.
    if (isHighlighted && isActive)
    {
        g.setColour (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRoundedRectangle (r.toFloat(), cornerSize);
        g.setColour (lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (Palette::menuText);
    }

    // The side margin shrinks with narrow menus: an item 60 wide gets 3 pixels, and from 100
    // upwards it stays at 5.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    const auto font = EmbeddedFont::withHeight (menuFontHeight);
    g.setFont (font);

    const auto iconArea = r.removeFromLeft (menuIconColumnWidth).toFloat();

    if (icon != nullptr)
    {
        // The icon is centred in its column and may be scaled down but not up, so a small icon
        // keeps its own size.
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (menuIconGap);
    }
    else if (isTicked)
    {
        const auto tick = lookAndFeel.getTickShape (1.0f);
        // A fifth is cut from each side of the column, leaving 9 of its 15 pixels, and the tick is
        // scaled into that with its proportions kept. An item that has an icon shows no tick.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5, 0), true));
    }

    if (hasSubMenu)
    {
        const auto arrowHeight = 0.6f * lookAndFeel.getPopupMenuFont().getAscent();
        // Taking the arrow's strip off the right edge first keeps the text and shortcut from
        // running under it. An ascent of 15 gives an arrow 9 high in a strip 9 wide, with its
        // point 5.4 to the right of x.
        const auto x = (float) r.removeFromRight ((int) arrowHeight).getX();
        const auto centreY = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, centreY - arrowHeight * 0.5f);
        arrow.lineTo (x + arrowHeight * 0.6f, centreY);
        arrow.lineTo (x, centreY + arrowHeight * 0.5f);

        g.strokePath (arrow, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // The shortcut shares the rectangle of the item text but is set against its right edge, at
        // 8.25 high for the 15 high menu font.
        auto shortcutFont = font.withHeight (font.getHeight() * 0.55f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

// Windows other than the two preset dialogs keep their message only in their
// accessible description, which reads "title. message".
juce::String messageOf (const juce::AlertWindow& window)
{
    // This window hands over its message directly, so the text does not depend on the wording of
    // the description.
    if (auto* confirmation = dynamic_cast<const CreateDeleteAlertWindow*> (&window))
        return confirmation->getMessage();

    const auto description = window.getDescription();
    const auto prefix = window.getName() + ". ";
    // Only the leading title is cut off. With the name "Error" and the description "Error. Disk
    // full", the prefix is 7 characters long and "Disk full" is left. A description without that
    // prefix yields an empty string, and the box then shows only its heading.
    return description.startsWith (prefix) ? description.substring (prefix.length()) : juce::String();
}

// One button keeps the middle third of the bottom row. Several share the row side by
// side instead of being stacked on the same spot, where only the top one could be
// pressed.
void placeDialogButtons (juce::AlertWindow& window)
{
    juce::Array<juce::TextButton*> buttons;

    // Only direct children that are text buttons are collected, in child order, which becomes
    // their order from left to right.
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.add (button);

    const auto count = buttons.size();

    if (count == 0)
        return;

    constexpr int gap = 20;
    const auto width = window.getWidth();
    const auto y = window.getHeight() - 51;
    // Several buttons share what is left after a gap between them and at both ends, but none grows
    // beyond a third of the window. In a window 400 wide, two buttons get 133 each and three get
    // 106. The lower limit of zero covers a window narrower than its gaps.
    const auto buttonWidth = count == 1 ? width / 3 : juce::jmax (0, juce::jmin (width / 3, (width - gap * (count + 1)) / count));
    // Centres the whole group: two buttons of 133 with one gap take 286 of 400, so the first
    // starts at 57 and the second at 210.
    auto x = count == 1 ? width / 3 : (width - (count * buttonWidth + (count - 1) * gap)) / 2;

    for (auto* button : buttons)
    {
        button->setBounds (x, y, buttonWidth, 27);
        x += buttonWidth + gap;
    }
}
} // namespace

//==============================================================================
MenuLookAndFeel::MenuLookAndFeel()
{
    setComboAndMenuColours (*this);
}

MenuLookAndFeel::~MenuLookAndFeel() = default;

void MenuLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (Palette::menuBackground);
    g.fillRoundedRectangle (juce::Rectangle<int> (width, height).toFloat(), menuCornerSize);
}

void MenuLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                         bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                         const juce::String& text, const juce::String& shortcutKeyText,
                                         const juce::Drawable* icon, const juce::Colour*)
{
    drawMenuItem (*this, g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                  shortcutKeyText, icon, menuCornerSize);
}

//==============================================================================
void PresetLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool)
{
    const auto width = button.getWidth();
    const auto height = button.getHeight();

    g.setColour (shouldDrawButtonAsHighlighted ? Palette::buttonBackgroundUnderMouse : Palette::buttonBackground);
    g.fillRoundedRectangle (juce::Rectangle<int> (width, height).toFloat(), 8.0f);

    g.setColour (Palette::buttonOutline);
    // The 2 pixel stroke is centred on its path, so the path sits 1 pixel inside the edge to keep
    // the stroke from being clipped. The limits stop the size going negative on a button less than
    // 2 pixels across.
    g.drawRoundedRectangle (juce::Rectangle<int> (1, 1, juce::jmax (0, width - 2), juce::jmax (0, height - 2)).toFloat(), 8.0f, 2.0f);
}

juce::AlertWindow* PresetLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                         const juce::String& button1, const juce::String& button2,
                                                         const juce::String& button3, juce::MessageBoxIconType iconType,
                                                         int numButtons, juce::Component* associated)
{
    // Names the V2 version explicitly and so passes over the one in LookAndFeel_V4. It creates the
    // window and adds the buttons, which must exist, in a window of its final size, before
    // placeDialogButtons can set them out.
    auto* window = juce::LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3,
                                                            iconType, numButtons, associated);
    window->setOpaque (false);
    placeDialogButtons (*window);
    return window;
}

// The text area and the prepared layout are ignored; positions are fixed distances from the
// window's top and sides, and the message comes from messageOf instead.
void PresetLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>&,
                                      juce::TextLayout&)
{
    // A panel of the window: its dark fill and edge, its caption colour, text set at a
    // normal spacing in the embedded face.
    g.setColour (Palette::dialogBackground);
    g.fillRect (window.getLocalBounds());
    g.setColour (Palette::dialogOutline);
    g.drawRect (window.getLocalBounds());

    // Typing must always reach the name field, whatever was clicked last.
    auto* nameEditor = window.getTextEditor (presetNameEditor);

    // The check keeps a repaint from grabbing the focus again while the field already has it.
    if (nameEditor != nullptr && ! nameEditor->hasKeyboardFocus (false))
        nameEditor->grabKeyboardFocus();

    auto headingFont = EmbeddedFont::withHeight (20.0f);
    headingFont.setExtraKerningFactor (0.06f);
    g.setFont (headingFont);
    g.setColour (Palette::dialogHeading);
    // The save dialog has a fixed heading whatever title it was created with; other windows show
    // their name in capitals.
    g.drawFittedText (nameEditor != nullptr ? juce::String ("SAVE PRESET") : window.getName().toUpperCase(),
                      { 32, 10, window.getWidth() - 64, 40 }, juce::Justification::centred, 1);

    g.setFont (EmbeddedFont::withHeight (15.0f));

    if (nameEditor == nullptr)
    {
        // Up to five lines are allowed, and the scale of 1.0 forbids squeezing the letters
        // sideways, so a longer message is cut short instead.
        g.drawFittedText (messageOf (window), { 32, 54, window.getWidth() - 64, 90 }, juce::Justification::centredTop, 5, 1.0f);
        return;
    }

    // A window can hold the name editor without being a CreatePresetWindow; it then has no problem
    // text and shows the prompt.
    const auto* saveDialog = dynamic_cast<const CreatePresetWindow*> (&window);
    const auto problem = saveDialog != nullptr ? saveDialog->getProblem() : juce::String();

    if (problem.isEmpty())
    {
        g.drawFittedText ("Enter a name for the preset", { 32, 52, window.getWidth() - 64, 20 }, juce::Justification::centred, 1, 1.0f);
    }
    else
    {
        g.setColour (Palette::dialogProblem);
        // A problem may take two lines, so its area is taller and wider than the prompt's. It ends
        // at 82, clear of the field that starts at 91.
        g.drawFittedText (problem, { 16, 48, window.getWidth() - 32, 34 }, juce::Justification::centred, 2, 1.0f);
    }

    g.setColour (Palette::dialogInputField);
    // The left edge and size follow the editor but the top is fixed at 91, so the editor has to be
    // placed at that height for the typed text to sit on this fill.
    g.fillRoundedRectangle (juce::Rectangle<int> (nameEditor->getX(), 91, nameEditor->getWidth(), nameEditor->getHeight()).toFloat(),
                            8.0f);
}

void PresetLookAndFeel::fillTextEditorBackground (juce::Graphics&, int, int, juce::TextEditor&)
{
}

juce::Font PresetLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The text follows the box's height: a box 20 high gets a 15 high font.
    return EmbeddedFont::withHeight ((float) box.getHeight() * 0.75f);
}

//==============================================================================
juce::Font TLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    // This is the starting size that positionComboBoxText measures with and shrinks from.
    return EmbeddedFont::withHeight (50.0f);
}

void TLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Must run first: it places the label, whose bounds are measured below, and any font it sets
    // is replaced at the end.
    LookAndFeel_V4::positionComboBoxText (box, label);

    // At the full size the digits are taller than the box and "1/32" is wider than it:
    // the box cut the tops off and showed "1...". The face shrinks just enough for every
    // item to fit: its width as laid out, and the height of its ink.
    const auto font = getComboBoxFont (box);
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds()).toFloat().reduced (0.5f, 1.0f);
    auto scale = 1.0f;

    // Every item is measured, not just the selected one, so the text size stays the same when the
    // selection changes. Items added later count only once this runs again.
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        const auto text = box.getItemText (i);
        const auto width = font.getStringWidthFloat (text);

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        juce::Path ink;
        glyphs.createPath (ink);
        const auto inkHeight = ink.getBounds().getHeight();

        // An empty text has no width, and a blank one no ink, so both divisions are guarded
        // against zero.
        if (width > 0.0f)
            scale = juce::jmin (scale, area.getWidth() / width);

        if (inkHeight > 0.0f)
            scale = juce::jmin (scale, area.getHeight() / inkHeight);
    }

    // The tightest item decides. With an area 40 wide and 18 high, a text 100 wide asks for 0.4
    // and ink 36 high for 0.5, so the 50 high font becomes 20. As the scale starts at 1, small
    // texts are never enlarged.
    label.setFont (font.withHeight (font.getHeight() * juce::jmax (0.0f, scale)));
}

//==============================================================================
CreatePresetWindow::CreatePresetWindow (const juce::String& title, const juce::String& message,
                                        juce::MessageBoxIconType iconType, juce::Component* associated)
    : juce::AlertWindow (title, message, iconType, associated)
{
}

CreatePresetWindow::~CreatePresetWindow()
{
    setLookAndFeel (nullptr);
}

void CreatePresetWindow::setProblem (const juce::String& problemText)
{
    problem = problemText;
    // The text is read only while the box is painted, so without this the old one would stay on
    // screen. An empty text brings the prompt back.
    repaint();
}

// The message goes both to the base class and into a constant member, so the one shown by
// messageOf stays as it was at construction.
CreateDeleteAlertWindow::CreateDeleteAlertWindow (const juce::String& title, const juce::String& messageText,
                                                  juce::MessageBoxIconType iconType, juce::Component* associated)
    : juce::AlertWindow (title, messageText, iconType, associated),
      message (messageText)
{
}
