/*
 * Checks how two look-and-feels draw menus, combo boxes, buttons and dialogs by painting them into
 * blank images and then counting, bounding or sampling pixels. Small helpers build a menu item or
 * a dialog and return the painted image; the tests scan it with PixelScan predicates and compare
 * with plain coordinates and colours. Menu tests run on fresh instances of both classes, dialog
 * tests on PresetLookAndFeel alone. A look-and-feel has to outlive the components it is set on, so
 * the tests declare it before them.
 */
#include "PixelScan.h"

#include "editor/EmbeddedFont.h"
#include "editor/PresetLookAndFeel.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Expected colours are written out here, not read from the look-and-feel, so a change there shows
// up as a failing test.
const juce::Colour pink { 0xffffc0cb };
const juce::Colour menuGrey { 0xff2c2a33 }; // a shade lighter than the window's panels
const juce::Colour dialogBackground { 0xff1c1b21 };
const juce::Colour heading { 0xffc7bdd1 };
const juce::Colour inputField { 0xff523867 };
const juce::Colour buttonMagenta { 0xffb41450 };

// The images start fully transparent, so any alpha at all marks a painted pixel, even a faint
// edge.
bool isDrawn (juce::Colour c) { return c.getAlpha() != 0; }

// Both look-and-feels draw menus the same way; tests of menus run on each.
std::vector<std::unique_ptr<juce::LookAndFeel>> menuLookAndFeels()
{
    // Each call makes new instances, so colours that one test sets cannot reach another.
    std::vector<std::unique_ptr<juce::LookAndFeel>> all;
    all.push_back (std::make_unique<PresetLookAndFeel>());
    all.push_back (std::make_unique<TLookAndFeel>());
    return all;
}

// The arguments of drawPopupMenuItem, preset to a plain active item so that a test names only what
// it changes. textColour is borrowed: it has to point at a colour that lives until the item is
// painted, and null means no colour is asked for.
struct MenuItem
{
    explicit MenuItem (juce::Rectangle<int> itemArea) : area (itemArea) {}

    juce::Rectangle<int> area;
    bool isSeparator = false, isActive = true, isHighlighted = false, isTicked = false, hasSubMenu = false;
    juce::String text, shortcut;
    const juce::Colour* textColour = nullptr;
};

// The canvas may be larger than the item, so anything drawn outside item.area still lands in the
// image and spoils the expected bounds. The null argument is the icon, so none of these items has
// one.
juce::Image paintItem (juce::LookAndFeel& lookAndFeel, const MenuItem& item, int canvasWidth, int canvasHeight)
{
    auto image = PixelScan::blankImage (canvasWidth, canvasHeight);
    juce::Graphics g (image);
    lookAndFeel.drawPopupMenuItem (g, item.area, item.isSeparator, item.isActive, item.isHighlighted, item.isTicked,
                                   item.hasSubMenu, item.text, item.shortcut, nullptr, item.textColour);
    return image;
}

// The save dialog as the preset bar builds it.
std::unique_ptr<CreatePresetWindow> makeSaveDialog (PresetLookAndFeel& lookAndFeel)
{
    auto window = std::make_unique<CreatePresetWindow> ("Save Preset", "Please choose a name for your preset.",
                                                        juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("PresetName", "", "");
    window->addButton ("Save", 1);
    window->addButton ("Cancel", 0);
    auto* name = window->getTextEditor ("PresetName");
    name->setBounds (17, 80, 240, 35);
    name->setColour (juce::TextEditor::textColourId, juce::Colour (0xffc0b3cb));
    window->setOpaque (false);
    window->setSize (350, 210);
    // The window does not own the look-and-feel, so the caller's has to live longer than the
    // returned window.
    window->setLookAndFeel (&lookAndFeel);
    return window;
}

// Title and message are parameters, unlike in makeSaveDialog, so a test can compare what
// differently titled dialogs draw.
std::unique_ptr<CreateDeleteAlertWindow> makeDeleteDialog (PresetLookAndFeel& lookAndFeel, const juce::String& title,
                                                           const juce::String& message)
{
    auto window = std::make_unique<CreateDeleteAlertWindow> (title, message, juce::MessageBoxIconType::NoIcon);
    window->addButton ("Delete", 1);
    window->addButton ("Cancel", 0);
    window->setOpaque (false);
    window->setSize (350, 210);
    window->setLookAndFeel (&lookAndFeel);
    window->setLookAndFeel (nullptr); // detached before the look-and-feel goes
    window->setLookAndFeel (&lookAndFeel);
    return window;
}

// Only the alert box itself, as the window paints it before its children.
juce::Image paintAlertBox (juce::AlertWindow& window, PresetLookAndFeel& lookAndFeel)
{
    auto image = PixelScan::blankImage (window.getWidth(), window.getHeight());
    juce::Graphics g (image);
    // The layout stays empty, so text that shows up in the image has to come from the window and
    // not from this argument.
    juce::TextLayout unused;
    lookAndFeel.drawAlertBox (g, window, window.getLocalBounds(), unused);
    return image;
}

int headingPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    // The tolerance also takes in pixels close to the heading colour, such as blended glyph edges.
    // Tests therefore hold the count against a loose lower bound or another count, not against an
    // exact number.
    return PixelScan::count (image, PixelScan::near (heading, 40), area);
}
} // namespace

//==============================================================================
TEST (PresetLookAndFeel, SeparatorIsOnePinkRowNearTheMiddle)
{
    struct Case { int height, rowFromTop; };
    // The row is half of height - 1, with halves rounded to the even number: height 22 gives 10.5
    // and so row 10, height 12 gives 5.5 and so row 6.
    const Case cases[] {
        { 7, 3 },     // 3.0
        { 8, 4 },     // 3.5 rounds to the even 4
        { 10, 4 },    // 4.5 rounds to the even 4
        { 12, 6 },    // 5.5 rounds to the even 6
        { 1, 0 },
        { 22, 10 },
    };

    for (auto& lookAndFeel : menuLookAndFeels())
        for (const auto& c : cases)
        {
            // The item starts away from the origin, so a separator that ignored the item's
            // position would be caught.
            const juce::Rectangle<int> area (10, 20, 120, c.height);
            MenuItem item { area };
            item.isSeparator = true;
            const auto image = paintItem (*lookAndFeel, item, 140, 60);

            const auto drawn = PixelScan::boundsOf (image, isDrawn);
            // Five pixels stay free at each end: the line starts at 10 + 5 = 15 and is 120 - 2 * 5
            // = 110 wide. The pink count of 110 below then means that the whole row is solid.
            EXPECT_EQ (drawn, juce::Rectangle<int> (15, 20 + c.rowFromTop, 110, 1)) << "height " << c.height;
            EXPECT_EQ (PixelScan::count (image, PixelScan::near (pink, 2)), 110) << "height " << c.height;
        }

    // No room: nothing at all.
    for (auto& lookAndFeel : menuLookAndFeels())
    {
        MenuItem flat { { 10, 20, 120, 0 } };
        flat.isSeparator = true;
        EXPECT_EQ (PixelScan::count (paintItem (*lookAndFeel, flat, 140, 60), isDrawn), 0);

        // A width of 8 is less than the two 5-pixel insets together, so nothing is left for the
        // line.
        MenuItem narrow { { 10, 20, 8, 10 } };
        narrow.isSeparator = true;
        EXPECT_EQ (PixelScan::count (paintItem (*lookAndFeel, narrow, 140, 60), isDrawn), 0);
    }
}

TEST (PresetLookAndFeel, MenuItemsAreWhiteAndHighlightedOnlyWhenActive)
{
    const juce::Colour red (0xffff0000);

    for (auto& lookAndFeel : menuLookAndFeels())
    {
        // Green and blue appear nowhere else in the item, so finding them proves that the
        // highlight is read from these two colour ids.
        lookAndFeel->setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff00a000));
        lookAndFeel->setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xff0000ff));
        const juce::Rectangle<int> area (0, 0, 160, 24);

        struct Case { bool active, highlighted; const juce::Colour* textColour; bool expectHighlight; };
        const Case cases[] {
            { true, false, nullptr, false },
            { true, true, nullptr, true },
            { false, true, nullptr, false },   // inactive items are never highlighted
            { false, false, nullptr, false },  // nor greyed out
            { true, false, &red, false },      // the caller's colour is ignored
            { true, true, &red, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "active " << c.active << " highlighted " << c.highlighted << " red " << (c.textColour != nullptr));
            MenuItem item { area };
            item.isActive = c.active;
            item.isHighlighted = c.highlighted;
            item.text = "Preset";
            item.textColour = c.textColour;
            const auto image = paintItem (*lookAndFeel, item, 160, 24);

            // This holds for all six cases, so neither plain nor highlighted text takes the
            // caller's red.
            EXPECT_EQ (PixelScan::count (image, PixelScan::near (red, 60)), 0);

            if (c.expectHighlight)
            {
                // The highlight fills the item less a one-pixel border; text in the highlight text colour.
                EXPECT_EQ (PixelScan::boundsOf (image, isDrawn), area.reduced (1));
                // This pixel is inside the one-pixel border but left of the text, so it shows the
                // bare background. The other branch samples the same spot to show that nothing is
                // filled there.
                EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0xff00a000u);
                EXPECT_GT (PixelScan::count (image, PixelScan::near (juce::Colour (0xff0000ff), 30)), 10);
            }
            else
            {
                EXPECT_EQ (image.getPixelAt (2, 2).getAlpha(), 0);
                const auto text = PixelScan::boundsOf (image, isDrawn);
                // Without any ink there is no left edge to measure, so the test stops here.
                ASSERT_FALSE (text.isEmpty());
                // Text starts after the 5-pixel inset and the 15-pixel icon column.
                EXPECT_GE (text.getX(), 1 + 5 + 15);
                // Glyph edges are partly transparent, so only nearly solid pixels are judged, and
                // those have to be bright and untinted. Text greyed out for an inactive item would
                // yield too few.
                EXPECT_GT (PixelScan::count (image, [] (juce::Colour p) { return p.getAlpha() > 200 && p.getBrightness() > 0.95f && p.getSaturation() < 0.05f; }), 5);
            }
        }
    }
}

TEST (PresetLookAndFeel, NarrowItemGivesItsWholeWidthToTheIconColumn)
{
    for (auto& lookAndFeel : menuLookAndFeels())
    {
        // Text would start at 1 + 5 + 15 = 21, past this item's right edge at 14. The canvas is 40
        // wide, so text that spilled out of the item would still be seen.
        MenuItem item { { 0, 0, 14, 24 } };
        item.text = "Preset";
        EXPECT_EQ (PixelScan::count (paintItem (*lookAndFeel, item, 40, 24), isDrawn), 0);
    }
}

TEST (PresetLookAndFeel, TickSubMenuArrowAndShortcutHaveTheirPlaces)
{
    for (auto& lookAndFeel : menuLookAndFeels())
    {
        const juce::Rectangle<int> area (0, 0, 200, 24);
        // The item less its border and inset: x is 1 + 5 = 6, the width is the icon column's 15
        // and the height is 24 - 2 = 22.
        const juce::Rectangle<int> iconColumn (6, 1, 15, 22);

        MenuItem ticked { area };
        ticked.isTicked = true;
        EXPECT_TRUE (iconColumn.contains (PixelScan::boundsOf (paintItem (*lookAndFeel, ticked, 200, 24), isDrawn)));

        // The item has no text, so whatever is drawn is the arrow. It has to end at least 4 pixels
        // before the item's right edge at 200 and sit around y 12, half the height.
        MenuItem withSubMenu { area };
        withSubMenu.hasSubMenu = true;
        const auto arrow = PixelScan::boundsOf (paintItem (*lookAndFeel, withSubMenu, 200, 24), isDrawn);
        ASSERT_FALSE (arrow.isEmpty());
        EXPECT_GT (arrow.getX(), 180);
        EXPECT_LE (arrow.getRight(), 196);
        EXPECT_NEAR (arrow.getCentreY(), 12, 2);

        // The shortcut belongs in the right half and has to stop 8 pixels before the edge, 200 - 8
        // = 192.
        MenuItem withShortcut { area };
        withShortcut.shortcut = "Ctrl+S";
        const auto shortcut = PixelScan::boundsOf (paintItem (*lookAndFeel, withShortcut, 200, 24), isDrawn);
        ASSERT_FALSE (shortcut.isEmpty());
        EXPECT_GT (shortcut.getX(), 100);
        EXPECT_LE (shortcut.getRight(), 192);
    }
}

TEST (PresetLookAndFeel, MenuBackgroundIsDarkGreyWhateverTheColourScheme)
{
    for (auto& lookAndFeel : menuLookAndFeels())
    {
        // The image is 20 pixels larger each way than the menu, so a background that filled the
        // whole image would fail.
        auto image = PixelScan::blankImage (120, 80);
        {
            // The Graphics ends with this block, so any drawing it still holds back has reached
            // the image before the pixels are read.
            juce::Graphics g (image);
            lookAndFeel->drawPopupMenuBackground (g, 100, 60);
        }

        EXPECT_EQ (PixelScan::boundsOf (image, isDrawn), juce::Rectangle<int> (100, 60));
        // A tolerance of 0 over all 6000 pixels also rules out a border or a gradient.
        EXPECT_EQ (PixelScan::count (image, PixelScan::near (menuGrey, 0)), 100 * 60); // square corners
    }
}

TEST (PresetLookAndFeel, ComboBoxesShowOnlyWhiteTextInTheEmbeddedFont)
{
    PresetLookAndFeel presetLook;
    TLookAndFeel tempoLook;
    juce::ComboBox box;

    // PresetLookAndFeel scales the font with the box, 20 * 0.75 = 15 and 40 * 0.75 = 30, while
    // TLookAndFeel gives 50 at all three heights, even where the box is lower than that.
    struct Case { juce::LookAndFeel& lookAndFeel; int boxHeight; float fontHeight; };
    const Case cases[] {
        { presetLook, 20, 15.0f },
        { presetLook, 40, 30.0f },
        { tempoLook, 20, 50.0f },
        { tempoLook, 33, 50.0f },
        { tempoLook, 66, 50.0f },
    };

    for (const auto& c : cases)
    {
        box.setSize (150, c.boxHeight);
        const auto font = c.lookAndFeel.getComboBoxFont (box);
        EXPECT_FLOAT_EQ (font.getHeight(), c.fontHeight);
        // This compares pointers: the font has to use the one shared typeface, not an equal copy.
        EXPECT_EQ (font.getTypefacePtr(), EmbeddedFont::getTypeface());
    }

    // No background, no outline: only the white text and arrow are drawn.
    box.setLookAndFeel (&presetLook);
    box.setSize (150, 20);
    box.setTextWhenNothingSelected ("Default");
    const auto image = PixelScan::paint (box);
    EXPECT_GT (PixelScan::count (image, isDrawn), 20);
    // Only pixels that are at least half opaque are judged; in fainter ones the stored colour is
    // too coarse for saturation and brightness to mean much.
    EXPECT_EQ (PixelScan::count (image, [] (juce::Colour c) { return c.getAlpha() >= 128 && (c.getSaturation() > 0.05f || c.getBrightness() < 0.95f); }), 0);
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
    box.setLookAndFeel (nullptr);
}

// A font height of 50 exceeds boxes of 20 and 33, so a value could fit by width and still be cut
// off. Each value therefore gets two checks: its string width against the label's inner area, and
// its painted ink against the top and bottom of the box.
TEST (PresetLookAndFeel, NoteValueBoxShowsEveryNoteValueWhole)
{
    TLookAndFeel tempoLook;
    juce::ComboBox box;
    const juce::StringArray noteValues { "1/32", "1/16", "1/8", "1/4", "1/2", "1", "2", "4", "8" };

    // Ids start at 1 because a ComboBox uses 0 for nothing selected.
    for (int i = 0; i < noteValues.size(); ++i)
        box.addItem (noteValues[i], i + 1);

    box.setLookAndFeel (&tempoLook);

    for (const auto height : { 33, 20, 66 })
    {
        box.setSize (100, height);
        // The text label is the box's first child. It is fetched after setLookAndFeel because a
        // ComboBox makes a new label when its look-and-feel changes, which would leave an earlier
        // pointer dangling.
        auto* label = dynamic_cast<juce::Label*> (box.getChildComponent (0));
        ASSERT_NE (label, nullptr);
        const auto textArea = label->getBorderSize().subtractedFrom (label->getLocalBounds());

        for (int i = 0; i < noteValues.size(); ++i)
        {
            SCOPED_TRACE (noteValues[i] + " in a box " + juce::String (height) + " high");
            box.setSelectedId (i + 1, juce::dontSendNotification);

            // All of the text fits the width (not "1..."), and no ink reaches the box's
            // top or bottom edge, where it would be cut off.
            EXPECT_LE (label->getFont().getStringWidthFloat (noteValues[i]), (float) textArea.getWidth());
            EXPECT_EQ (label->getFont().getTypefacePtr(), EmbeddedFont::getTypeface());

            // The label is painted alone, so the ink is in label coordinates, and adding
            // label->getY() turns it into box coordinates. Both comparisons are strict, so at
            // least one row stays free above and below.
            const auto ink = PixelScan::boundsOf (PixelScan::paint (*label), [] (juce::Colour c) { return c.getAlpha() >= 64; });
            EXPECT_FALSE (ink.isEmpty());
            EXPECT_GT (ink.getY() + label->getY(), 0);
            EXPECT_LT (ink.getBottom() + label->getY(), height);
        }
    }

    box.setLookAndFeel (nullptr);
}

// Other tests here compare typeface pointers, which works only while getTypeface returns the same
// object on each call.
TEST (PresetLookAndFeel, EmbeddedTypefaceIsMadeOnceAndKept)
{
    const auto first = EmbeddedFont::getTypeface();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (EmbeddedFont::getTypeface(), first);
    EXPECT_EQ (EmbeddedFont::withHeight (12.0f).getTypefacePtr(), first);
}

//==============================================================================
TEST (PresetLookAndFeel, DialogButtonsAreBlackOrMagentaWithAWhiteOutline)
{
    PresetLookAndFeel lookAndFeel;
    juce::TextButton button ("Save");
    button.setSize (80, 27);

    // All four states are painted, but the expected fill depends on underMouse alone: pressing the
    // button does not change it.
    for (const bool underMouse : { false, true })
    {
        for (const bool down : { false, true })
        {
            auto image = PixelScan::blankImage (80, 27);
            {
                juce::Graphics g (image);
                // Green is handed in as the button's colour only to show that it is ignored; the
                // last check of the loop looks for it.
                lookAndFeel.drawButtonBackground (g, button, juce::Colours::green, underMouse, down);
            }

            EXPECT_EQ (image.getPixelAt (40, 13).getARGB(), (underMouse ? buttonMagenta : juce::Colours::black).getARGB());
            EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);          // rounded corner
            EXPECT_GT (image.getPixelAt (1, 13).getBrightness(), 0.9f);  // outline
            EXPECT_GT (image.getPixelAt (40, 1).getBrightness(), 0.9f);
            EXPECT_EQ (PixelScan::count (image, PixelScan::near (juce::Colours::green, 60)), 0);
        }
    }

    // Tiny buttons draw without trouble, reaching at most the outline's stroke past their edges.
    for (const int width : { 10, 1, 0 })
    {
        button.setSize (width, 27);
        auto image = PixelScan::blankImage (20, 40);
        {
            juce::Graphics g (image);
            lookAndFeel.drawButtonBackground (g, button, {}, false, false);
        }
        const auto drawn = PixelScan::boundsOf (image, isDrawn);
        // Widths 1 and 0 count as 2 here, and one pixel is then added on each side. For width 0
        // the drawing may reach a right edge of 3, for width 10 one of 11.
        EXPECT_TRUE (juce::Rectangle<int> (0, 0, juce::jmax (width, 2), 27).expanded (1).contains (drawn)) << width;
    }
}

TEST (PresetLookAndFeel, CreatedAlertWindowsKeepTheirButtonsApartInTheBottomRow)
{
    PresetLookAndFeel lookAndFeel;

    for (const int buttons : { 1, 2, 3 })
    {
        // The caller owns the bare pointer that createAlertWindow returns, so it goes straight
        // into a unique_ptr. Three labels are passed each time; the count argument decides how
        // many become buttons.
        std::unique_ptr<juce::AlertWindow> window (lookAndFeel.createAlertWindow ("Title", "Message", "One", "Two", "Three",
                                                                                  juce::MessageBoxIconType::NoIcon, buttons, nullptr));
        ASSERT_NE (window, nullptr);
        EXPECT_FALSE (window->isOpaque());

        const auto w = window->getWidth();
        const auto h = window->getHeight();
        juce::Array<juce::Rectangle<int>> placed;

        for (auto* child : window->getChildren())
            if (dynamic_cast<juce::TextButton*> (child) != nullptr)
                placed.add (child->getBounds());

        // This has to stop the test on a mismatch, because placed[0] is read next.
        ASSERT_EQ (placed.size(), buttons);

        if (buttons == 1)
        {
            // A single button takes the middle third. The row starts 51 pixels above the bottom
            // and is 27 high, which leaves 24 free below it.
            EXPECT_EQ (placed[0], juce::Rectangle<int> (w / 3, h - 51, w / 3, 27));
        }

        for (int i = 0; i < placed.size(); ++i)
        {
            EXPECT_EQ (placed[i].getY(), h - 51);
            EXPECT_EQ (placed[i].getHeight(), 27);
            EXPECT_GT (placed[i].getWidth(), 40);
            EXPECT_TRUE (window->getLocalBounds().contains (placed[i]));

            // Each pair is compared once: three buttons give 1-0, 2-0 and 2-1.
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE (placed[i].intersects (placed[j])) << buttons << " buttons";
        }
    }
}

TEST (PresetLookAndFeel, SaveDialogShowsItsHeadingsAndTheInputField)
{
    PresetLookAndFeel lookAndFeel;
    auto window = makeSaveDialog (lookAndFeel);
    auto* name = window->getTextEditor ("PresetName");
    const auto image = paintAlertBox (*window, lookAndFeel);

    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), dialogBackground.getARGB());
    EXPECT_EQ (image.getPixelAt (window->getWidth() - 2, window->getHeight() - 2).getARGB(), dialogBackground.getARGB());

    // The bands do not overlap: the title covers y 10 to 50 and the subtitle 52 to 72, so the sum
    // below counts no pixel twice. Its match with the count for the whole image shows that no
    // heading colour lies outside them.
    const juce::Rectangle<int> title (32, 10, 300, 40), subtitle (80, 52, 200, 20);
    EXPECT_GT (headingPixels (image, title), 20);
    EXPECT_GT (headingPixels (image, subtitle), 10);
    EXPECT_EQ (headingPixels (image, image.getBounds()), headingPixels (image, title) + headingPixels (image, subtitle));

    // The visible field lies under the text editor, from y 91 down.
    const auto field = PixelScan::boundsOf (image, PixelScan::near (inputField, 2));
    // Position across and size follow the text editor, but the top is fixed: 91 is 11 below the y
    // of 80 that makeSaveDialog asks for.
    EXPECT_EQ (field, juce::Rectangle<int> (name->getX(), 91, name->getWidth(), name->getHeight()));

    // The editor itself stays transparent over it.
    auto editorImage = PixelScan::blankImage (name->getWidth(), name->getHeight());
    {
        juce::Graphics g (editorImage);
        name->paint (g);
    }
    // The editor is empty, so alpha at its centre would mean a background that hides the field
    // painted by the window.
    EXPECT_EQ (editorImage.getPixelAt (name->getWidth() / 2, name->getHeight() / 2).getAlpha(), 0);
}

TEST (PresetLookAndFeel, DeleteDialogShowsItsOwnTitleAndMessage)
{
    PresetLookAndFeel lookAndFeel;
    auto save = makeSaveDialog (lookAndFeel);
    auto confirm = makeDeleteDialog (lookAndFeel, "Delete preset", "Remove Deep for good?");
    const auto saveImage = paintAlertBox (*save, lookAndFeel);
    const auto confirmImage = paintAlertBox (*confirm, lookAndFeel);

    EXPECT_EQ (confirmImage.getPixelAt (2, 2).getARGB(), dialogBackground.getARGB());
    EXPECT_EQ (PixelScan::count (confirmImage, PixelScan::near (inputField, 10)), 0);

    const juce::Rectangle<int> title (32, 10, 300, 40), message (32, 52, 300, 40);
    EXPECT_GT (headingPixels (confirmImage, title), 20);
    EXPECT_GT (headingPixels (confirmImage, message), 10);
    EXPECT_EQ (headingPixels (confirmImage, confirmImage.getBounds()),
               headingPixels (confirmImage, title) + headingPixels (confirmImage, message));

    // The title is its own, drawn like the save dialog's heading: a window titled like
    // that heading draws the very same pixels there.
    auto lookalike = makeDeleteDialog (lookAndFeel, "SAVE PRESET", "Remove Deep for good?");
    const auto lookalikeImage = paintAlertBox (*lookalike, lookAndFeel);
    // Only the title band is compared, because the messages below it differ.
    const auto samePixels = [&] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = title.getY(); y < title.getBottom(); ++y)
            for (int x = title.getX(); x < title.getRight(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE (samePixels (lookalikeImage, saveImage));
    // This shows that the comparison can fail, so the match above is not just two blank bands.
    EXPECT_FALSE (samePixels (confirmImage, saveImage));

    // Whole windows paint, buttons included, without the save dialog's editor.
    const auto whole = PixelScan::paint (*confirm);
    // The heading colour has a brightness of only 209 / 255 = 0.82, so pixels above 0.9 have to
    // come from something whiter, such as the button outlines.
    EXPECT_GT (PixelScan::count (whole, [] (juce::Colour c) { return c.getBrightness() > 0.9f; }), 50);
    confirm->setLookAndFeel (nullptr);
    lookalike->setLookAndFeel (nullptr);
}

TEST (PresetLookAndFeel, PlainAlertWindowsShowTheirTitleAndMessageToo)
{
    PresetLookAndFeel lookAndFeel;
    std::unique_ptr<juce::AlertWindow> window (lookAndFeel.createAlertWindow ("Heads up", "Something to read", "OK", {}, {},
                                                                              juce::MessageBoxIconType::NoIcon, 1, nullptr));
    // This is the size of the other dialogs, so the same title and message bands apply.
    window->setSize (350, 210);
    const auto image = paintAlertBox (*window, lookAndFeel);
    EXPECT_GT (headingPixels (image, { 32, 10, 300, 40 }), 20);
    EXPECT_GT (headingPixels (image, { 32, 52, 300, 40 }), 10);
}

TEST (PresetLookAndFeel, PaintingTheSaveDialogSendsTypingToTheNameField)
{
    PresetLookAndFeel lookAndFeel;
    auto window = makeSaveDialog (lookAndFeel);
    auto* name = window->getTextEditor ("PresetName");
    // Only a component that is showing can take the keyboard focus.
    window->setVisible (true);

    // Whatever had the focus before, the next paint hands it back to the name field.
    for (int paint = 0; paint < 2; ++paint)
    {
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
            {
                // A component that does not want the focus would not receive it from the grab
                // below.
                button->setWantsKeyboardFocus (true);
                button->grabKeyboardFocus();
            }

        // The field must have lost the focus by now, or the check after the paint would pass
        // without the paint doing anything.
        ASSERT_FALSE (name->hasKeyboardFocus (false));
        paintAlertBox (*window, lookAndFeel);
        EXPECT_TRUE (name->hasKeyboardFocus (false));
    }

    window->setVisible (false);
}
