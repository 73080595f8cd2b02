#pragma once

#include "processor/presets/OrvanePresetInfo.h"
#include "ui/controls/knobs/NumberBoxSlider.h"
#include "ui/controls/knobs/OctaveKnob.h"
#include "ui/controls/knobs/OrvaneFader.h"
#include "ui/controls/knobs/OrvaneKnob.h"
#include "ui/controls/look/OrvaneLookAndFeel.h"
#include "ui/controls/panels/LayerMixerPanel.h"
#include "ui/controls/panels/MasterFxPanel.h"
#include "ui/controls/panels/ModMatrixPanel.h"
#include "ui/controls/panels/StepGrid.h"
#include "ui/controls/plain/DisplayTimer.h"
#include "ui/controls/plain/HamburgerButton.h"
#include "ui/controls/plain/LayerTabButton.h"
#include "ui/controls/plain/OrvaneKeyboard.h"
#include "ui/controls/plain/ProphetWheel.h"
#include "ui/controls/selectors/RadioSelector.h"
#include "ui/controls/selectors/StepPickerBox.h"
#include "ui/controls/selectors/WaveSelector.h"
#include "ui/editor/UpdateCheckPanel.h"
#include "ui/presets/InitConfirmPanel.h"
#include "ui/presets/PresetBrowserComponent.h"
#include "ui/presets/SavePresetPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OrvaneProcessor;

// The synthesizer's front panel. Every control is a member, built with its caption, bound to the
// parameter of the edited layer (the five global controls to the global parameters) and laid out
// on a design canvas of 1064 x 798 units that is scaled to the window (ui/editor/EditorLayout.h).
// The overlay and the window-covering panels are the editor's own children in window pixels.
//
// The member functions are spread over files by role: construction and teardown
// (OrvaneEditor.cpp), layout (OrvaneEditorLayout.cpp), painting (OrvaneEditorPaint.cpp),
// bindings (OrvaneEditorBindings.cpp), choice captions (OrvaneEditorCaptions.cpp), the
// performance handlers (OrvaneEditorSections.cpp) and layer switching (OrvaneEditorLayers.cpp).
// Everything runs on the message thread.
// The preset actions behind the top bar's preset buttons, the preset browser and the save and
// Init-confirm panels are in OrvaneEditorPresets.cpp.
// The rendered overlay's drawing and the repaints of what it shows are in OrvaneEditorOverlay.cpp.
// The matrix, mixer and master effects overlays with their buttons are in OrvaneEditorPanels.cpp.
class OrvaneEditor : public juce::AudioProcessorEditor, private DisplayTimer, private juce::FocusChangeListener
{
public:
    explicit OrvaneEditor (OrvaneProcessor& processorToEdit);
    ~OrvaneEditor() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    // The first time the editor stands in a window on the desktop, the window is fitted to its
    // display (ui/editor/WindowFit.h); once at once, and once more after its owner has placed it.
    void parentHierarchyChanged() override;

    // An effect tab that can be dragged sideways into a new place in the effect order. A press
    // that travels 8 pixels or more horizontally becomes a drag: onDrag gets the distance from
    // the press point at every later event, onDragEnd is called once on release, and no click
    // follows. Any other press ends in the ordinary click. Vertical travel never drags.
    class DraggableFxTab : public juce::TextButton
    {
    public:
        DraggableFxTab();
        ~DraggableFxTab() override;

        void mouseDown (const juce::MouseEvent& e) override;
        void mouseDrag (const juce::MouseEvent& e) override;
        void mouseUp (const juce::MouseEvent& e) override;

        std::function<void (int)> onDrag;
        std::function<void()> onDragEnd;
        bool dragging = false; // true while the current press has become a drag

        // Whether a press that has not become a drag is over the tab, which decides whether its
        // release clicks. By default the framework's rule for buttons: the real pointer for a
        // mouse, the tab's bounds for touch and pen. Tests give their own.
        std::function<bool (const juce::MouseEvent&)> pressIsOver;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DraggableFxTab)
    };

    // One oscillator group. Destroyed in reverse order: the wave selector goes last.
    struct VCOSection
    {
        std::unique_ptr<WaveSelector> wave;
        OrvaneKnob pw{"PW"};
        OrvaneKnob tune{"TUNE"};
        OrvaneKnob level{"LEVEL"};
        OrvaneKnob shape{"SHAPE"};
        OctaveKnob oct;
        juce::ToggleButton on{"ON"};
        juce::Label title;
    };

    // One envelope: four faders and the group's title.
    struct EnvSection
    {
        OrvaneFader attack{"A"};
        OrvaneFader decay{"D"};
        OrvaneFader sustain{"S"};
        OrvaneFader release{"R"};
        juce::Label title;
    };

    // One LFO: three knobs, its wave and note pickers and its tempo-sync toggle.
    struct LFOSection
    {
        OrvaneKnob rate{"RATE"};
        OrvaneKnob depth{"DEPTH"};
        OrvaneKnob delay{"DELAY"};
        std::unique_ptr<StepPickerBox> wave;
        juce::ToggleButton sync{"SYNC"};
        std::unique_ptr<StepPickerBox> note;
        juce::Label title;
    };

    // A bound slider and its parameter ID in the layer-1 form; postBind runs after each new
    // attachment of the slider (the attachment installs the parameter's own text functions).
    struct SliderBinding
    {
        juce::Slider* slider = nullptr;
        juce::String paramId;
        std::function<void (juce::Slider&)> postBind;
    };

    // The transparent component over the design canvas that draws the changing parts of the
    // panel art. It takes no mouse event, neither on itself nor on its children.
    class RenderedOverlay : public juce::Component
    {
    public:
        explicit RenderedOverlay (OrvaneEditor& ownerEditor);
        ~RenderedOverlay() override;

        // Draws, in design units and only where the clip reaches: the section headers, the
        // character ring, the output meter, the three wave displays, the held keys and the fader
        // caps, all read from the editor and the processor now (OrvaneEditorOverlay.cpp).
        void paint (juce::Graphics& g) override;

        OrvaneEditor& owner;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RenderedOverlay)
    };

    // The ID of a layer-1 parameter for the edited layer; the five global IDs the panel binds
    // come back unchanged.
    juce::String layerParamId (const juce::String& id) const;
    // "" for layer 1, otherwise "l2_" to "l4_".
    juce::String layerPrefix() const;

    // The percent text of the panel's small value boxes: value x 100, halves away from zero, no
    // unit; typed text is read as a number (0 when unreadable) and divided by 100.
    static juce::String panelValueBoxText (double value);
    static double panelValueBoxValue (const juce::String& text);

    // The value texts of the VOICES, BEND and KEY boxes.
    juce::String unisonVoicesText (double value) const;
    static juce::String bendRangeText (double value);
    static juce::String transposeText (double value);

    // The choice menus behind the captions, as they would be shown: the filter types with the
    // current one ticked, and the choices of a band-frequency parameter (empty when the edited
    // layer has no such choice parameter).
    juce::PopupMenu makeFilterTypeMenu() const;
    juce::PopupMenu makeEqBandMenu (const juce::String& paramId) const;

    // Filter type names in parameter order.
    static const juce::StringArray& filterTypeNames();

    // The panel picture is scaled to the window once per size and display scale and drawn
    // unscaled by every paint (the same picture, far cheaper than scaling 3.4 megapixels at every
    // paint). Off, every paint scales the full picture; for comparisons in tests and benchmarks.
    void setPanelPictureCached (bool shouldCache);

    // Where the preset actions report a failed file operation ("load", "import", "delete" or
    // "save"), the file concerned and why it failed, in one line for the user: the system's words
    // for a file error ("Permission denied", "Read-only file system"...) or what is wrong with the
    // file or the name. By default an asynchronous warning box titled by presetErrorTitle with
    // presetErrorMessage as its text; tests put a recorder here.
    static std::function<void (const juce::String& operation, const juce::File& file,
                               const juce::String& reason)>
        presetErrorHook;
    static juce::String presetErrorTitle (const juce::String& operation);
    // The file's full path ("built-in Init" for no path), then a blank line and the reason.
    static juce::String presetErrorMessage (const juce::File& file, const juce::String& reason);

    // The refresh tick (OrvaneEditorTick.cpp). Every 66 ms on the message thread it mirrors into
    // the panel what no attachment carries and checks the sound against the preset baseline;
    // each step restyles, lays out or repaints only when the state it last applied changed. In a
    // window it comes with the window's refreshes, which also replay the host's notes meanwhile.
    // Public so that it can be driven without a message loop.
    void timerTick() override;
    // The window area that a change of the output meter repaints: the meter's design rectangle
    // scaled to the window, a pixel of margin around it.
    juce::Rectangle<int> outputMeterArea() const;

private:
    // The per-layer part of the preset baseline: the cycle length and 32 steps {on, vel, len,
    // tie, ch}.
    struct StepBaseline
    {
        int cycleLength = 0;
        std::array<std::array<int, 5>, 32> steps{};
    };

    // The preset baseline: the name shown in the top bar and the sound it was taken from (every
    // parameter's normalised value, the step patterns, the four layer orders and the master order).
    struct PresetBaseline
    {
        juce::String name{"Init"};
        std::vector<float> values;
        std::array<StepBaseline, 4> steps{};
        std::array<std::array<int, 7>, 5> fxOrders{};
        bool valid = false; // false until the first capture
    };

    void childBoundsChanged (juce::Component* child) override;

    // Bindings (OrvaneEditorBindings.cpp).
    void createAttachment (OrvaneKnob& knob, const juce::String& id);
    void createAttachment (OrvaneFader& fader, const juce::String& id);
    void createAttachment (juce::ToggleButton& button, const juce::String& id);
    void bindSlider (juce::Slider& slider, const juce::String& id,
                     std::function<void (juce::Slider&)> postBind);
    void makePanelValueBox (juce::Slider& slider, juce::Label& label, const char* caption,
                            const juce::String& id);
    void attachSlider (juce::Slider& slider, const juce::String& id);
    void addToEditor (juce::Component& c);

    // Choice captions (OrvaneEditorCaptions.cpp).
    void setupFilterTypeMenu();
    void setupEqBandFreqMenu (OrvaneKnob& knob, const juce::String& paramId, const juce::String& bandCaption);
    int currentFilterTypeIndex() const;
    void refreshFilterCaption();
    // What the filter menu does with its answer: an index written as one undo step, then the
    // caption refreshed; nothing once the CUTOFF knob is gone or for a dismissed menu.
    std::function<void (int)> filterMenuHandler();
    static std::function<void (int)> guardedMenuHandler (OrvaneKnob& knob,
                                                         std::function<void (int)> onChoice);
    void showCaptionMenu (const juce::PopupMenu& menu, OrvaneKnob& knob, std::function<void (int)> handler);

    // Layer switching (OrvaneEditorLayers.cpp). setActiveLayer limits the layer to 0..3, does
    // nothing for the edited layer, re-aims every binding, selector, picker and the step screen at
    // the new layer, switches it on in one undo step when asked and it is off, and records it in
    // the state tree as "uiActiveLayer" (no undo step). The tab colours show the edited layer and
    // which layers are switched on.
    void setActiveLayer (int layer, bool enableIfOff);
    void updateLayerTabStyles();
    void wireLayerTabs();
    void restoreActiveLayer();
    StepPickerBox* layerPicker (size_t index); // the pickers a switch re-aims, in its order

    // Overlay panels (OrvaneEditorPanels.cpp). Each panel is built hidden and always on top, a
    // child of the editor over its whole area; its button shows or hides it.
    void createMatrixPanel();    // constructor step 19: MTX and the matrix
    void createLayerMixer();     // step 21: LAYERS and the mixer
    void createMasterPanel();    // step 24: the master effects and MASTER
    void findMasterFxSwitches(); // step 25: masterFxOnValues
    // Flips the panel's visibility, then brings it to the front without focus (also when it has
    // just been hidden); nothing without a panel.
    static void togglePanel (juce::Component* panel);
    // While an overlay that answers keys is open (browser, save, Init, update), the keyboard focus
    // belongs in it: when the window takes the focus for itself (its focus event handled after
    // the click that opened the overlay), it is handed on to the front-most such overlay, so that
    // Escape and Return still reach it.
    void globalFocusChanged (juce::Component* focused) override;
    juce::Component* openKeyOverlayFocusTarget();
    // A double click in a mixer effect list: the mixer hides; a layer's unit opens its page on the
    // front panel, a master unit (layer -1) the master panel on its tab (0..6).
    void openFxFromMixer (int layer, int fx);
    // The matrix rows re-pointed at the edited layer: pickers, a new amount attachment and its
    // percent text.
    void reaimMatrixRows();

    // The layer tab menu (OrvaneEditorLayers.cpp): "Copy Layer X" and "Paste to Layer X", the
    // latter enabled only with a clip. Shown asynchronously at the tab; its answer reaches
    // layerTabMenuChosen, which does nothing once the editor is gone.
    juce::PopupMenu makeLayerTabMenu (int layer);
    void showLayerTabMenu (int layer);
    static void layerTabMenuChosen (juce::Component::SafePointer<OrvaneEditor> editor, int layer, int result);
    // A paste into a layer, and the step grid and CYCLE following it when it is the edited one.
    void pasteIntoLayer (int layer);

    // Layout (OrvaneEditorLayout.cpp).
    void placeTopKnob (OrvaneKnob& knob, const juce::Rectangle<int>& bounds, float labelShift);
    void placeEffectPage();
    void applyDarkRestyle();

    // Effect tabs and pages (OrvaneEditorFxPages.cpp).
    int editedLayerIndex() const;                              // the edited layer limited to 0..3
    std::vector<juce::Component*> fxPageComponents (int unit); // empty outside 0..6
    void layoutFxTabs();
    bool shimmerControlsActive() const;
    void selectFxTab (int unit);
    void showSelectedFxDetailComponents();
    void hideFxDetailComponents();
    void dragFxTab (int unit, int dx);
    void endFxTabDrag();
    // The refresh tick's duties: the tabs follow an order changed elsewhere (not during a drag);
    // the shimmer row follows the reverb mode.
    void refreshFxTabOrder();
    void refreshShimmerRow();
    void addFxPagePicker (std::unique_ptr<StepPickerBox>& box, const char* paramId, juce::StringArray items);

    // Arpeggiator row and step screen (OrvaneEditorArpScreen.cpp). The step handlers write the
    // edited layer's step pattern directly and report a non-parameter change; no undo step.
    StepSequencer& activeStepSequencer();
    // The image look of DETUNE, SPREAD and TIME, set at construction and again whenever the
    // arpeggiator screen's visibility is applied.
    void applyVoiceKnobStyle();
    void applyArpScreenVisibility();
    void onArpEditChanged();
    void syncStepGridArpState();
    void applyCycleLength();
    void randomizeSteps();
    void clearSteps();
    void onStepGridChanged();
    void reportStepStateChanged();
    std::unique_ptr<StepPickerBox> makeArpPicker (const char* paramId, int minimum, int maximum,
                                                  const juce::String& prefix, juce::StringArray items);

    // Preset actions (OrvaneEditorPresets.cpp). Each one that fails reports through
    // presetErrorHook and changes nothing else, unless its comment says otherwise.

    // Constructor step 6: the first preset list, the current preset chosen by the processor's
    // preset name, the browser's callbacks and its first lists.
    void setUpPresetBrowser();
    // Constructor step 22: the Init-confirm panel, hidden, with its callback.
    void createPresetPanels();
    // The save panel exists only while it is open: SAVE creates it with its callbacks, and once
    // hidden it goes (its text boxes would keep the desktop's pointer poll running).
    void createSavePanel();
    void dropSavePanelOnceHidden();

    // presets = the processor's list of preset files; touches nothing else.
    void refreshPresetList();
    // A new preset baseline from the processor's current state, named `name` ("Untitled" when
    // empty), and the name label refreshed (OrvaneEditorTick.cpp); the fields of a failed save go.
    void capturePresetBaseline (const juce::String& name);
    // The first row whose file has this full path, ignoring case (an empty File finds the
    // built-in Init row); -1 when none.
    int indexOfPresetFile (const juce::File& file) const;
    // Whether a preset is current at all: a file, or the built-in Init row (an empty file with a
    // row). After the current file was deleted there is none, and ◀ and ▶ start from the ends.
    bool hasCurrentRow() const;
    // The current row looked up again from currentPresetFile after the list was rebuilt; a row
    // of -1 stays -1.
    void relocateCurrentPreset();
    void showLoadedInBrowser (const juce::File& file);
    void syncBrowserPresets();

    // Loads a row (its own copy): the Init patch for an Init row without a file, else the file
    // after its root-tag check. Then the list, the current preset and the baseline; the browser is
    // hidden or shown the loaded row.
    void loadPresetInfo (const OrvanePresetInfo& info, bool closeBrowser);
    void loadPresetAtIndex (int index);
    // From the current file's row, the next loadable row in the direction (-1 or +1), wrapping; a
    // file not in the list, or no current preset, starts before the first row (+1) or after the
    // last (-1).
    void stepPreset (int direction);
    void openPresetBrowser();
    void cancelBrowser();
    // The file chooser; its answer arrives at importChooserClosed.
    void importPresetFromFile();
    // Nothing once the editor is gone; otherwise importChosenFile.
    static void importChooserClosed (juce::Component::SafePointer<OrvaneEditor> editor,
                                     const juce::FileChooser& chooser);
    void importChosenFile (const juce::FileChooser& chooser);
    // The import of a chosen file (nothing for an empty one): a file below the presets folder
    // loads where it is, any other is copied into the User bank under a free name and loaded.
    void importFile (const juce::File& source);
    void deletePreset (const OrvanePresetInfo& info);
    void writeFavorites (const OrvanePresetInfo& info, bool favourite);
    void showSavePanel();
    bool presetFileExists (const juce::String& name, const juce::String& bank);
    // The root element a save of the current sound into `file` writes.
    std::unique_ptr<juce::XmlElement> presetFileFormFor (const juce::File& file, const juce::String& name,
                                                         const juce::String& bank, const juce::String& tags,
                                                         const juce::String& description);
    // Whether the preset list would read `file` with this content as an Init or factory preset.
    static bool readsAsReadOnly (const juce::File& file, const juce::XmlElement& form);
    // The save panel's reason for refusing a save of (name, bank): a name that makes no file name,
    // or a file that would be read as an Init or factory preset; empty when the save may go ahead.
    juce::String saveRefusal (const juce::String& name, const juce::String& bank);
    // Writes the preset; a failure is reported with its reason and keeps the fields for the next
    // opening of the save panel (failedSave).
    void savePresetFile (const juce::String& name, const juce::String& bank, const juce::String& tags,
                         const juce::String& description);
    void showInitConfirm();
    void confirmInit();

    // The top bar's edit group (OrvaneEditorTopBar.cpp). UNDO and REDO replay the newest step of
    // their stack through the processor's history and repaint the editor; with an empty stack they
    // only repaint. PANIC sets the processor's panic request and nothing else.
    void undo();
    void redo();
    void panic();

    // The rendered overlay (OrvaneEditorOverlay.cpp). The drawing functions take a context
    // already scaled to design units. The areas are in design units; repaintDesignArea repaints
    // one of them in window pixels, a pixel wider on each side. Each change repaints only its
    // part of the art: CHARACTER the three wave displays, a wave selector its display, a fader
    // its cap's travel, and refreshHeldKeys the keyboard when the held notes differ from the
    // ones it last asked to be drawn (from the tick and the keyboard's interaction callback).
    void drawRenderedSectionHeaders (juce::Graphics& g);
    void drawRenderedKeyboardPressOverlay (juce::Graphics& g);
    void drawRenderedFaderCaps (juce::Graphics& g);
    juce::Rectangle<float> waveDisplayArea (size_t vco) const;
    juce::Rectangle<float> faderCapArea (const OrvaneFader& fader) const;
    juce::Rectangle<int> designAreaInWindow (juce::Rectangle<float> area) const;
    void repaintDesignArea (juce::Rectangle<float> area);
    void refreshHeldKeys();
    static int faderCapDecodeCount() noexcept; // decodes of the cap image in this process
    std::bitset<128> heldKeysShown;

    // The refresh tick's steps and the modified marker (OrvaneEditorTick.cpp).
    int countSoundingVoices() const; // every layer's lock taken once, its voices counted inside
    void refreshAudioNotice();       // the no-audio notice while no device plays the processor
    void refreshTempoSource();       // the tempo caption and the dimming of the tempo box
    void refreshLayerTabLights();
    void refreshMasterLight();
    // The MASTER button's colours for `masterFxLit`. The dark restyle would turn its unlit gold
    // caption white, so the layout puts them back after it.
    void showMasterLight();
    void refreshArpScreenState(); // the step screen, the grid's light and CYCLE
    void refreshHostTempo();
    void refreshWheels();
    // The output level and clip hold; true when the meter shows something else now.
    bool refreshOutputLevel();
    void repaintOutputMeter();
    // True at the first difference from the baseline: parameter values, step patterns, effect
    // orders. False while no baseline was taken.
    bool differsFromBaseline() const;
    // The name label: the baseline's name, " *" while modified; its tooltip the preset file's path
    // when that file exists, else the name.
    void refreshPresetNameDisplay();

    // Painting (OrvaneEditorPaint.cpp).
    void paintEditCover (juce::Graphics& g);
    void paintPanelPicture (juce::Graphics& g, float designScale);
    void rebuildPanelCache (const juce::Image& picture, float designScale, float physicalScale);

    // The look-and-feel comes first, so that it is destroyed last, after every control that draws
    // through it; the constructor installs it before any child is added and the destructor removes
    // it before any member dies.
    OrvaneLookAndFeel lookAndFeel;
    OrvaneProcessor& processorRef;

    // Top bar, tap tempo, preset list.
    juce::Label voicesLabel;
    // Shown while the standalone application has no audio device playing; points to the
    // window's Options button. Its text never changes: the tick only shows or hides it.
    juce::Label noAudioNotice;
    juce::Label bpmLabel;
    NumberBoxSlider bpmBox;
    juce::TextButton tapButton{"TAP"};
    juce::TextButton panicButton{"PANIC"};
    double lastTapTimeMs = 0.0;
    std::vector<double> tapIntervalsMs;
    juce::TextButton undoButton{"UNDO"};
    juce::TextButton redoButton{"REDO"};
    juce::TextButton saveButton{"SAVE"};
    juce::TextButton loadButton{"LOAD"};
    juce::TextButton prevPresetButton{juce::String::fromUTF8 ("\xe2\x97\x80")}; // ◀
    juce::TextButton nextPresetButton{juce::String::fromUTF8 ("\xe2\x96\xb6")}; // ▶
    juce::TextButton initButton{"INIT"};
    juce::Label presetNameLabel;
    juce::Array<OrvanePresetInfo> presets;
    PresetBrowserComponent presetBrowser;

    // Overlay panels and their buttons, the edited layer, the layer tabs.
    std::unique_ptr<ModMatrixPanel> modMatrixPanel;
    juce::TextButton mtxButton{"MTX"};
    int activeLayer = 0;
    std::array<LayerTabButton, 4> layerTabs{
        {LayerTabButton ("A"), LayerTabButton ("B"), LayerTabButton ("C"), LayerTabButton ("D")}};
    HamburgerButton layersButton{"LAYERS"};
    std::unique_ptr<LayerMixerPanel> layerMixerPanel;
    std::unique_ptr<SavePresetPanel> savePanel;
    // The fields of the last save while it failed: the save panel opens with them instead of the
    // current preset's, so that another bank or name can be tried. A new preset baseline (a load,
    // an Init, a save that succeeded) drops them; a cancelled browser restores them.
    struct SaveFields
    {
        juce::String name, bank, tags, description;
    };
    std::optional<SaveFields> failedSave;
    std::unique_ptr<MasterFxPanel> masterFxPanel;
    juce::TextButton masterButton{"MASTER"};

    // Refresh-tick state.
    std::array<std::atomic<float>*, 7> masterFxOnValues{};
    bool masterFxLit = false;
    std::array<bool, 4> layerEnabledShown{true, false, false, false};
    bool shimmerShown = false;

    std::unique_ptr<InitConfirmPanel> initConfirmPanel;
    // The update check: the panel, created hidden, and the click area over the version plate.
    std::unique_ptr<UpdateCheckPanel> updateCheckPanel;
    UpdateHitArea updateHitArea;

    // Layer switches, captions, the current preset, the browser's revert snapshot.
    std::array<std::atomic<float>*, 4> layerEnableValues{};
    std::vector<std::function<void()>> captionRefreshers;
    int currentPresetIndex = -1;
    juce::File currentPresetFile;
    juce::MemoryBlock revertState;
    juce::File revertFile;
    int revertIndex = -1;
    // The baseline as it stood when the browser opened: auditions replace the baseline, and a
    // cancel puts this one back, so that edits made before opening still show as modified.
    PresetBaseline revertBaseline;
    // The kept fields of a failed save as they stood when the browser opened: an audition drops
    // them with its new baseline, a cancel brings them back with the sound.
    std::optional<SaveFields> revertFailedSave;

    // The preset baseline and the modified state the name label last showed.
    PresetBaseline baseline;
    bool presetModified = false;

    // Oscillators, mixer, modulation and filter.
    std::array<VCOSection, 3> vcoSections;
    OrvaneKnob subLevelKnob{"LEVEL"};
    juce::ToggleButton subOnButton{"ON"};
    juce::Label subTitleLabel{{}, "SUB"};
    OrvaneKnob noiseLevelKnob{"LEVEL"};
    juce::Slider noisePitchBox;
    juce::Slider noiseTrackBox;
    juce::Label noisePitchLabel{{}, "PIT"};
    juce::Label noiseTrackLabel{{}, "TRK"};
    std::unique_ptr<StepPickerBox> noiseTypePicker;
    juce::Label noiseTitleLabel{{}, "NOISE"};
    OrvaneKnob fm2to1Knob{"2>1"};
    OrvaneKnob fm3to1Knob{"3>1"};
    OrvaneKnob fm3to2Knob{"3>2"};
    OrvaneKnob ringLevelKnob{"LEVEL"};
    juce::ToggleButton ringOnButton{"RING"};
    OrvaneKnob egToFreqKnob{"EG>FRQ"};
    OrvaneKnob egToPwKnob{"EG>PW"};
    OrvaneKnob osc2ToFreqKnob{"O2>FRQ"};
    OrvaneKnob characterKnob{"CHARACTER"};
    OrvaneKnob cutoffKnob{"CUTOFF"};
    OrvaneKnob resoKnob{"RESO"};
    OrvaneKnob egAmountKnob{"AMOUNT"};
    OrvaneKnob driveKnob{"DRIVE"};
    OrvaneKnob filterVelKnob{"VEL"};
    juce::ToggleButton oscSyncButton{"SYNC"};
    OrvaneKnob pwmKnob{"PWM"};

    // Envelopes and LFOs.
    std::array<EnvSection, 3> envSections;
    std::array<LFOSection, 2> lfoSections;

    // Effect tabs.
    int selectedFxTab = 0;
    std::array<DraggableFxTab, 7> fxTabs;
    int fxTabX = 0, fxTabY = 0, fxTabPitch = 0, fxTabHeight = 20;
    bool fxDragActive = false;
    std::array<int, 7> fxDragOrder{0, 1, 2, 3, 4, 5, 6};
    std::array<int, 7> fxTabOrderShown{0, 1, 2, 3, 4, 5, 6};
    bool editScreenShown = false;

    // Effect pages, in unit order.
    juce::ToggleButton eqOnButton{"ON"};
    OrvaneKnob eqLoCutKnob{"LO CUT"};
    OrvaneKnob eqLoKnob{"LO"};
    OrvaneKnob eqMidKnob{"MID"};
    OrvaneKnob eqHiKnob{"HI"};
    OrvaneKnob eqHiCutKnob{"HI CUT"};

    juce::ToggleButton odOnButton{"ON"};
    std::unique_ptr<StepPickerBox> odModeBox;
    OrvaneKnob odDriveKnob{"DRIVE"};
    OrvaneKnob odToneKnob{"TONE"};
    OrvaneKnob odLevelKnob{"LEVEL"};
    OrvaneKnob odMixKnob{"MIX"};

    juce::ToggleButton distOnButton{"ON"};
    OrvaneKnob distDriveKnob{"DRIVE"};
    OrvaneKnob distFilterKnob{"FILTER"};
    OrvaneKnob distLevelKnob{"LEVEL"};
    OrvaneKnob distMixKnob{"MIX"};

    juce::ToggleButton chorusOnButton{"ON"};
    OrvaneKnob chorusRateKnob{"RATE"};
    OrvaneKnob chorusDepthKnob{"DEPTH"};
    OrvaneKnob chorusMixKnob{"MIX"};
    OrvaneKnob chorusWidthKnob{"WIDTH"};
    std::unique_ptr<StepPickerBox> chorusModeBox;

    juce::ToggleButton vinylOnButton{"ON"};
    OrvaneKnob vinylCrushKnob{"CRUSH"};
    OrvaneKnob vinylWowKnob{"WOW"};
    OrvaneKnob vinylWowRateKnob{"RATE"};
    OrvaneKnob vinylFlutterKnob{"FLUTTER"};
    OrvaneKnob vinylWarmthKnob{"WARMTH"};
    OrvaneKnob vinylNoiseKnob{"NOISE"};
    OrvaneKnob vinylMixKnob{"MIX"};

    juce::ToggleButton delayOnButton{"ON"};
    std::unique_ptr<StepPickerBox> delayModeBox;
    OrvaneKnob delayTimeKnob{"TIME"};
    OrvaneKnob delayFeedbackKnob{"FB"};
    OrvaneKnob delayMixKnob{"MIX"};
    OrvaneKnob delayLevelKnob{"LEVEL"};
    OrvaneKnob delayDuckKnob{"DUCK"};
    OrvaneKnob delayModKnob{"MOD"};
    OrvaneKnob delayWidthKnob{"WIDTH"};
    OrvaneKnob delayHiCutKnob{"HI CUT"};
    OrvaneKnob delayLoCutKnob{"LO CUT"};
    juce::ToggleButton delayPingPongButton{"P.PONG"};
    juce::ToggleButton delaySyncButton{"SYNC"};
    std::unique_ptr<StepPickerBox> delayNoteBox;

    juce::ToggleButton reverbOnButton{"ON"};
    std::unique_ptr<StepPickerBox> reverbModeBox;
    OrvaneKnob reverbPredelayKnob{"PREDLY"};
    OrvaneKnob reverbDecayKnob{"DECAY"};
    OrvaneKnob reverbHiCutKnob{"HI CUT"};
    OrvaneKnob reverbLoCutKnob{"LO CUT"};
    OrvaneKnob reverbSizeKnob{"SIZE"};
    OrvaneKnob reverbMixKnob{"MIX"};
    OrvaneKnob reverbDuckKnob{"DUCK"};
    OrvaneKnob reverbDiffusionKnob{"DIFF"};
    OrvaneKnob reverbCharacterKnob{"CHARACTER"};
    OrvaneKnob reverbSaturationKnob{"SAT"};
    OrvaneKnob reverbWidthKnob{"WIDTH"};
    OrvaneKnob reverbDepthKnob{"DEPTH"};
    OrvaneKnob reverbShimmerKnob{"SHIM"};
    std::unique_ptr<StepPickerBox> shimmerPitchBox;

    // Arpeggiator row and step screen.
    juce::Label stepArpLabel{{}, "STEP ARP"};
    juce::ToggleButton arpOnToggle{"ON"};
    juce::ToggleButton arpEditToggle{"EDIT"};
    std::unique_ptr<StepPickerBox> arpPatternPicker;
    std::unique_ptr<StepPickerBox> arpRatePicker;
    std::unique_ptr<StepPickerBox> arpOctavePicker;
    std::unique_ptr<StepGrid> stepGrid;
    juce::Label cycleLabel{{}, "CYCLE"};
    juce::Slider cycleSlider;
    juce::TextButton randomizeStepsButton{"RND"};
    juce::TextButton clearStepsButton{"CLR"};
    OrvaneKnob arpNoteLengthKnob{"NOTE LEN"};
    OrvaneKnob arpLengthRandomKnob{"LEN RND"};
    OrvaneKnob arpVelocityRangeKnob{"VEL RNG"};
    OrvaneKnob arpVelocityBaseKnob{"V BASE"};
    OrvaneKnob arpVelocityAmountKnob{"V AMT"};
    std::unique_ptr<StepPickerBox> arpVelocityModePicker;
    std::unique_ptr<StepPickerBox> arpLatchModePicker;
    juce::Label arpVelocityModeLabel{{}, "V MODE"};
    juce::Label arpLatchModeLabel{{}, "LATCH MODE"};
    juce::ToggleButton arpLatchToggle{"LATCH"};
    juce::Label patternSectionLabel{{}, "PATTERN"};
    juce::Label timingSectionLabel{{}, "TIMING"};
    juce::Label velocitySectionLabel{{}, "VELOCITY"};
    juce::Label latchSectionLabel{{}, "LATCH"};

    // Voice row.
    std::unique_ptr<RadioSelector> voiceModeSelector;
    juce::Label voiceModeLabel{{}, "VOICE"};
    juce::Label unisonVoicesLabel{{}, "VOICES"};
    NumberBoxSlider unisonVoicesBox;
    OrvaneKnob detuneKnob{"DETUNE"};
    OrvaneKnob spreadKnob{"SPREAD"};
    juce::ToggleButton glideToggle{"GLIDE"};
    OrvaneKnob glideTimeKnob{"TIME"};
    std::unique_ptr<RadioSelector> glideModeSelector;
    juce::ToggleButton velocityToggle{"VEL"};
    juce::ToggleButton aftertouchToggle{"AT"};

    // The performance handlers (OrvaneEditorSections.cpp): TAP, the two wheels. The tap clock
    // reads the monotonic millisecond counter; tests give their own.
    void tapTempo();
    void sendPitchWheel (float position);
    void sendModWheel (float position);
    std::function<double()> tapClock{[] { return juce::Time::getMillisecondCounterHiRes(); }};

    // Master knobs of the top bar.
    OrvaneKnob volKnob{"VOL"};
    OrvaneKnob tuneKnob{"TUNE"};

    // Wheels, the top bar's boxes, the on-screen keyboard.
    ProphetWheel pitchWheel{true};
    ProphetWheel modWheel{false};
    juce::Label pitchWheelLabel{{}, "BEND"};
    juce::Label modWheelLabel{{}, "MOD"};
    NumberBoxSlider bendRangeBox;
    juce::Label bendRangeLabel{{}, "BEND"};
    NumberBoxSlider transposeBox;
    juce::Label transposeLabel{{}, "KEY"};
    std::unique_ptr<StepPickerBox> modDestPicker;
    juce::Label modDestLabel{{}, "MOD"};
    OrvaneKeyboard keyboard;

    // Bindings and live attachments: after the controls, so they go first.
    std::vector<SliderBinding> sliderBindings;
    std::vector<std::pair<juce::Button*, juce::String>> buttonBindings;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;

    // Layout results read by the paint and the overlay.
    std::array<juce::Rectangle<float>, 3> sectionHeaderBounds;
    juce::Rectangle<float> darkAreaBounds;

    juce::Component designCanvas;
    RenderedOverlay renderedOverlay{*this};

    // Refresh-tick state the overlay reads.
    float outputLevel = 0.0f;
    bool lastBpmFromHost = false;
    int clipHoldTicks = 0;
    bool noAudioShown = false;

    // The panel picture at the window's size in physical pixels, and the scales it was drawn at.
    bool panelPictureCached = true;
    juce::Image panelCache;
    float panelCacheDesignScale = 0.0f, panelCachePhysicalScale = 0.0f;

    // The window the editor was last fitted into (parentHierarchyChanged).
    juce::Component::SafePointer<juce::Component> fittedWindow;

    // Tests look inside through this one door (tests/ui/editor/EditorTestAccess.h).
    friend struct EditorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvaneEditor)
};
